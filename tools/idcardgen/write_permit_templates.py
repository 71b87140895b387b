#!/usr/bin/env python3
"""Writes the templates of the permits of Hong Kong, Macau and Taiwan residents into data/engine: the residence
permit's front 31.xml and back 31002.xml, and the mainland travel permits 14.xml (Hong Kong and Macau residents) and
25.xml (Taiwan residents). The regions are written by the identity card's helpers (write_templates.py,
template_outputs.py): each field is found right of its printed label, read as key words whose anchors place the
field's sides; where a label is not read a side keeps its place on the 1280 x 808 card. Run by hand when a layout
changes:
    tools/idcardgen/write_permit_templates.py data/engine
"""
import re
import sys

import template_outputs as to
import write_templates as wt

KW = wt.label_key_words

# Pixels from one label character to the next: the residence permit's labels are the identity card's, the travel
# permits' a little smaller.
ADVANCE = wt.LABEL_ADVANCE
SMALL_ADVANCE = 32

# ---- Residence permit, front (31): the identity card's front without the ethnic group ----------------------------
# The number is of type 29 and the field the credibility test judges: it must begin with 81, 82 or 83 (Hong Kong,
# Macau, Taiwan) and be a plausible number. Its line's expression is the identity number's: one that forced the
# region code would turn a mainland code read from the card into a permit's.
# As on the identity card, the portrait fills the front's right third: the name and the birth date stop before it,
# the address keeps the card's width for a long address printed small and reaches one wrapped line below its first
# (two would reach the paper's pattern above the number row, whose strokes are found as a line of "1"), and the
# number, printed well apart from its label, starts 40 pixels right of it (355 where the label is not read). The
# two-character labels are set wide apart as the card's are.
FRONT = [
    ((175, 40, 820, 170), 2, 4, 256, '姓名', 'Name', 0),
    ((175, 163, 700, 268), 1, 1, 257, '性别', 'Sex', 1),
    ((175, 272, 820, 378), 8, 11, 257, '出生', 'Date of birth', 3, r'\D{4}年\D{1,2}月\D{1,2}日'),
    ((175, 382, 1228, 620), 6, 40, 257, '住址', 'Address', 6),
    ((355, 645, 1240, 760), 18, 18, 3, '公民身份号码', 'ID number', 29, r'\D{17}[\DX]'),
]
FRONT_ANCHORS = [
    (2, 40, 240), (3, 0, 190), (4, 20, 220),        # 1-3 姓名: right, top, bottom
    (2, 40, 240), (3, 110, 300), (4, 130, 320),     # 4-6 性别
    (2, 40, 240), (3, 220, 410), (4, 240, 430),     # 7-9 出生
    (2, 40, 240), (3, 330, 520), (4, 350, 540),     # 10-12 住址
    (2, 190, 400), (3, 590, 780), (4, 610, 800),    # 13-15 公民身份号码
    (2, 190, 400), (3, 590, 780), (4, 610, 800),    # 16-18 the line of 公民身份号码
]
PAIR = wt.PAIR_ADVANCE
FRONT_LABELS = [
    (10, 1, (15, 30, 200, 580), [KW('姓名', 1, 2, 3, PAIR), KW('性别', 4, 5, 6, PAIR),
                                 KW('出生', 7, 8, 9, PAIR), KW('住址', 10, 11, 12, PAIR)], None),
    (11, 2, (15, 590, 370, 795), [KW('公民身份号码', 13, 14, 15, ADVANCE)], None, [(16, 2, 0), (17, 3, 0), (18, 4, 0)]),
]
FRONT_PLACES = {
    '姓名': {'left': (1, 14), 'top': (2, -45), 'bottom': (3, 55), 'core': (215, 104)},
    '性别': {'left': (4, 14), 'top': (5, -40), 'bottom': (6, 50), 'core': (215, 220)},
    '出生': {'left': (7, 14), 'top': (8, -40), 'bottom': (9, 50), 'core': (215, 330)},
    '住址': {'left': (10, 14), 'top': (11, -40), 'bottom': (12, 130), 'core': (215, 440)},
    '公民身份号码': {'left': [(13, 40), (16, 40)], 'top': [(14, -45), (17, -45)], 'bottom': [(15, 50), (18, 50)],
               'core': (380, 699)},
}
# By nIndex: 0 name, 1 sex, 2 birth date, 3 address, 4 number. The number is rebuilt from its digit candidates when
# it fails its check; number and birth date are made to agree; a sex read as neither 男 nor 女 comes from the
# number; the birth date gets its printed form. The address does not follow the number: the permit's region code
# is not where the holder lives.
FRONT_RULES = [
    to.rule(to.NUMBER_FROM_DIGIT_CANDIDATES, 4, 4),
    to.rule(to.BIRTH_FROM_NUMBER, 4, 2),
    to.rule(to.SEX_FROM_NUMBER, 4, 1),
    to.rule(to.PROCESS_DATE, 2, 2, str_src='YYYY-MM-DD', str_dest='YYYY年M月D日'),
]

