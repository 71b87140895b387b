#!/usr/bin/env python3
"""Writes the templates of the identity cards of Hong Kong (2021.xml), Macau (2022.xml), Taiwan (1031.xml) and
Thailand (2011.xml) into data/engine. Each card is rectified to 1280 x 808 pixels from its corners; its printed
labels are read in traditional characters (sub type 23) as key words whose anchors place the fields they name
(beside the label on the Taiwan card, under it on the Hong Kong and Macau cards); a field whose label is not read,
or which has none, keeps its place measured from the card's edges. Run by hand when a layout changes:
    tools/idcardgen/write_regional_templates.py data/engine
"""
import sys

import template_outputs as out
import write_templates as wt

# Names in traditional characters are plain text (20): the name check of type 0 holds mainland surnames and turns
# a traditional one into its nearest simplified neighbour (鄧 into 鄂).
#
# Engines of the fields: the traditional set (Big5 level 1 with Latin letters and digits, the class bits of sub
# type 7) and the Latin set of printed fields.
TRADITIONAL = 23
LATIN = 11

# Class bits: 1 digits, 2 capitals, 4 small letters, 8 punctuation, 256 Chinese characters.
DIGITS, CAPS, SMALL, PUNCT, HAN = 1, 2, 4, 8, 256

HK_NUMBER = 28
NAME_ENG = 11

ADVANCE = 35  # pixels from one label character to the next at the labels' size

# The Taiwan card's crop: the card cut from its text region and frame lines (auto-crop type 1031), then rectified.
TAIWAN_AUTO = wt.camera_auto(crop=1031)

# The Thai card turns upright by the orientation model of the engine directory, not by the corner finder.
THAI_AUTO = wt.camera_auto(upright=0)


# Latin lines are cut by projection first and keep their boxes' widths: widened to the mean width, a narrow letter
# (I, l, the comma) takes in its neighbours' ink.
LATIN_CUT = {'bwidth': 0, 'methods': (1, 2), 'maxw': 320, 'ratios': [(2, 55), (3, 60), (10, 30)]}

# Lines of capitals and small letters also list the small letters' shape: a box is fitted to the ratios of the
# character types its candidates belong to, and without a ratio of small letters the first candidate that is a digit
# or a capital is put before a nearer small letter (m read as V, e as 8).
MIXED_LATIN_CUT = dict(LATIN_CUT, ratios=[(2, 55), (3, 60), (4, 70), (10, 30)])


# Name lines are cut as the resident card's name line is (see write_templates.CHAR_CUTS): components first, pieces
# of one character joined, boxes at most 77 pixels wide (a character of the largest names is about 55).
NAME_CUT = dict(wt.CHAR_CUTS['姓名'], maxw=600)


# The sex "男 M": an ideograph and a capital, each box at its own width and height. The ratios name the two
# character types (1 ideographs, 3 capitals): a box is fitted to the ratio of its candidates' type, and a capital
# whose type no ratio names gives way to an ideograph candidate (M read as 閔).
SEX_CUT = {'bwidth': 0, 'methods': (1, 2), 'ratios': [(1, 100), (3, 75)]}


# The Taiwan dates mix ideographs and digits: boxes keep their own widths, as the resident card's address does
# (widened to the mean width, a narrow 1 takes in its neighbours' ink).
MIXED_CUT = {'bwidth': 0, 'methods': (1, 2)}
# The issue date starts further right of its label than the others: the label's last character, 期, is read in two
# halves often enough that its right edge is placed at the first half.


class Field:
    """One output field: its place on the card (pixels), character counts, class mask, output name, English name,
    recognition type, engine, expression and the blanks put between its characters (see space_inserts). A field
    with erase_start drops the surplus of a line cut into more boxes than it holds from its start, where the end
    of the label before it is taken in, instead of from its end."""

    def __init__(self, box, minc, maxc, classes, name, eng, recog=out.TEXT, engine=LATIN, order='', space=0,
                 place=None, cut=None, erase_start=False):
        self.box, self.minc, self.maxc, self.classes = box, minc, maxc, classes
        self.name, self.eng, self.recog, self.engine, self.order = name, eng, recog, engine, order
        self.space, self.place, self.cut, self.erase_start = space, place, cut, erase_start


def under(bottom, top_gap, height, core):
    """A field printed under its label: its top and bottom follow the label's bottom."""
    return {'top': (bottom, top_gap), 'bottom': (bottom, top_gap + height), 'core': core}


def beside(right, top, bottom, core):
    """A field printed right of its label, on the label's row."""
    return {'left': (right, 14), 'top': (top, -40), 'bottom': (bottom, 50), 'core': core}


