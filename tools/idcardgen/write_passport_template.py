#!/usr/bin/env python3
"""Writes the passport template 13.xml of data/engine. Every passport is read from its machine-readable zone: the
two lines of 44 in the lower part of the photo, the fields cut from them, the page turned upright and levelled
first. The zone's first line places anchors at its left edge, its top and its right edge, and the fields that the
data page of a Chinese passport prints above the zone are read from there: the name in Chinese, the places of
birth and of issue with their romanised forms, the dates of issue and expiry and the issuing authority. Their
labels ("姓名/Name", "出生地点/Place of birth", ...) stand above each value; the page's own labels are read as key
words in the column of each value, and a value's region starts under its label where one was read. On another
country's passport these regions find nothing that passes their checks and their fields stay empty or are dropped
by the caller; the zone and its fields are read exactly as without them. Run by hand when the layout changes:
    tools/idcardgen/write_passport_template.py data/engine
"""
import sys

import template_outputs
import write_templates as wt

# The photo the template reads is resized to 1280 x 960 before anything else.
W, H = 1280, 960
# The data page, 125 x 88 mm, about fills a photograph taken of it: the page's millimetres in ten-thousandths of
# the photo.
PAGE_W, PAGE_H = 125.0, 88.0


def ux(mm):
    return round(mm * 10000 / PAGE_W)


def uy(mm):
    return round(mm * 10000 / PAGE_H)


def rect(l, t, r, b):
    return '<RECT Left="%d" Top="%d" Right="%d" Bottom="%d"/>' % (l, t, r, b)


def methods(pad, entries):
    """A vecCLocateMethod of (locate method, binarisation method) entries, each on the grey image binarised."""
    out = [pad + '<vecCLocateMethod>']
    for locate, binary in entries:
        out += [pad + '  <CLocateMethod nLocateMethod="%d">' % locate,
                pad + '    <vecProcessImage>',
                pad + '      <CProcessImage processType="1">',
                pad + '        <CTrueColorToGrayEx nFilter="0"/>',
                pad + '      </CProcessImage>',
                pad + '      <CProcessImage processType="2">',
                pad + '        <CGrayToBinaryEx>',
                pad + '          <vecBinaryParam nFusionMethod="0">',
                pad + '            <BINARYPARAM nMethod="%d" nBlockNum="1"/>' % binary,
                pad + '          </vecBinaryParam>',
                pad + '        </CGrayToBinaryEx>',
                pad + '      </CProcessImage>',
                pad + '    </vecProcessImage>',
                pad + '  </CLocateMethod>']
    out.append(pad + '</vecCLocateMethod>')
    return '\n'.join(out)


def light(pad):
    return '\n'.join([pad + '<vecImageLightType>', pad + '  <LIGHTTYPE>1</LIGHTTYPE>', pad + '</vecImageLightType>'])


def grey(pad):
    return '\n'.join([pad + '<vecProcessImage>', pad + '  <CProcessImage processType="1">',
                      pad + '    <CTrueColorToGrayEx nFilter="0"/>', pad + '  </CProcessImage>',
                      pad + '</vecProcessImage>'])


def locate_info(pad, attrs, entries):
    return '\n'.join([pad + '<CLocateInfo %s>' % attrs, light(pad + '  '), methods(pad + '  ', entries),
                      pad + '</CLocateInfo>'])


HEAD = '''<?xml version="1.0" encoding="UTF-8"?>
<IDCARD>
  <CIDCardTemplate nMainDocumentID="13" chDocumentName="护照" engDocumentName="Passport" bVariableName="0" imageSizeType="3">
''' + wt.camera_auto(1472, 1036) + '''
    <vecProcessImage>
      <CProcessImage processType="19">
        <CReSizeImage nWidth="1280" nHeight="960"/>
      </CProcessImage>
      <!-- The page is levelled before it is turned upright, so that the orientation is judged on level lines,
           and levelled a second time once upright: a page tilted by more than about 5 degrees is left with a
           residual tilt of a degree or two by the first pass. The first pass grows the image to hold the turned
           page; the second keeps its size. Tilts up to 0.44 radians (25 degrees) are levelled. -->
      <CProcessImage processType="8">
        <CTiltCorrection bSameSize="0" nFilledType="255" nMinAngle="0.01" nMaxAngle="0.44"/>
      </CProcessImage>
      <CProcessImage processType="16">
        <CRotateImage bRotate="1"/>
      </CProcessImage>
      <CProcessImage processType="8">
        <CTiltCorrection bSameSize="1" nFilledType="255" nMinAngle="0.01" nMaxAngle="0.44"/>
      </CProcessImage>
    </vecProcessImage>'''

