#!/usr/bin/env python3
"""Writes the identity-card templates 2.xml (front) and 3.xml (back) of data/engine from the field places that
IdCardGen.cpp draws at on its 1280 x 808 card. Run by hand when the layout changes:
    tools/idcardgen/write_templates.py data/engine
"""
import sys

import template_outputs

W, H = 1280, 808

# Auto-processing of camera frames: mode 1 finds the card's corners and rectifies it to the card's size, mode 2
# confirms its side lines and crops the confirmed region, turned upright.
AUTO = f'''    <vecAutoProcess>
      <vecProcessMode nMode="1">
        <CAutoProcess processType="24">
          <PerspectiveTransform nWidth="{W}" nHeight="{H}" nType="0" bIs180Rotate="1" bIsValid="0"/>
        </CAutoProcess>
      </vecProcessMode>
      <vecProcessMode nMode="2">
        <CAutoProcess processType="23">
          <CIDCardAutoProcessEx2 nCropType="4" bSameSize="1" nFilledType="0" nMinAngle="0.017" nMaxAngle="0.3" bIs180Rotate="1" bIsValid="0" bTilt="0"/>
        </CAutoProcess>
      </vecProcessMode>
    </vecAutoProcess>'''

BIN = '''<vecProcessImage>
{i}  <CProcessImage processType="1">
{i}    <CTrueColorToGrayEx nFilter="0"/>
{i}  </CProcessImage>
{i}  <CProcessImage processType="2">
{i}    <CGrayToBinaryEx>
{i}      <vecBinaryParam nFusionMethod="0">
{i}        <BINARYPARAM nMethod="7" nBlockNum="1"/>
{i}      </vecBinaryParam>
{i}    </CGrayToBinaryEx>
{i}  </CProcessImage>
{i}</vecProcessImage>'''

GREY = '''<vecProcessImage>
{i}  <CProcessImage processType="1">
{i}    <CTrueColorToGrayEx nFilter="0"/>
{i}  </CProcessImage>
{i}</vecProcessImage>'''

LIGHT = '<vecImageLightType>\n{i}  <LIGHTTYPE>1</LIGHTTYPE>\n{i}</vecImageLightType>'


def ind(text, n):
    return text.format(i=' ' * n)


def locate_info(n, minn, maxn, minw, maxw, minh, maxh, maxspace, split, methods, minspace=0, minratio=0,
                maxratio=300, bwidth=1, splitratio=2000):
    pad = ' ' * n
    out = [pad + ('<CLocateInfo nNumType="0" nMinElementNum="%d" nMaxElementNum="%d" nMinWidth="%d" nMaxWidth="%d" '
                  'nMinHeight="%d" nMaxHeight="%d" nMinSpace="%d" nMaxSpace="%d" nMinWHRatio="%d" nMaxWHRatio="%d" '
                  'nSplitWHRatio="%d" bSplit="%d" bWidth="%d" bHeight="1" bSpace="0" bPostProcess="1" '
                  'bRemoveLineNoise="0" bEraseStart="0" bCheckSpace="0" bAngleCorrection="1" bInpaintLine="0" '
                  'bCheckHeight="0" nStandardHeight="0" bRemoveInValidLine="0" nSmooth="1">')
           % (minn, maxn, minw, maxw, minh, maxh, minspace, maxspace, minratio, maxratio, splitratio, split, bwidth)]
    out.append(pad + '  ' + ind(LIGHT, n + 2))
    out.append(pad + '  <vecCLocateMethod>')
    for m in methods:
        out.append(pad + '    <CLocateMethod nLocateMethod="%d">' % m)
        out.append(pad + '      ' + ind(BIN, n + 6))
        out.append(pad + '    </CLocateMethod>')
    out.append(pad + '  </vecCLocateMethod>')
    out.append(pad + '</CLocateInfo>')
    return '\n'.join(out)


def sx(x):
    return round(x * 10000 / W)


def sy(y):
    return round(y * 10000 / H)