# Hong Kong: labels 出生日期 (anchors 1-3) and 簽發日期 (4-6) over the rows of birth date and sex, and of the issue
# dates. The names, codes and symbols have no labels: they keep their places from the card's edges.
HK_ANCHORS = [(2, 150, 520), (3, 300, 440), (4, 320, 460),
              (2, 150, 520), (3, 480, 620), (4, 500, 640)]
HK_LABELS = [(10, 1, (20, 340, 560, 400), [wt.label_key_words('出生日期', 1, 2, 3, ADVANCE)], None),
             (11, 2, (20, 515, 560, 575), [wt.label_key_words('簽發日期', 4, 5, 6, ADVANCE)], None)]
HK = [
    Field((24, 124, 760, 236), 2, 4, HAN, '中文姓名', 'Chinese name', out.TEXT, TRADITIONAL, cut=NAME_CUT),
    Field((24, 232, 880, 292), 4, 30, CAPS | PUNCT, '英文姓名', 'English name', NAME_ENG, space=-2, cut=LATIN_CUT),
    Field((24, 292, 880, 352), 8, 19, DIGITS, '電碼', 'Chinese commercial code', space=9, cut=LATIN_CUT),
    Field((24, 392, 380, 452), 10, 10, DIGITS | PUNCT, '出生日期', 'Date of birth', out.DATE_PAST,
          order=r'\D{2}-\D{2}-\D{4}', cut=LATIN_CUT, place=under(3, 8, 62, (60, 420))),
    Field((385, 392, 640, 452), 2, 2, HAN | CAPS, '性別', 'Sex', out.SEX, TRADITIONAL, order=r'\S\C',
          space=-1, cut=SEX_CUT, place=under(3, 8, 62, (420, 420))),
    Field((24, 462, 460, 522), 2, 5, CAPS, '符號', 'Symbols'),
    Field((235, 567, 560, 627), 8, 8, DIGITS | PUNCT, '簽發日期', 'Date of issue', out.DATE_PAST,
          order=r'\D{2}-\D{2}-\D{2}', cut=LATIN_CUT, place=under(6, 8, 62, (260, 595))),
    Field((740, 660, 1250, 790), 10, 12, DIGITS | CAPS | PUNCT, '身份證號碼', 'Identity card number', HK_NUMBER),
]

# Macau: labels over their values, 姓名 (1-3), 出生日期 (4-6), 性別 (7-9), 簽發日期 (10-12), 身份證編號 (13-15).
MO_ANCHORS = [(2, 60, 330), (3, 100, 200), (4, 120, 220),
              (2, 60, 330), (3, 280, 380), (4, 300, 400),
              (2, 480, 700), (3, 280, 380), (4, 300, 400),
              (2, 60, 330), (3, 390, 490), (4, 410, 510),
              (2, 60, 400), (3, 570, 670), (4, 590, 690)]
MO_LABELS = [(10, 1, (20, 120, 480, 680), [wt.label_key_words('姓名', 1, 2, 3, ADVANCE),
                                           wt.label_key_words('出生日期', 4, 5, 6, ADVANCE),
                                           wt.label_key_words('簽發日期', 10, 11, 12, ADVANCE),
                                           wt.label_key_words('身份證編號', 13, 14, 15, ADVANCE)], None),
             (11, 2, (480, 300, 800, 380), [wt.label_key_words('性別', 7, 8, 9, ADVANCE)], None)]
MO = [
    Field((40, 172, 760, 252), 2, 4, HAN, '中文姓名', 'Chinese name', out.TEXT, TRADITIONAL, cut=NAME_CUT,
          place=under(3, 10, 78, (60, 212))),
    Field((34, 252, 880, 312), 4, 30, CAPS, '葡文姓名', 'Portuguese name', NAME_ENG, space=8, cut=LATIN_CUT),
    Field((40, 352, 440, 412), 10, 10, DIGITS | PUNCT, '出生日期', 'Date of birth', out.DATE_PAST,
          order=r'\D{2}-\D{2}-\D{4}', cut=LATIN_CUT, place=under(6, 8, 62, (60, 380))),
    Field((500, 352, 760, 412), 2, 2, HAN | CAPS, '性別', 'Sex', out.SEX, TRADITIONAL, order=r'\S\C',
          space=-1, cut=SEX_CUT, place=under(9, 8, 62, (540, 380))),
    Field((40, 462, 440, 522), 10, 10, DIGITS | PUNCT, '簽發日期', 'Date of issue', out.DATE_PAST,
          order=r'\D{2}-\D{2}-\D{4}', cut=LATIN_CUT, place=under(12, 8, 62, (60, 490))),
    Field((40, 645, 560, 725), 10, 10, DIGITS | PUNCT, '身份證編號', 'Identity card number',
          order=r'\D{7}\(\D\)', cut=LATIN_CUT, place=under(15, 8, 80, (60, 680))),
]