LINE_ATTRS = ('nNumType="0" nMinElementNum="%d" nMaxElementNum="%d" nMinWidth="%d" nMaxWidth="10000" '
              'nMinHeight="%d" nMaxHeight="%d" nMinSpace="0" nMaxSpace="%d" nMinWHRatio="0" nMaxWHRatio="300" '
              'nSplitWHRatio="2000" bSplit="0" bWidth="1" bHeight="1" bSpace="1" bPostProcess="1" '
              'bRemoveLineNoise="0" bEraseStart="0" bCheckSpace="0" bAngleCorrection="0" bInpaintLine="0" '
              'bCheckHeight="0" nStandardHeight="0" bRemoveInValidLine="0" nSmooth="1"')


def locate_region(p, l, t, r, b):
    """The region's box l, t, r, b in ten-thousandths of the image, held there by the image's own edges."""
    return f'''{p}  <CLocateRegion bAccurateLocate="0">
{light(p + '    ')}
{grey(p + '    ')}
{p}    {rect(l, t, r, b)}
{p}    <vecAnchorLocateInfo>
{p}      <CAnchorLocateInfo nAnchorIndex="0" nDisToAnchor="{l}" anchorType="1"/>
{p}      <CAnchorLocateInfo nAnchorIndex="0" nDisToAnchor="{r}" anchorType="2"/>
{p}      <CAnchorLocateInfo nAnchorIndex="1" nDisToAnchor="{t}" anchorType="3"/>
{p}      <CAnchorLocateInfo nAnchorIndex="1" nDisToAnchor="{b}" anchorType="4"/>
{p}    </vecAnchorLocateInfo>
{p}    <vecCLocateAnchor/>
{p}  </CLocateRegion>'''


def head_region():
    """Region 0: the upper left of the page, where the portrait is, kept as the head image."""
    p = ' ' * 6
    return f'''{p}<CRegion nIndex="0" nRegionType="0" nProcessOrder="2">
{p}  <vecProcessImage/>
{light(p + '  ')}
{locate_region(p, 300, 2000, 3300, 7300)}
{p}  <CLocateLine>
{p}    {rect(0, 0, 100, 100)}
{p}    {rect(0, 0, 100, 100)}
{locate_info(p + '    ', LINE_ATTRS % (1, 1, 1000, 1000, 10000, 10000), ((1, 7), (4, 7)))}
{p}    <positionPlus nLeftPlus="0" nRightPlus="0" nTopPlus="0" nBottomPlus="0"/>
{p}  </CLocateLine>
{p}  <vecLine/>
{p}</CRegion>'''


# The zone's first line places these anchors (index, anchor type, distance): its left edge, its top and its right
# edge, from which the page's fields above the zone are found.
ZONE_LEFT, ZONE_TOP, ZONE_RIGHT = 2, 3, 4
ZONE_ANCHORS = [(ZONE_LEFT, 1, 0), (ZONE_TOP, 3, 0), (ZONE_RIGHT, 2, 0)]

LINE1_ORDER = r'[\C&lt;]{44}'
LINE2_ORDER = (r'[\C\D&lt;]{9}[\D&lt;][\C&lt;]{3}[\D&lt;]{6}[\D&lt;][FMX&lt;][\D&lt;]{6}[\D&lt;][\C\D&lt;]{14}'
               r'[\D&lt;][\D&lt;]')
UNIT_ATTRS = ('nNumType="0" nMinElementNum="44" nMaxElementNum="44" nMinWidth="40" nMaxWidth="400" nMinHeight="70" '
              'nMaxHeight="700" nMinSpace="0" nMaxSpace="300" nMinWHRatio="5" nMaxWHRatio="140" '
              'nSplitWHRatio="2000" bSplit="1" bWidth="1" bHeight="1" bSpace="0" bPostProcess="1" '
              'bRemoveLineNoise="0" bEraseStart="0" bCheckSpace="0" bAngleCorrection="1" bInpaintLine="0" '
              'bCheckHeight="0" nStandardHeight="0" bRemoveInValidLine="0" nSmooth="1"')