def region(index, field, order, point=0, cut=None):
    """field: (left, top, right, bottom) in card pixels, min and max characters, class mask of the general
    engine (256 ideographs, 1 digits, 2 capitals, 8 punctuation). With a point size, boxes no larger than it are
    dropped before recognition (the dots between a date's parts); ideograph lines drop specks of 4 pixels."""
    (l, t, r, b), minc, maxc, classes = field
    ignore_point = 1 if classes >= 256 or point else 0
    point = point or 4
    L, T, R, B = sx(l), sy(t), sx(r), sy(b)
    pad = ' ' * 6
    # Every field's line is sought by its components first (method 4), then by projection (method 1); lines of one
    # or two ideographs may be narrow and short, and are sought (and their characters cut) by projection first, as
    # components split a character of stacked parts. That projection is of the filled component boxes (method 3),
    # whose runs of rows closer than a third of the min space are one line: the 田 and the 力 of 男 are two runs.
    # The region's one line is required and counted from the top, so that a line the projection finds is placed on
    # it. A field's entry of CHAR_CUTS may choose other line methods, min height and min space.
    cut = cut or {}
    line_info = (locate_info(10, 1, 1, 1, 10000, 150, 2000, 10000, 0, (3, 4), SHORT_LINE_MIN_SPACE) if maxc <= 2 else
                 locate_info(10, 1, 1, 150, 10000, cut.get('line_minh', 250), 1500, 10000, 0,
                             cut.get('line_methods', (4, 1)), cut.get('line_minspace', 0)))
    rect = '<RECT Left="%d" Top="%d" Right="%d" Bottom="%d"/>' % (L, T, R, B)
    grow = SHORT_LINE_GROWTH if maxc <= 2 else 0
    ratios = cut.get('ratios', CHINESE_RATIOS if classes >= 256 else DIGIT_RATIOS)
    ratio_lines = '\n'.join(pad + '              <CCharRatio charType="%d" nWHRatio="%d" strChars=""/>' % c
                            for c in ratios)
    return f'''{pad}<CRegion nIndex="{index}" nRegionType="1" nProcessOrder="{index + 1}">
{pad}  {ind(GREY, 8)}
{pad}  {ind(LIGHT, 8)}
{pad}  <CLocateRegion bAccurateLocate="0">
{pad}    {ind(LIGHT, 10)}
{pad}    {ind(GREY, 10)}
{pad}    {rect}
{pad}    <vecAnchorLocateInfo>
{pad}      <CAnchorLocateInfo nAnchorIndex="0" nDisToAnchor="{L}" anchorType="1"/>
{pad}      <CAnchorLocateInfo nAnchorIndex="0" nDisToAnchor="{R}" anchorType="2"/>
{pad}      <CAnchorLocateInfo nAnchorIndex="1" nDisToAnchor="{T}" anchorType="3"/>
{pad}      <CAnchorLocateInfo nAnchorIndex="1" nDisToAnchor="{B}" anchorType="4"/>
{pad}    </vecAnchorLocateInfo>
{pad}    <vecCLocateAnchor/>
{pad}  </CLocateRegion>
{pad}  <CLocateLine>
{pad}    <RECT Left="0" Top="0" Right="100" Bottom="100"/>
{pad}    <RECT Left="0" Top="0" Right="100" Bottom="100"/>
{line_info}
{pad}    <positionPlus nLeftPlus="0" nRightPlus="0" nTopPlus="{-grow}" nBottomPlus="{grow}"/>
{pad}  </CLocateLine>
{pad}  <vecLine>
{pad}    <CLine nIndex="0" bExist="1" bNeedRecog="1" bStartOffset="1" bEndOffset="0" nCheckKeyWord="0">
{pad}      {rect}
{pad}      <CReconvertInfo nPosX="0" nPosY="0" nCharWidth="0" nCharHeight="0" nWHRatio="100" strContent="" nThreshold="0"/>
{pad}      <CRecogInfo bMatchRegExp="{1 if order else 0}" charOrder="{order}" bConfirmParams="0" bIgnorePoint="{ignore_point}" bDetectLine="0" nMaxPointWidth="{point}" nMaxPointHeight="{point}" nWordFreqType="0">
{pad}        {ind(LIGHT, 14)}
{char_locate(minc, maxc, cut or {})}
{pad}        <vecQuelby>
{pad}          <CQuelbyInfo quelbyMainType="1" nQuelbySubType="7" nFilterType="{classes}" nFillingMethod="1" strFilterPlus="" nRecogType="1" nRecogImgeType="0">
{pad}            <vecCharRatio>
{ratio_lines}
{pad}            </vecCharRatio>
{pad}          </CQuelbyInfo>
{pad}        </vecQuelby>
{pad}      </CRecogInfo>
{pad}      <vecRecogUnit>
{pad}        <CRecogUnit nIndex="{index}" bLocate="0" bRecog="0">
{pad}          <vecCInsertChar/>
{pad}        </CRecogUnit>
{pad}      </vecRecogUnit>
{pad}      <vecLineKeyWord/>
{pad}      <vecCLocateAnchor/>
{pad}    </CLine>
{pad}  </vecLine>
{pad}</CRegion>'''