# ---- Residence permit, back (31002) ------------------------------------------------------------------------------
# The labels in one column at the left, each value right of its label; the travel-permit number is H or M and eight
# digits for Hong Kong and Macau residents, eight digits for Taiwan residents; the issue count two digits.
BACK = [
    ((383, 370, 1260, 475), 3, 20, 257, '签发机关', 'Issuing authority', 16),
    ((383, 465, 1100, 570), 16, 18, 1, '有效期限', 'Validity', 5, r'\D{16}', wt.VALIDITY_DOT),
    ((383, 560, 1000, 665), 8, 9, 3, '通行证号码', 'Travel permit number', 20, r'[HM]\D{8}|\D{8}'),
    ((383, 655, 800, 770), 2, 2, 1, '签发次数', 'Issue count', 20, r'\D{2}'),
]
BACK_ANCHORS = [
    (2, 250, 520), (3, 340, 500), (4, 360, 520),    # 1-3 签发机关
    (2, 250, 520), (3, 435, 595), (4, 455, 615),    # 4-6 有效期限
    (2, 280, 560), (3, 530, 690), (4, 550, 710),    # 7-9 通行证号码
    (2, 250, 520), (3, 625, 785), (4, 645, 805),    # 10-12 签发次数
]
BACK_LABELS = [
    (10, 1, (100, 360, 405, 800), [KW('签发机关', 1, 2, 3, ADVANCE), KW('有效期限', 4, 5, 6, ADVANCE),
                                   KW('通行证号码', 7, 8, 9, ADVANCE), KW('签发次数', 10, 11, 12, ADVANCE)], None),
]
BACK_PLACES = {
    '签发机关': {'left': (1, 14), 'top': (2, -38), 'bottom': (3, 40), 'core': (450, 432)},
    '有效期限': {'left': (4, 14), 'top': (5, -38), 'bottom': (6, 40), 'core': (450, 527)},
    '通行证号码': {'left': (7, 14), 'top': (8, -38), 'bottom': (9, 40), 'core': (450, 622)},
    '签发次数': {'left': (10, 14), 'top': (11, -38), 'bottom': (12, 40), 'core': (450, 717)},
}
# The issue date and the end of validity are cut from the validity line (nIndex 1) at their places.
BACK_DERIVED = [
    ('签发日期', 'Date of issue', 0, 7),
    ('有效期至', 'Date of expiry', 9, [to.LAST_DIGIT]),
]
# By nIndex: 0 authority, 1 validity, 2 travel-permit number, 3 issue count, 4 issue date, 5 end date. The dates
# get their printed form and the validity line is written from them: end date, start date in front, "-" between.
BACK_RULES = [
    to.rule(to.PROCESS_DATE, 4, 4, str_src='YYYY-MM-DD', str_dest='YYYY.MM.DD'),
    to.rule(to.PROCESS_DATE, 5, 5, str_src='YYYY-MM-DD', str_dest='YYYY.MM.DD'),
    to.rule(to.REPLACE_UNIT, 5, 1),
    to.rule(to.INSERT_UNIT, 4, 1, pos=0),
    to.rule(to.INSERT_STRING, 1, 1, pos=10, str_src='-'),
]