# Taiwan: the column of labels 姓名 (1-3), 出生年月日 (4-6), 性別 (7-9), 發證日期 (10-12) at the card's left, and
# 統一編號 (13-15) in the bottom row, each field right of its label.
TW_ANCHORS = [(2, 60, 260), (3, 100, 260), (4, 120, 280),
              (2, 140, 340), (3, 220, 380), (4, 240, 400),
              (2, 60, 260), (3, 320, 480), (4, 340, 500),
              (2, 100, 300), (3, 420, 580), (4, 440, 600),
              (2, 600, 800), (3, 620, 780), (4, 640, 800)]
TW_LABELS = [(10, 1, (20, 130, 250, 560), [wt.label_key_words('姓名', 1, 2, 3, ADVANCE),
                                           wt.label_key_words('出生年月日', 4, 5, 6, ADVANCE),
                                           wt.label_key_words('性別', 7, 8, 9, ADVANCE),
                                           wt.label_key_words('發證日期', 10, 11, 12, ADVANCE)], None),
             (11, 2, (520, 650, 760, 760), [wt.label_key_words('統一編號', 13, 14, 15, ADVANCE)], None)]
TW = [
    Field((250, 130, 880, 240), 2, 4, HAN, '姓名', 'Name', out.TEXT, TRADITIONAL, cut=NAME_CUT, place=beside(1, 2, 3, (310, 185))),
    Field((250, 250, 880, 350), 9, 12, HAN | DIGITS, '出生年月日', 'Date of birth', out.DATE_PAST, TRADITIONAL,
          order=r'民國\D{2,3}年\D{1,2}月\D{1,2}日', cut=MIXED_CUT, place=beside(4, 5, 6, (310, 305))),
    Field((250, 355, 500, 455), 1, 1, HAN, '性別', 'Sex', out.SEX, TRADITIONAL, place=beside(7, 8, 9, (310, 405))),
    Field((250, 455, 880, 555), 9, 12, HAN | DIGITS, '發證日期', 'Date of issue', out.DATE_PAST, TRADITIONAL,
          order=r'民國\D{2,3}年\D{1,2}月\D{1,2}日', cut=MIXED_CUT,
          place=dict(beside(10, 11, 12, (310, 505)), left=(10, 40))),
    Field((750, 660, 1250, 760), 10, 10, DIGITS | CAPS, '統一編號', 'Identity card number', order=r'\C\D{9}',
          place=dict(beside(13, 14, 15, (800, 705)), left=(13, 30)), erase_start=True),
]

# The Thai number is given as the card prints it, in groups of 1, 4, 5, 2 and 1 digits: "1 2345 67890 12 3".
THAI_NUMBER_GROUPS = (1, 5, 10, 12)

# Thailand: the English print of the card (the Thai lines are not read), by its places from the card's edges.
TH_ANCHORS = []
TH_LABELS = []
TH = [
    Field((560, 100, 1250, 195), 13, 17, DIGITS, 'Identification Number', 'Identification number',
          order=r'\D{13}', space=THAI_NUMBER_GROUPS),
    Field((540, 278, 1000, 338), 4, 20, CAPS | SMALL | PUNCT, 'Name', 'Name', NAME_ENG, space=9, cut=MIXED_LATIN_CUT),
    Field((540, 338, 1000, 398), 2, 20, CAPS | SMALL, 'Last name', 'Last name', NAME_ENG, order=r'\C\L+', cut=MIXED_LATIN_CUT),
    Field((580, 456, 1000, 516), 9, 13, DIGITS | CAPS | SMALL | PUNCT, 'Date of Birth', 'Date of birth',
          out.DATE_PAST, space=8, cut=MIXED_LATIN_CUT),
    Field((360, 698, 690, 742), 9, 13, DIGITS | CAPS | SMALL | PUNCT, 'Date of Issue', 'Date of issue',
          out.DATE_PAST, space=7, cut=MIXED_LATIN_CUT),
    Field((680, 698, 990, 742), 9, 13, DIGITS | CAPS | SMALL | PUNCT, 'Date of Expiry', 'Date of expiry',
          out.DATE_FUTURE, space=7, cut=MIXED_LATIN_CUT),
]

# No merge rule mends the Hong Kong name from its commercial codes (38): with the codes read exactly on about three
# cards in five, the rule turns as many right names wrong (a misread code names another character) as it mends.

CARDS = {
    2021: ('香港永久性居民身份證', 'Hong Kong identity card', HK, HK_LABELS, HK_ANCHORS, wt.AUTO),
    2022: ('澳門永久性居民身份證', 'Macau identity card', MO, MO_LABELS, MO_ANCHORS, wt.AUTO),
    1031: ('中華民國國民身分證', 'Taiwan identity card', TW, TW_LABELS, TW_ANCHORS, TAIWAN_AUTO),
    2011: ('泰國身份證', 'Thai identity card', TH, TH_LABELS, TH_ANCHORS, THAI_AUTO),
}