def char_locate(minc, maxc, cut):
    """The character cutting of a field's line: by default boxes of any width (5 to 10000), 150 to 1500 high,
    gaps to 1500, wide boxes split, boxes widened towards the mean width; the methods are components then
    projection for lines of one or two characters, projection then components for longer ones. A field's entry of
    CHAR_CUTS overrides these (minw, maxw, methods, minratio, maxratio, splitratio, bwidth, ratios)."""
    return locate_info(14, minc, maxc, cut.get('minw', 5), cut.get('maxw', 10000), 150, 1500, 1500, 1,
                       cut.get('methods', (1, 2) if maxc <= 2 else (2, 1)), minratio=cut.get('minratio', 0),
                       maxratio=cut.get('maxratio', 300), bwidth=cut.get('bwidth', 1),
                       splitratio=cut.get('splitratio', 2000))


# How far (ten-thousandths of the card's height) a line of one or two ideographs grows above and below what was
# found: the projection may stop at the gap inside a character of two stacked parts (the 田 over the 力 of 男).
SHORT_LINE_GROWTH = 250

# The min space (ten-thousandths of the card's width) of the line search of one or two ideographs: 19 pixels, so
# runs of rows up to 6 apart are joined.
SHORT_LINE_MIN_SPACE = 150

# Largest dot of the validity line's dates in the work image, in pixels.
VALIDITY_DOT = 6

# Field places on the card (pixels) with their character counts, output names and recognition types. The frame
# is read as photographed: a shot moves a field by up to about 46 pixels across and 37 up or down (shift, scale
# and a turn of 2 degrees about the centre), so each place reaches halfway from the text's drawn place towards its
# label on the left and the line above, and stops short of the card's right edge, whose dark surround would be cut
# into characters.
FRONT = [
    ((175, 40, 1000, 170), 2, 4, 256, '姓名', 'Name', 0),
    ((175, 163, 420, 268), 1, 1, 257, '性别', 'Sex', 1),
    ((549, 163, 900, 268), 1, 2, 257, '民族', 'Nationality', 20),
    ((175, 272, 1000, 378), 8, 11, 257, '出生', 'Date of birth', 20, r'\D{4}年\D{1,2}月\D{1,2}日'),
    ((175, 382, 1228, 490), 6, 40, 257, '住址', 'Address', 6),
    ((325, 645, 1100, 760), 18, 18, 3, '公民身份号码', 'ID number', 7, r'\D{17}[\DX]'),
]
BACK = [
    ((413, 520, 1260, 628), 3, 20, 257, '签发机关', 'Issuing authority', 16),
    ((413, 645, 1100, 760), 16, 18, 1, '有效期限', 'Validity', 20, r'\D{16}', VALIDITY_DOT),
]
CHINESE_RATIOS = [(1, 100), (2, 55)]