# ---- Mainland travel permits (14, 25) ----------------------------------------------------------------------------
# Title across the top, the photograph at the left; right of it a column of small labels, each value right of its
# label, the Latin name under the Chinese one, rows 100 pixels apart; the sex in the row of the birth date; the
# number alone at the lower right, found by its line. The name's region reaches 30 pixels above its label, no
# further: the title's lower edge, a shift of the print away, was read as the name. Where a label is not read, a field starts between the
# label's end and its value (x = 585), so that no part of the label is cut into the value's first character.
def travel_permit(taiwan):
    fields = [
        ((585, 95, 1250, 200), 2, 4, 256, '姓名', 'Name', 0),
        ((585, 200, 1250, 265), 4, 30, 2, '英文姓名', 'Name in Latin letters', 11, '', COMMA),
        ((585, 262, 860, 370), 8, 10, 1, '出生日期', 'Date of birth', 3, r'[12]\D{7}', DATE_DOT),
        ((960, 262, 1150, 370), 1, 1, 257, '性别', 'Sex', 1),
        ((585, 362, 1250, 470), 16, 20, 1, '有效期限', 'Validity', 5, r'2\D{7}2\D{7}', DATE_DOT),
        ((585, 462, 1250, 570), 3, 12, 256, '签发机关', 'Issuing authority', 20),
    ]
    anchors = [
        (2, 440, 640), (3, 90, 210), (4, 110, 230),       # 1-3 姓名: right, top, bottom
        (2, 500, 700), (3, 250, 370), (4, 270, 390),      # 4-6 出生日期
        (2, 500, 700), (3, 350, 470), (4, 370, 490),      # 7-9 有效期限
        (2, 500, 700), (3, 450, 570), (4, 470, 590),      # 10-12 签发机关
        (2, 500, 700), (3, 550, 670), (4, 570, 690),      # 13-15 the label of row 610 (签发地点 or 换证次数)
        (2, 880, 1010), (3, 250, 370), (4, 270, 390),     # 16-18 性别
    ]
    row610 = '签发地点' if taiwan else '换证次数'
    labels = [
        (10, 1, (380, 110, 590, 680), [KW('姓名', 1, 2, 3, SMALL_ADVANCE), KW('出生日期', 4, 5, 6, SMALL_ADVANCE),
                                       KW('有效期限', 7, 8, 9, SMALL_ADVANCE), KW('签发机关', 10, 11, 12, SMALL_ADVANCE),
                                       KW(row610, 13, 14, 15, SMALL_ADVANCE)], None),
        (11, 2, (820, 262, 965, 370), [KW('性别', 16, 17, 18, SMALL_ADVANCE)], None),
    ]
    places = {
        '姓名': {'left': (1, 14), 'top': (2, -30), 'bottom': (3, 28), 'core': (620, 160)},
        '英文姓名': {'left': (1, 14), 'top': (3, 32), 'bottom': (3, 100), 'core': (620, 236)},
        '出生日期': {'left': (4, 14), 'top': (5, -40), 'bottom': (6, 45), 'core': (620, 320)},
        '性别': {'left': (16, 14), 'top': (17, -40), 'bottom': (18, 45), 'core': (985, 320)},
        '有效期限': {'left': (7, 14), 'top': (8, -40), 'bottom': (9, 45), 'core': (620, 420)},
        '签发机关': {'left': (10, 14), 'top': (11, -40), 'bottom': (12, 45), 'core': (620, 520)},
    }
    if taiwan:
        anchors += [(2, 880, 1070), (3, 550, 670), (4, 570, 690)]  # 19-21 换证次数 in row 610
        labels.append((12, 3, (820, 562, 1025, 670), [KW('换证次数', 19, 20, 21, SMALL_ADVANCE)], None))
        fields += [
            ((585, 562, 860, 670), 2, 4, 256, '签发地点', 'Place of issue', 13),
            ((1035, 562, 1200, 670), 2, 2, 1, '换证次数', 'Issue count', 20, r'\D{2}'),
        ]
        places['签发地点'] = {'left': (13, 14), 'top': (14, -40), 'bottom': (15, 45), 'core': (620, 620)}
        places['换证次数'] = {'left': (19, 14), 'top': (20, -40), 'bottom': (21, 45), 'core': (1055, 620)}
        number = ((700, 650, 1250, 775), 8, 8, 1, '证件号码', 'Permit number', 20, r'\D{8}')
    else:
        fields.append(((585, 562, 900, 670), 2, 2, 1, '换证次数', 'Issue count', 20, r'\D{2}'))
        places['换证次数'] = {'left': (13, 14), 'top': (14, -40), 'bottom': (15, 45), 'core': (620, 620)}
        number = ((700, 650, 1250, 775), 9, 9, 3, '证件号码', 'Permit number', 20, r'[HM]\D{8}')
    fields.append(number)
    return fields, anchors, labels, places


# Largest dot of the travel permits' dates in the work image, in pixels: their digits are printed larger than the
# identity card's, and so are their dots in some faces.
DATE_DOT = 9

# Largest speck of the Latin name dropped before recognition, in pixels: its comma, which the insertions put back.
COMMA = 10