def zone_line(n, top, bottom, unit, order, anchors=()):
    p = ' ' * 10
    if anchors:
        refs = '\n'.join(p + '    <CLocateAnchor nDisToAnchor="%d" nAnchorIndex="%d" anchorType="%d"/>'
                         % (dis, index, kind) for index, kind, dis in anchors)
        line_anchors = f'{p}  <vecCLocateAnchor>\n{refs}\n{p}  </vecCLocateAnchor>'
    else:
        line_anchors = p + '  <vecCLocateAnchor/>'
    return f'''{p}<CLine nIndex="{n}" bExist="1" bNeedRecog="0" bStartOffset="0" bEndOffset="1" nCheckKeyWord="0">
{p}  {rect(200, top, 9800, bottom)}
{p}  <CReconvertInfo nPosX="0" nPosY="0" nCharWidth="0" nCharHeight="0" nWHRatio="92" strContent="" nThreshold="0"/>
{p}  <CRecogInfo nWordFreqType="1">
{p}    <CLocateInfo nMinElementNum="36" nMaxElementNum="90" nMinWidth="40" nSmooth="1"/>
{p}  </CRecogInfo>
{p}  <vecRecogUnit>
{p}    <CRecogUnit nIndex="{unit}" bLocate="0" bRecog="1">
{p}      <CRecogInfo bMatchRegExp="1" charOrder="{order}" bConfirmParams="0" bIgnorePoint="1" bDetectLine="0" nMaxPointWidth="30" nMaxPointHeight="300" nWordFreqType="1">
{light(p + '        ')}
{locate_info(p + '        ', UNIT_ATTRS, ((1, 7), (2, 7)))}
{p}        <vecQuelby>
{p}          <CQuelbyInfo quelbyMainType="1" nQuelbySubType="6" nFilterType="3" nFillingMethod="1" strFilterPlus="" nRecogType="1" nRecogImgeType="0">
{p}            <vecCharRatio>
{p}              <CCharRatio charType="2" nWHRatio="60" strChars=""/>
{p}              <CCharRatio charType="3" nWHRatio="70" strChars=""/>
{p}              <CCharRatio charType="10" nWHRatio="80" strChars="&lt;"/>
{p}            </vecCharRatio>
{p}          </CQuelbyInfo>
{p}        </vecQuelby>
{p}      </CRecogInfo>
{p}      <vecCInsertChar/>
{p}    </CRecogUnit>
{p}  </vecRecogUnit>
{p}  <vecLineKeyWord/>
{line_anchors}
{p}</CLine>'''


def zone_region():
    p = ' ' * 6
    zone_lines = zone_line(0, 7200, 8550, 10, LINE1_ORDER, ZONE_ANCHORS) + '\n' + zone_line(1, 8550, 9900, 11, LINE2_ORDER)
    return f'''{p}<!-- The zone is looked for in the lower 65 % of the image: a levelled page lies smaller and higher in the
{p}     grown image than an upright one, and a landscape page across a portrait photo lies about its middle.
{p}     Its lines may be only 1 % of the image high and 30 % of its width (a page that fills a third of the
{p}     photo, or one levelled from a tilt of 20 degrees). The lines are found by their components on the
{p}     image binarised at one threshold, then at a local (Sauvola) threshold for a page lying on a dark or
{p}     patterned background that the single threshold joins to the letters, then by the row projection. -->
{p}<CRegion nIndex="1" nRegionType="1" nProcessOrder="1">
{grey(p + '  ')}
{light(p + '  ')}
{locate_region(p, 200, 3500, 9800, 9900)}
{p}  <CLocateLine>
{p}    {rect(0, 0, 100, 100)}
{p}    {rect(0, 0, 100, 100)}
{locate_info(p + '    ', LINE_ATTRS % (2, 2, 3000, 100, 700, 500), ((4, 7), (4, 8), (1, 7)))}
{p}    <positionPlus nLeftPlus="0" nRightPlus="0" nTopPlus="0" nBottomPlus="0"/>
{p}  </CLocateLine>
{p}  <!-- The two zone lines are found from the bottom of the region by their components: 36 to 90 a line, as
{p}       touching fillers count as one component and letters broken by the binarisation of a levelled page
{p}       as two. When the components give no two such lines (a band of background pattern joined to a line),
{p}       the row projection places the two lowest lines it finds. Each line is read by its unit, which cuts
{p}       exactly 44 characters and keeps a character box within 1.4 times as wide as high, so that two
{p}       fillers never read as one; a character may be as low as 0.7 % of the image height. The second line's last
{p}       character is a digit or a filler: a passport's composite check digit, a visa's optional data. -->
{p}  <vecLine>
{zone_lines}
{p}  </vecLine>
{p}</CRegion>'''