# Character cutting of single fields (see char_locate), by output name.
# - Lines of many ideographs are cut by their components first: the column projection loses the thin strokes of
#   sparse characters (人, 中, the halves of 北) and of digits, whose columns fall under half the mean count. The
#   pieces of one character are then joined by overlap and, side by side (亻 and 可 of 何), by the reading
#   confidence of the joined box.
# - Address and authority boxes keep their own width (bWidth 0): widened to the mean width, the narrow digits of
#   a house number take in their neighbours' ink and read as ideographs. An address box more than 1.12 times as
#   wide as high is split (two digits that touch, as 44 often does; an ideograph is at most about as wide as
#   high), and the pieces of an ideograph split so are joined again by their reading confidence.
# - The name holds no digits (filter 256, the ideograph ratio only), so that a 亻 or a 卩 is not read as a "1" too
#   confident to be joined; its boxes and joined pieces are at most 61 pixels wide (a character is about 50), so
#   that two characters are never read as one; its line is the projection of the filled component boxes, which
#   keeps characters of stacked parts (吉, 晶, 学) whole where the line of components fits only their upper parts.
# - The number's boxes are at most 36 pixels wide (a digit is about 27): two touching digits are split.
CHAR_CUTS = {
    '姓名': {'maxw': 480, 'methods': (1, 2), 'ratios': [(1, 100)], 'line_methods': (3, 4), 'line_minspace': 150},
    '住址': {'bwidth': 0, 'methods': (1, 2), 'splitratio': 112},
    '公民身份号码': {'maxw': 280},
    '签发机关': {'bwidth': 0, 'methods': (1, 2)},
}
DIGIT_RATIOS = [(2, 55), (3, 60), (10, 30)]


def template(main_id, name, eng, fields, derived=()):
    regions = []
    for i, f in enumerate(fields):
        line = template_outputs.LINES.get(f[4], {})
        place = (f[0], line.get('minc', f[1]), f[2], line.get('classes', f[3]))
        order = line.get('order', f[7] if len(f) > 7 else '')
        cut = dict(CHAR_CUTS.get(f[4]) or {}, **line.get('cut', {})) or None
        xml = region(i, place, order, f[8] if len(f) > 8 else 0, cut)
        regions.append(xml.replace('<vecCInsertChar/>', template_outputs.insert_chars(f[4])))
    regions = '\n'.join(regions)
    outputs = [template_outputs.output(i, f[4], f[5], main=i == 0) for i, f in enumerate(fields)]
    rules = []
    for k, (cell, cell_eng, first, last) in enumerate(derived):
        index = len(fields) + k
        outputs.append(template_outputs.output(index, cell, cell_eng))
        rules.append(template_outputs.derive(index, 1, first, last))
    outputs = '\n'.join(outputs)
    derive = '<vecDeriveUnit>\n%s\n    </vecDeriveUnit>' % '\n'.join(rules) if rules else '<vecDeriveUnit/>'
    return f'''<?xml version="1.0" encoding="UTF-8"?>
<IDCARD>
  <CIDCardTemplate nMainDocumentID="{main_id}" chDocumentName="{name}" engDocumentName="{eng}" bVariableName="0" imageSizeType="2">
{AUTO}
    <vecProcessImage/>
    <vecRegion>
{regions}
    </vecRegion>
    {derive}
    <vecAnchor>
      <CAnchor nIndex="0" anchorType="0" nMinPos="-1" nMaxPos="-1" anchorPos="0" bEnable="0" bInherited="0"/>
      <CAnchor nIndex="1" anchorType="0" nMinPos="-1" nMaxPos="-1" anchorPos="0" bEnable="0" bInherited="0"/>
    </vecAnchor>
    <vecOutPutResult>
{outputs}
    </vecOutPutResult>
    {template_outputs.merge_units(main_id)}
    <vecSubTemplate/>
  </CIDCardTemplate>
</IDCARD>
'''


if __name__ == '__main__':
    out = sys.argv[1] if len(sys.argv) > 1 else 'data/engine'
    with open(out + '/2.xml', 'w', encoding='utf-8') as f:
        f.write(template(2, '居民身份证', 'Resident identity card', FRONT))
    with open(out + '/3.xml', 'w', encoding='utf-8') as f:
        f.write(template(3, '居民身份证背面', 'Resident identity card back', BACK,
                         template_outputs.BACK_DERIVED))
