#!/usr/bin/env python3
"""Writes the field dictionaries of the engine directory from Debian data, never typed in by hand:

  AdminDiv.txt, AdminDivCode.txt   the GB/T 2260 divisions of python3-stdnum's cn/loc.dat as a province, city and
                                   county tree (names and two-digit codes in the same order)
  SidIssueAuthority.txt            the public-security bureaus of those divisions
  IssueAndBirth.txt                provincial places, then the cities, "中文/ROMAN", the romanised form from
                                   Unihan's kMandarin
  chinese_commercial_code.txt      "code,mainland,taiwan" from Unihan's kMainlandTelegraph and kTaiwanTelegraph
  VehicleType.txt                  the vehicle types of vehicle_types.txt beside this script

Every file is UTF-16LE with a byte-order mark and every line ends with CR LF. The output depends only on the inputs.

usage: fielddicts.py LOC_DAT UNIHAN_DIR VEHICLE_TYPES OUT_DIR
"""
import bz2
import os
import re
import sys
import unicodedata

MUNICIPALITIES = ('11', '12', '31', '50')
# Provincial-level units of the passports that loc.dat does not list.
EXTRA_PLACES = ['台湾', '香港', '澳门']
# Printed forms that are not the plain upper-case pinyin of the characters.
PRINTED = {
    '陕西': 'SHAANXI',
    '内蒙古': 'NEI MONGOL',
    '重庆': 'CHONGQING',
    '西藏': 'XIZANG',
    '香港': 'HONG KONG',
    '澳门': 'MACAO',
}
PROVINCE_SUFFIXES = ('维吾尔自治区', '壮族自治区', '回族自治区', '自治区', '省', '市')
LINE = re.compile(r'^(\d{6})\s+(.*)$')
ATTR = re.compile(r'(\w+)="([^"]*)"')


def read_divisions(path):
    """[(code, province, prefecture, county)] in code order."""
    rows = []
    with open(path, encoding='utf-8') as f:
        for line in f:
            m = LINE.match(line.strip())
            if not m:
                continue
            attrs = dict(ATTR.findall(m.group(2)))
            rows.append((m.group(1), attrs.get('province', ''), attrs.get('prefecture', ''),
                         attrs.get('county', '')))
    rows.sort(key=lambda r: r[0])
    return rows


def division_tree(rows):
    """[(pcode, pname, [(ccode, cname, [(xcode, xname)])])]; municipalities carry no province name and their city
    parts the municipality's name."""
    tree = []
    for code, prov, pref, county in rows:
        p, c, x = code[0:2], code[2:4], code[4:6]
        if not tree or tree[-1][0] != p:
            tree.append((p, '' if p in MUNICIPALITIES else prov, []))
        cities = tree[-1][2]
        if not cities or cities[-1][0] != c:
            cities.append((c, prov if p in MUNICIPALITIES else pref, []))
        cities[-1][2].append((x, county))
    return tree


def tree_lines(tree, which):
    """Lines of the nested file: ":" province, "#" city, plain county, and the closing ":"."""
    lines = []
    for pcode, pname, cities in tree:
        lines.append(':' + (pcode if which == 'code' else pname))
        for ccode, cname, counties in cities:
            lines.append('#' + (ccode if which == 'code' else cname))
            for xcode, xname in counties:
                lines.append(xcode if which == 'code' else xname)
    lines.append(':')
    return lines


def authorities(tree):
    """"<county>公安局" for counties, county-level cities and banners; "<city>公安局<district>分局" for districts,
    where a district of more than two characters is named without its 区 and, after that, in full, as cards print
    either ("铜陵市公安局狮子山分局", "铜陵市公安局狮子山区分局")."""
    out, seen = [], set()
    for _, _, cities in tree:
        for _, cname, counties in cities:
            for _, xname in counties:
                if xname == '市辖区' or not xname:
                    continue
                if xname.endswith('区'):
                    if cname.endswith('行政区划'):
                        continue
                    stem = xname[:-1] if len(xname) > 2 else xname
                    names = [cname + '公安局' + stem + '分局', cname + '公安局' + xname + '分局']
                else:
                    names = [xname + '公安局']
                for name in names:
                    if name not in seen:
                        seen.add(name)
                        out.append(name)
    return out


