#!/usr/bin/env python3
"""Writes the country-name dictionary of the engine directory from Debian's iso-codes.

Each ISO 3166-1 entry becomes one line "alpha-3 code|English name|Chinese name", the Chinese name taken from the
zh_CN translation catalogue of iso-codes (the English name where the catalogue has none). The file is UTF-16LE with
a byte-order mark and every line, the last included, ends with CR LF.

usage: countrynames.py JSON MO OUT
"""
import gettext
import json
import sys


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    json_path, mo_path, out_path = argv[1:]
    with open(json_path, encoding="utf-8") as f:
        entries = json.load(f)["3166-1"]
    with open(mo_path, "rb") as f:
        catalogue = gettext.GNUTranslations(f)
    lines = []
    for e in entries:
        code, name = e["alpha_3"], e["name"]
        if "|" in name or "\r" in name or "\n" in name:
            continue
        chinese = catalogue.gettext(name)
        if "|" in chinese or "\r" in chinese or "\n" in chinese:
            chinese = name
        lines.append("%s|%s|%s\r\n" % (code, name, chinese))
    with open(out_path, "wb") as f:
        f.write("\ufeff".encode("utf-16-le"))
        f.write("".join(lines).encode("utf-16-le"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