# Character cutting by output name (see write_templates.CHAR_CUTS): names and authorities as the identity card's;
# the numbers' boxes at most a digit and a half wide, so that two touching digits are split.
CUTS = dict(wt.CHAR_CUTS)
CUTS.update({
    '通行证号码': {'maxw': 420},
    '证件号码': {'maxw': 420},
    '英文姓名': {'bwidth': 0, 'methods': (1, 2), 'ratios': [(2, 55), (3, 60), (10, 30)]},
    '出生日期': {'bwidth': 0, 'ratios': [(2, 55), (3, 60), (10, 30)]},
    '有效期限': {'ratios': [(2, 55), (3, 60), (10, 30)]},
})

RECOG_TYPES = dict(to.RECOG_TYPES)

# The permits print their names, addresses, authorities, dates and digits in the faces the identity card is printed
# in, so their fields and labels are read by the card's own dictionary (write_templates.CARD_SUB_TYPE), whose names
# reach 72 pixels as the card's do. Addresses, authorities, the numbers with a letter ("H" or "M" and eight digits)
# and the residence permit's issue count are read by the general dictionary too, each character by the one that
# reads it more surely: the card's dictionary leaves out the rarer characters of place names, the letters and the
# words of the travel permits' authority, and reads a narrow "1" beside a digit as part of an ideograph. The Latin
# name takes its own dictionary (TRAVEL_CUTS).
CARD_READ = ('姓名', '性别', '出生', '出生日期', '住址', '公民身份号码', '签发机关', '有效期限', '通行证号码', '签发次数',
             '换证次数', '签发地点', '证件号码')
BOTH_READ = ('住址', '签发机关', '签发地点', '通行证号码', '签发次数')


def card_read(cuts, both=BOTH_READ):
    """cuts with every field of CARD_READ read by the card's dictionary, those of `both` by the general one too."""
    out = {name: dict(cut) for name, cut in cuts.items()}
    for name in CARD_READ:
        out.setdefault(name, {})['sub_types'] = ((wt.CARD_SUB_TYPE, 7) if name in both else (wt.CARD_SUB_TYPE,))
    out['姓名']['maxw'] = wt.CARD_CUTS['姓名']['maxw']
    out['住址']['line_minh'] = wt.CARD_CUTS['住址']['line_minh']
    out['有效期限']['splitratio'] = wt.CARD_CUTS['有效期限']['splitratio']
    return out


# The travel permits' Latin name keeps the ideographs' ratio beside the digits': a W is wider than high. The Hong
# Kong and Macau permit's number is cut by its components first: by projection the letter's right stroke goes
# with the digit after it.
# The place of issue, two ideographs printed as large as the name, is cut as the name is: kept whole by the projection
# of the filled component boxes, and cut at widths up to 72 pixels (by boxes of the mean width, the left part of
# 江 and the right of 苏 were read apart). The Latin name is read by the business-card set (sub type 12), whose
# capitals are drawn in eleven Latin faces, the filter keeping it to capitals. Its capitals are scored against a
# ratio of their own (0.65 wide to high): a reading whose code matches none of a field's ratios scores nothing, so
# that without it a letter read whole and the same letter read as two pieces stood level and the cut was left to
# the order of the boxes.
TRAVEL_CUTS = {'签发机关': {'bwidth': 0, 'methods': (1, 2), 'ratios': [(1, 100)], 'line_methods': (3, 4), 'line_minspace': 150},
               '签发地点': {'bwidth': 0, 'methods': (1, 2), 'ratios': [(1, 100)], 'line_methods': (3, 4), 'line_minspace': 150,
                        'maxw': 560},
               '英文姓名': {'bwidth': 0, 'methods': (1, 2), 'ratios': [(1, 100), (2, 55), (3, 65)], 'sub_types': (12,)}}

# A space at each gap of a Latin name from 7 to 50 pixels wide (ten-thousandths of the card's width): the letters of
# a word stand 2 to 4 pixels apart, words a space of about 10 apart.
WORD_GAPS = 'gaps', 55, 400


def insert_chars(inserts):
    """The vecCInsertChar element of a field: fixed positions (position, text), or a space at every gap of a
    width range (WORD_GAPS)."""
    if not inserts:
        return '<vecCInsertChar/>'
    if inserts[0] == 'gaps':
        # The first word gap takes the comma after the surname, the others a space.
        return ('<vecCInsertChar><CInsertChar nInsertType="1" nMinSpace="%d" nMaxSpce="%d" nCharPos="0" '
                'strInsert=", "/><CInsertChar nInsertType="0" nMinSpace="%d" nMaxSpce="%d" nCharPos="0" '
                'strInsert=" "/></vecCInsertChar>' % (inserts[1:] * 2))
    items = ''.join('<CInsertChar nInsertType="2" nMinSpace="0" nMaxSpce="0" nCharPos="%d" strInsert="%s"/>'
                    % (pos, text) for pos, text in inserts)
    return '<vecCInsertChar>%s</vecCInsertChar>' % items