def read_unihan(path, fields):
    """{field: {code point: value}} of the Unihan file."""
    out = {f: {} for f in fields}
    with bz2.open(path, 'rt', encoding='utf-8') as f:
        for line in f:
            if not line.startswith('U+'):
                continue
            cp, field, value = line.rstrip('\n').split('\t', 2)
            if field in out:
                out[field][int(cp[2:], 16)] = value
    return out


def pinyin(text, mandarin):
    """Upper-case toneless pinyin of the characters, from their first kMandarin reading."""
    syllables = []
    for ch in text:
        reading = mandarin[ord(ch)].split()[0]
        plain = ''.join(c for c in unicodedata.normalize('NFD', reading) if not unicodedata.combining(c))
        syllables.append(plain.replace('\u00fc', 'v').upper())
    return ''.join(syllables)


def places(tree, mandarin):
    out, names = [], []
    for pcode, pname, cities in tree:
        full = cities[0][1] if pcode in MUNICIPALITIES else pname
        for suffix in PROVINCE_SUFFIXES:
            if full.endswith(suffix) and len(full) > len(suffix):
                full = full[:-len(suffix)]
                break
        names.append(full)
    names += EXTRA_PLACES
    # The cities after the provinces: the travel permits print the city of their issuing office as often as its
    # province, and a city read right must not be taken for the province or the city it shares a character with.
    for pcode, pname, cities in tree:
        if pcode in MUNICIPALITIES:
            continue
        for ccode, cname, counties in cities:
            city = cname[:-1] if cname.endswith('市') and len(cname) > 2 else ''
            if city and city not in names:
                names.append(city)
    for name in names:
        out.append(name + '/' + PRINTED.get(name, pinyin(name, mandarin)))
    return out


def commercial_codes(mainland, taiwan):
    """One line per code in code order; a code shared by several characters takes the lowest code point. Only
    characters of the Basic Multilingual Plane take part: the engine's character codes are 16 bits wide."""
    by_code = {}
    for column, table in ((0, mainland), (1, taiwan)):
        for cp in sorted(c for c in table if c <= 0xFFFF):
            for code in table[cp].split():
                entry = by_code.setdefault(code, ['', ''])
                if not entry[column]:
                    entry[column] = chr(cp)
    return ['%s,%s,%s' % (code, a, b) for code, (a, b) in sorted(by_code.items())]


def vehicle_types(path):
    with open(path, encoding='utf-8') as f:
        return [l.strip() for l in f if l.strip() and not l.startswith('#')]


def write(path, lines):
    data = '\ufeff' + ''.join(l + '\r\n' for l in lines)
    tmp = path + '.tmp'
    with open(tmp, 'wb') as f:
        f.write(data.encode('utf-16-le'))
    os.replace(tmp, path)


def main(argv):
    if len(argv) != 5:
        sys.exit(__doc__)
    loc, unihan, vehicles, out = argv[1:]
    tree = division_tree(read_divisions(loc))
    readings = read_unihan(os.path.join(unihan, 'Unihan_Readings.txt.bz2'), ['kMandarin'])
    telegraph = read_unihan(os.path.join(unihan, 'Unihan_OtherMappings.txt.bz2'),
                            ['kMainlandTelegraph', 'kTaiwanTelegraph'])
    os.makedirs(out, exist_ok=True)
    write(os.path.join(out, 'AdminDiv.txt'), tree_lines(tree, 'name'))
    write(os.path.join(out, 'AdminDivCode.txt'), tree_lines(tree, 'code'))
    write(os.path.join(out, 'SidIssueAuthority.txt'), authorities(tree))
    write(os.path.join(out, 'IssueAndBirth.txt'), places(tree, readings['kMandarin']))
    write(os.path.join(out, 'chinese_commercial_code.txt'),
          commercial_codes(telegraph['kMainlandTelegraph'], telegraph['kTaiwanTelegraph']))
    write(os.path.join(out, 'VehicleType.txt'), vehicle_types(vehicles))


if __name__ == '__main__':
    main(sys.argv)