# Fields cut from the zone: (nIndex, source unit, first character, last character, flag search).
ZONE_DERIVED = [
    (0, 10, 0, 1, None), (1, 11, 0, 8, None), (2, 10, 5, 43, None), (3, 11, 20, 20, None), (4, 11, 13, 18, None),
    (5, 11, 21, 26, None), (6, 10, 2, 4, None),
    (7, 10, 5, -1, '<CFlagFind nFindType="0" strFlag="&lt;&lt;" bStart="1" nStartIndex="5" nNum="1" nPosType="1" '
                   'nIndexPlus="-1"/>'),
    (8, 10, -1, 43, '<CFlagFind nFindType="0" strFlag="&lt;&lt;" bStart="1" nStartIndex="5" nNum="1" nPosType="0" '
                    'nIndexPlus="2"/>'),
    (9, 11, 10, 12, None), (12, 11, 28, 41, None), (13, 11, 9, 9, None), (14, 11, 19, 19, None),
    (15, 11, 27, 27, None), (16, 11, 42, 42, None), (17, 11, 43, 43, None),
]


def derived_xml():
    out = ['    <vecDeriveUnit>']
    for index, src, first, last, flag in ZONE_DERIVED:
        out.append('      <CDeriveUnit nIndex="%d" nSrcRecogUnitIndex="%d" nStartCharIndex="%d" nEndCharIndex="%d">'
                   % (index, src, first, last))
        if flag:
            out += ['        <vecFlagFind>', '          ' + flag, '        </vecFlagFind>']
        else:
            out.append('        <vecFlagFind/>')
        out.append('      </CDeriveUnit>')
    out.append('    </vecDeriveUnit>')
    return '\n'.join(out)


# Output fields of the zone: (nIndex, recognition type, name, English name).
ZONE_OUTPUTS = [
    (0, 20, '护照类型', 'Document type'), (1, 20, '护照号码', 'Passport number'), (2, 11, '英文姓名', 'Name'),
    (3, 1, '性别', 'Sex'), (4, 4, '出生日期', 'Date of birth'), (5, 5, '有效期至', 'Date of expiry'),
    (6, 20, '签发国代码', 'Issuing state'), (7, 11, '英文姓', 'Surname'), (8, 11, '英文名', 'Given names'),
    (9, 20, '国籍代码', 'Nationality'), (10, 8, 'MRZ1', 'MRZ1'), (11, 9, 'MRZ2', 'MRZ2'),
    (12, 20, '个人号码', 'Personal number'), (13, 20, '护照号码校验位', 'Passport number check digit'),
    (14, 20, '出生日期校验位', 'Date of birth check digit'), (15, 20, '有效期校验位', 'Date of expiry check digit'),
    (16, 20, '个人号码校验位', 'Personal number check digit'), (17, 20, '综合校验位', 'Composite check digit'),
    (18, 20, 'MRZ', 'MRZ'),
]
OUT_ATTRS = ('nOutputThreshold="0" nOutputNumber="0" bMainField="%d" bFormatResult="0" bRecogOand0="%d" '
             'nRejectThresh="30" bCountryCode="0"')


def output_xml(index, kind, name, eng):
    head = ('      <COutPutResult nIndex="%d" cellRecogType="%d" cellName="%s" cellNameEng="%s" ' % (index, kind, name, eng)
            + OUT_ATTRS % (1 if index == 1 else 0, 1 if index == 11 else 0))
    if index != 11:
        return head + '/>'
    return (head + '>\n        <COand0Classify strAllIndex="0,1,2,3,4,5,6,7,8,28,29,30,31,32,33,34,35,36,37,38,39,40,41"/>'
            '\n      </COutPutResult>')


