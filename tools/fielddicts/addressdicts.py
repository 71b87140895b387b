#!/usr/bin/env python3
"""Writes the dictionaries of the address, plate and brand checks into the engine directory:

  ProvName.txt     the GB/T 2260 divisions of python3-stdnum's cn/loc.dat as a province (":"), city (plain line)
                   and county ("\\") tree, then one "$" record per provincial unit with its plate abbreviation and
                   its place names ("#", the province first), and a closing "$" line so that the last record is kept.
                   A municipality is the province "北京" with the one city "市", so that its addresses read
                   "北京市海淀区".
  Special.txt      "misspelling-correction" lines: the city and county names of the tree with 州 read as 洲 where
                   that spelling names no place of the tree.
  BrandModel.txt   the brands of brand_models.txt beside this script.

Every file is UTF-16LE with a byte-order mark and every line ends with CR LF. The output depends only on the inputs.

usage: addressdicts.py LOC_DAT BRAND_MODELS OUT_DIR
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fielddicts import MUNICIPALITIES, read_divisions, write  # noqa: E402

# The published plate abbreviations of the provincial units, by the first two digits of their codes.
ABBREVIATIONS = {
    '11': '京', '12': '津', '13': '冀', '14': '晋', '15': '蒙', '21': '辽', '22': '吉', '23': '黑', '31': '沪',
    '32': '苏', '33': '浙', '34': '皖', '35': '闽', '36': '赣', '37': '鲁', '41': '豫', '42': '鄂', '43': '湘',
    '44': '粤', '45': '桂', '46': '琼', '50': '渝', '51': '川', '52': '贵', '53': '云', '54': '藏', '61': '陕',
    '62': '甘', '63': '青', '64': '宁', '65': '新',
}
# Prefecture entries of loc.dat that are groupings, not places.
GROUPINGS = ('市辖区', '县', '省直辖县级行政区划', '自治区直辖县级行政区划', '省直辖行政单位')


def province_tree(rows):
    """[(pcode, province, [(city, [county])])] with names unique within their parent, in code order."""
    tree = []
    for code, prov, pref, county in rows:
        p = code[0:2]
        if p not in ABBREVIATIONS:
            continue
        if not tree or tree[-1][0] != p:
            name = prov[:-1] if p in MUNICIPALITIES and prov.endswith('市') else prov
            tree.append((p, name, []))
        cities = tree[-1][2]
        if p in MUNICIPALITIES:
            city = '市'
        elif pref in GROUPINGS or not pref:
            city = county  # a county-level place under the province directly
        else:
            city = pref
        if not city:
            continue
        if not cities or cities[-1][0] != city:
            found = [c for c in cities if c[0] == city]
            if found:
                cities.remove(found[0])
                cities.append(found[0])
            else:
                cities.append((city, []))
        counties = cities[-1][1]
        if county and county != city and county != '市辖区' and county not in counties:
            counties.append(county)
    return tree


def provname_lines(tree):
    lines = []
    for _, prov, cities in tree:
        lines.append(prov + ':')
        for city, counties in cities:
            lines.append(city)
            lines.extend('\\' + c for c in counties)
    for pcode, prov, cities in tree:
        lines.append('$' + ABBREVIATIONS[pcode])
        lines.append('#' + (prov + '市' if pcode in MUNICIPALITIES else prov))
        if pcode not in MUNICIPALITIES:
            lines.extend('#' + city for city, _ in cities)
    lines.append('$')
    return lines


def special_lines(tree):
    names = set()
    for _, prov, cities in tree:
        names.add(prov)
        for city, counties in cities:
            names.add(city)
            names.update(counties)
    out = []
    for name in sorted(names):
        wrong = name.replace('州', '洲')
        if wrong != name and wrong not in names:
            out.append(wrong + '-' + name)
    return out


def brand_lines(path):
    with open(path, encoding='utf-8') as f:
        return [l.strip() for l in f if l.strip() and not l.startswith('#')]


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    loc, brands, out = argv[1:]
    tree = province_tree(read_divisions(loc))
    os.makedirs(out, exist_ok=True)
    write(os.path.join(out, 'ProvName.txt'), provname_lines(tree))
    write(os.path.join(out, 'Special.txt'), special_lines(tree))
    write(os.path.join(out, 'BrandModel.txt'), brand_lines(brands))


if __name__ == '__main__':
    main(sys.argv)