def space_inserts(f):
    """A blank between two characters further apart than the field's space (pixels); with space -1, one blank after
    the first character (the sex's 男 M); with -2, the Hong Kong name's comma and blanks; with a tuple of positions,
    a blank before each of those characters (the Thai number's groups)."""
    if isinstance(f.space, tuple):
        # Blanks before the given characters, the last first so that each position counts the characters read.
        return ('<vecCInsertChar>%s</vecCInsertChar>' %
                ''.join('<CInsertChar nInsertType="2" nMinSpace="0" nMaxSpce="0" nCharPos="%d" strInsert=" "/>' % p
                        for p in sorted(f.space, reverse=True)))
    if not f.space:
        return '<vecCInsertChar/>'
    if f.space == -2:
        # The surname's comma is too small to be kept as a character: the first word gap takes ", ", the others " ".
        # A word gap is 9 pixels at least: on a photographed card the name's blanks shrink to about 10.
        return ('<vecCInsertChar><CInsertChar nInsertType="1" nMinSpace="%d" nMaxSpce="%d" nCharPos="0" '
                'strInsert=", "/><CInsertChar nInsertType="0" nMinSpace="%d" nMaxSpce="%d" nCharPos="0" '
                'strInsert=" "/></vecCInsertChar>' % (wt.sx(9), wt.sx(400), wt.sx(9), wt.sx(400)))
    if f.space < 0:
        return '<vecCInsertChar><CInsertChar nInsertType="2" nMinSpace="0" nMaxSpce="0" nCharPos="1" strInsert=" "/></vecCInsertChar>'
    return ('<vecCInsertChar><CInsertChar nInsertType="0" nMinSpace="%d" nMaxSpce="%d" nCharPos="0" '
            'strInsert=" "/></vecCInsertChar>' % (wt.sx(f.space), wt.sx(400)))


def own_heights(xml):
    """The character boxes of a Latin line keep their own heights: stretched to the line's height, a small letter
    is read with the empty band above it and looks like no letter the dictionary holds."""
    at = xml.rfind('<CLocateInfo ')
    return xml[:at] + xml[at:].replace('bHeight="1"', 'bHeight="0"', 1)


def engine_of(xml, engine):
    return xml.replace('nQuelbySubType="7"', 'nQuelbySubType="%d"' % engine)


def template(main_id):
    name, eng, fields, labels, anchors, auto = CARDS[main_id]
    regions = [engine_of(wt.label_region(*lr), TRADITIONAL) for lr in labels]
    for i, f in enumerate(fields):
        xml = wt.region(i, (f.box, f.minc, f.maxc, f.classes), f.order, 0, f.cut, f.place)
        if f.cut is LATIN_CUT or f.cut is MIXED_LATIN_CUT or f.cut is SEX_CUT:
            xml = own_heights(xml)
        if f.erase_start:
            at = xml.rfind('<CLocateInfo ')
            xml = xml[:at] + xml[at:].replace('bEraseStart="0"', 'bEraseStart="1"', 1)
        regions.append(engine_of(xml, f.engine).replace('<vecCInsertChar/>', space_inserts(f)))
    outputs = []
    for i, f in enumerate(fields):
        outputs.append('      <COutPutResult nIndex="%d" cellRecogType="%d" cellName="%s" cellNameEng="%s" '
                       'nOutputThreshold="0" nOutputNumber="0" bMainField="%d" bFormatResult="0" bRecogOand0="0" '
                       'nRejectThresh="30" bCountryCode="0"/>' % (i, f.recog, f.name, f.eng, 1 if i == 0 else 0))
    regions = '\n'.join(regions)
    outputs = '\n'.join(outputs)
    return f'''<?xml version="1.0" encoding="UTF-8"?>
<IDCARD>
  <CIDCardTemplate nMainDocumentID="{main_id}" chDocumentName="{name}" engDocumentName="{eng}" bVariableName="0" imageSizeType="2">
{wt.auto_process(main_id, auto)}
    <vecProcessImage/>
    <vecRegion>
{regions}
    </vecRegion>
    <vecDeriveUnit/>
    {wt.anchors_xml(anchors)}
    <vecOutPutResult>
{outputs}
    </vecOutPutResult>
    <vecMergeUnit/>
    <vecSubTemplate/>
  </CIDCardTemplate>
</IDCARD>
'''


if __name__ == '__main__':
    target = sys.argv[1] if len(sys.argv) > 1 else 'data/engine'
    for main_id in CARDS:
        with open('%s/%d.xml' % (target, main_id), 'w', encoding='utf-8') as f:
            f.write(template(main_id))