# ---- The Chinese data page above the zone.
#
# Where the page prints its values (millimetres from the page's top-left): the name in Chinese under "姓名/Name",
# the places of birth and issue ("北京/BEIJING") right of the dates under their labels, the dates "10 MAY 2015" in
# the left column, the authority beside the date of expiry. The zone's first line starts 6 mm from the page's left
# and its top lies 72 mm down. A region reaches a millimetre and a half beyond its value on each side: a print
# shifted by one and a half millimetres and a photograph scaled by a few per cent keep the value inside, and a
# region stops short of the line under it.
ZONE_LEFT_MM, ZONE_TOP_MM = 6.0, 72.0
# (nIndex, output name, English name, recognition type, (left, top, right, bottom) in page millimetres, min and
# max characters, class mask, expression, least line height)
# A printed date "10 MAY 2015": two digits, the month's three letters, four digits.
PRINTED_DATE = r'\D{2}\C{3}\D{4}'
# The least height of a value's line (ten-thousandths of the image): the labels' ideographs are 1.5 mm high and
# their line with the Latin label beside them up to 21 pixels of the image, the values' 2.3 mm and at least 24 pixels however the photo is scaled,
# the name's 2.8 mm and at least 27 pixels, above the 24 pixels of the pinyin under it. A region may thus reach
# into the label above it and the line under it and still take its value's line.
VALUE_LINE, NAME_LINE = 225, 280
PAGE_FIELDS = [
    (20, '中文姓名', 'Name in Chinese', 0, (40.5, 23.8, 95, 31.6), 2, 4, 256, '', NAME_LINE),
    (21, '出生地点', 'Place of birth', 12, (78.5, 47.0, 124, 53.2), 2, 18, 266, '', VALUE_LINE),
    (23, '签发地点', 'Place of issue', 13, (78.5, 56.0, 124, 62.2), 2, 18, 266, '', VALUE_LINE),
    (25, '签发日期', 'Date of issue', 20, (40.5, 56.0, 76, 62.2), 8, 12, 3, PRINTED_DATE, VALUE_LINE),
    (27, '签发机关', 'Authority', 24, (78.5, 65.0, 124, 70.8), 3, 14, 256, '', VALUE_LINE),
]
# Fields without a region of their own, filled by the merge rules.
PAGE_RULE_FIELDS = [
    (22, '出生地点拼音', 'Place of birth romanised'),
    (24, '签发地点拼音', 'Place of issue romanised'),
    (26, '有效期至日期', 'Date of expiry as YYYY-MM-DD'),
]

REPLACE_UNIT, INSERT_STRING, PROCESS_DATE, NEW_PASSPORT_ISSUE_DATE, PASSPORT_PLACES = 1, 4, 17, 20, 32
BIRTH, EXPIRY = 4, 5  # the zone's dates of birth and expiry, YYMMDD
FIELD, UNIT = 4, 2    # merge references to an output field and to a recognition unit's text
# A recognition unit whose text no rule reads after the fields are gathered: the zone's date of expiry is kept
# there while the field stands in for the date of birth.
SCRATCH_UNIT = 27


def rule(op, src, dest, src_type=FIELD, dest_type=FIELD, **kw):
    return dict(template_outputs.rule(op, src, dest, **kw), src_type=src_type, dest_type=dest_type)



# Merge rules of the page, in order:
# - each place and its romanised form from the line of "IssueAndBirth.txt" that best matches them: the place's
#   check has already fitted the Chinese part to a place of the list; a line that aligns by more than 40 (of the
#   rule's score) or of which at least two characters align with the place is taken;
# - the zone's date of expiry, whose check digit holds, as "2025-05-09" (a passport expires in this century);
# - the printed date of issue "10 MAY 2015" as "2015-05-10";
# - the date of issue from the date of expiry: a passport ends the day before the anniversary of its issue, so the
#   day after the expiry gives the issue's month and day; a year read with four digits stays, otherwise it is the
#   expiry's less ten years, or five for a holder who was at most fifteen then. The rule takes the holder's year of
#   birth from the sixth output field, the zone's date of expiry in this template: for the rule, that field holds
#   the zone's date of birth with its century ("1990-01-05"), and the date of expiry is put back after it.
PAGE_RULES = [
    rule(PASSPORT_PLACES, 21, 22, pos=40),
    rule(PASSPORT_PLACES, 23, 24, pos=40),
    rule(REPLACE_UNIT, EXPIRY, 26),
    rule(PROCESS_DATE, 26, 26, str_src='YYMMDD', str_dest='YY-MM-DD'),
    rule(INSERT_STRING, 26, 26, pos=0, str_src='20'),
    rule(PROCESS_DATE, 25, 25, str_src='DD MMM YYYY', str_dest='YYYY-MM-DD'),
    rule(REPLACE_UNIT, EXPIRY, SCRATCH_UNIT, dest_type=UNIT),
    rule(REPLACE_UNIT, BIRTH, EXPIRY),
    rule(PROCESS_DATE, EXPIRY, EXPIRY, str_src='YYMMDD', str_dest='YYYY-MM-DD'),
    rule(NEW_PASSPORT_ISSUE_DATE, 26, 25),
    rule(REPLACE_UNIT, SCRATCH_UNIT, EXPIRY, src_type=UNIT),
]