def write(path, main_id, name, eng, fields, anchors, labels, places, rules, derived=(), lines=None, inserts=None,
          formats=None, main_field=None, cuts=None, label_sub_type=wt.CARD_SUB_TYPE):
    """One template through write_templates.template, with this document's labels, places, field types, merge
    rules and line settings in place of the identity card's for the call. main_field names the field the
    credibility test judges (the first field when not given); label_sub_type the dictionary that reads the
    labels."""
    types = dict(RECOG_TYPES)
    for f in fields:
        types[f[4]] = f[6]
    saved = (wt.LABELS, wt.PLACES, wt.CHAR_CUTS, to.RECOG_TYPES, to.RULES, to.LINES, to.insert_chars, to.FORMATS)
    try:
        wt.LABELS = {main_id: (labels, anchors)}
        wt.PLACES = places
        wt.CHAR_CUTS = card_read(dict(CUTS, **(cuts or {})), BOTH_READ + (('证件号码',) if main_id == 14 else ()))
        to.RECOG_TYPES = types
        to.RULES = {main_id: rules}
        to.LINES = lines or {}
        to.insert_chars = lambda name: insert_chars((inserts or {}).get(name))
        to.FORMATS = formats or {}
        xml = wt.template(main_id, name, eng, fields, derived, label_sub_type=label_sub_type)
    finally:
        (wt.LABELS, wt.PLACES, wt.CHAR_CUTS, to.RECOG_TYPES, to.RULES, to.LINES, to.insert_chars, to.FORMATS) = saved
    if main_field:
        xml = re.sub(r'(cellName="([^"]*)"[^>]*?bMainField=")\d',
                     lambda m: m.group(1) + ('1' if m.group(2) == main_field else '0'), xml)
    with open(path, 'w', encoding='utf-8') as f:
        f.write(xml)


if __name__ == '__main__':
    out = sys.argv[1] if len(sys.argv) > 1 else 'data/engine'
    write(out + '/31.xml', 31, '港澳台居民居住证', 'Residence permit for Hong Kong, Macao and Taiwan residents', FRONT,
          FRONT_ANCHORS, FRONT_LABELS, FRONT_PLACES, FRONT_RULES, formats={'出生': to.FORMATS['出生']},
          main_field='公民身份号码')
    write(out + '/31002.xml', 31002, '港澳台居民居住证背面', 'Residence permit for Hong Kong, Macao and Taiwan residents back',
          BACK, BACK_ANCHORS, BACK_LABELS, BACK_PLACES, BACK_RULES, BACK_DERIVED,
          lines={'有效期限': to.VALIDITY_LINE}, inserts={'有效期限': [(8, '-')]},
          formats={k: to.FORMATS[k] for k in ('签发日期', '有效期至')})
    # The travel permits print their dates with dots, "1990.01.05" and "2019.03.02-2029.03.02": the dots do not
    # survive binarisation, so the birth date is read as eight digits and given its dots, the validity as sixteen
    # and given its dots and dash.
    # Each insertion counts its position in the characters as the insertions before it left them. The Latin name
    # is read as its letters and takes ", " at its first word gap and a space at the others.
    travel_inserts = {'出生日期': [(4, '.'), (7, '.')],
                      '有效期限': [(4, '.'), (7, '.'), (10, '-'), (15, '.'), (18, '.')],
                      '英文姓名': WORD_GAPS}
    for main_id, taiwan, name, eng in ((14, False, '港澳居民来往内地通行证', 'Mainland travel permit for Hong Kong and Macao residents'),
                                       (25, True, '台湾居民来往大陆通行证', 'Mainland travel permit for Taiwan residents')):
        fields, anchors, labels, places = travel_permit(taiwan)
        write('%s/%d.xml' % (out, main_id), main_id, name, eng, fields, anchors, labels, places, [],
              inserts=travel_inserts,
              cuts=TRAVEL_CUTS if taiwan else dict(TRAVEL_CUTS, 证件号码={'maxw': 420, 'methods': (1, 2)}))