# Character cutting of single fields (write_templates.char_locate), by nIndex. The name holds ideographs only, at
# most 36 pixels wide (a character is about 29), so that two characters are never read as one and the pieces of
# one (the 亻 and 可 of 何) are joined; its line is the projection of the filled component boxes, whose runs of
# rows closer than a third of 19 pixels are one line, which keeps characters of stacked parts (吴, 罗, 冯) whole.
CHAR_CUTS = {
    20: {'maxw': 290, 'ratios': [(1, 100)], 'line_methods': (3, 4), 'line_minspace': 150},
}


def card_x(mm):
    """A page millimetre across as write_templates' card pixels (which it scales by its 1280 pixel width)."""
    return ux(mm) * wt.W / 10000


def card_y(mm):
    return uy(mm) * wt.H / 10000


# The labels above the values: (the value's nIndex, the label's ideographs, their ink's top-left in page
# millimetres). A label is read in a region of its own placed from the zone, a little larger than its line and
# short of the value under it; its ideographs are key words (each pair, and the whole label) that place anchors at
# the label's left, right, top and bottom. The value's region then starts under the label and at its left; where
# the label is not read, the zone places it.
LABELS = [
    (20, '姓名', (42, 23)),
    (21, '出生地点', (80, 45.5)),
    (23, '签发地点', (80, 54.5)),
    (25, '签发日期', (42, 54.5)),
    (27, '签发机关', (80, 63.5)),
]
LABEL_CAP = 1.65     # height of a label's ideographs, millimetres
LABEL_ADVANCE = 1.6  # from one label ideograph to the next
FIRST_LABEL_ANCHOR = 5


def label_anchor_indexes(k):
    """Anchors of the k-th label: left, right, top, bottom."""
    base = FIRST_LABEL_ANCHOR + 4 * k
    return base, base + 1, base + 2, base + 3


def label_regions():
    out = []
    for k, (_, text, (x, y)) in enumerate(LABELS):
        left, right, top, bottom = label_anchor_indexes(k)
        box = (x - 2, y - 1.4, x + 24, y + LABEL_CAP + 1.0)
        place = {
            'left': (ZONE_LEFT, card_x(box[0] - ZONE_LEFT_MM)),
            'right': (ZONE_LEFT, card_x(box[2] - ZONE_LEFT_MM)),
            'top': (ZONE_TOP, card_y(box[1] - ZONE_TOP_MM)),
            'bottom': (ZONE_TOP, card_y(box[3] - ZONE_TOP_MM)),
        }
        words = wt.label_key_words(text, right, top, bottom, card_x(LABEL_ADVANCE), left=left)
        card_box = (card_x(box[0]), card_y(box[1]), card_x(box[2]), card_y(box[3]))
        out.append(wt.label_region(40 + k, 10 + k, card_box, [words], place))
    return out


def label_anchor_ranges():
    """(index, anchor type, lowest, highest position in ten-thousandths) of every label anchor: within 15 % of the
    image of where the design prints it."""
    out = []
    for k, (_, text, (x, y)) in enumerate(LABELS):
        left, right, top, bottom = label_anchor_indexes(k)
        for index, kind, at in ((left, 1, ux(x)), (right, 2, ux(x + LABEL_ADVANCE * len(text))), (top, 3, uy(y)),
                                (bottom, 4, uy(y + LABEL_CAP))):
            out.append((index, kind, max(0, at - 1500), min(10000, at + 1500)))
    return out


def page_region(index, box, minc, maxc, classes, order, min_height):
    """A field's region: under its label and from its left when the label was read, else each side from the
    zone's first line when it was found, else its place on the page."""
    l, t, r, b = box
    place = {
        'left': [(ZONE_LEFT, card_x(l - ZONE_LEFT_MM))],
        'right': (ZONE_LEFT, card_x(r - ZONE_LEFT_MM)),
        'top': [(ZONE_TOP, card_y(t - ZONE_TOP_MM))],
        'bottom': [(ZONE_TOP, card_y(b - ZONE_TOP_MM))],
    }
    for k, (field, _, (x, y)) in enumerate(LABELS):
        if field == index:
            left, _, _, bottom = label_anchor_indexes(k)
            under = y + LABEL_CAP
            place['left'].insert(0, (left, card_x(l - x)))
            place['top'].insert(0, (bottom, card_y(max(t - under, 0.2))))
            place['bottom'].insert(0, (bottom, card_y(b - under)))
    field = ((card_x(l), card_y(t), card_x(r), card_y(b)), minc, maxc, classes)
    cut = {'line_minh': min_height}
    if classes >= 256:
        cut.update({'bwidth': 0, 'methods': (1, 2)})
    cut.update(CHAR_CUTS.get(index, {}))
    return wt.region(index, field, order, 0, cut, place)


def anchors_xml():
    out = ['    <vecAnchor>',
           '      <CAnchor nIndex="0" anchorType="0" nMinPos="-1" nMaxPos="-1" anchorPos="0" bEnable="0" '
           'bInherited="0"/>',
           '      <CAnchor nIndex="1" anchorType="0" nMinPos="-1" nMaxPos="-1" anchorPos="0" bEnable="0" '
           'bInherited="0"/>']
    # The zone's left edge within the left fifth of the image, its top in the lower half, its right edge in the
    # right fifth (ten-thousandths).
    zone = [(ZONE_LEFT, 1, 0, 2000), (ZONE_TOP, 3, 5000, 9800), (ZONE_RIGHT, 2, 8000, 10000)]
    for index, kind, lo, hi in zone + label_anchor_ranges():
        out.append('      <CAnchor nIndex="%d" anchorType="%d" nMinPos="%d" nMaxPos="%d" anchorPos="0" bEnable="0" '
                   'bInherited="0"/>' % (index, kind, lo, hi))
    out.append('    </vecAnchor>')
    return '\n'.join(out)


def merge_xml():
    out = ['    <vecMergeUnit>']
    for r in PAGE_RULES:
        out.append('      <CMergeUnit nDestUnitIndex="%d" nDestUnitType="%d" nSrcUnitIndex="%d" nSrcUnitType="%d" '
                   'strSrc="%s" bMeet="1" strDest="%s" nProcessPos="%d" bSynchronous="0" nOperateType="%d"/>'
                   % (r['dest'], r['dest_type'], r['src'], r['src_type'], r['str_src'], r['str_dest'], r['pos'],
                      r['op']))
    out.append('    </vecMergeUnit>')
    return '\n'.join(out)


def template():
    regions = [head_region(), zone_region()] + label_regions()
    regions += [page_region(f[0], f[4], f[5], f[6], f[7], f[8], f[9]) for f in PAGE_FIELDS]
    outputs = [output_xml(*o) for o in ZONE_OUTPUTS]
    page = sorted([(f[0], f[3], f[1], f[2]) for f in PAGE_FIELDS] + [(i, 20, n, e) for i, n, e in PAGE_RULE_FIELDS])
    outputs += [output_xml(*o) for o in page]
    return '\n'.join([HEAD, '    <vecRegion>', *regions, '    </vecRegion>', derived_xml(), anchors_xml(),
                      '    <vecOutPutResult>', *outputs, '    </vecOutPutResult>', merge_xml(),
                      '    <vecSubTemplate/>', '  </CIDCardTemplate>', '</IDCARD>', ''])


if __name__ == '__main__':
    out = sys.argv[1] if len(sys.argv) > 1 else 'data/engine'
    with open(out + '/13.xml', 'w', encoding='utf-8') as f:
        f.write(template())
