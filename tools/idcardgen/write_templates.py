#!/usr/bin/env python3
"""Writes the identity-card templates 2.xml (front) and 3.xml (back) of data/engine. The fields are found from the
card itself: the printed labels are read as key words whose anchors place each field right of its label and along
its row; the places that IdCardGen.cpp draws at on its 1280 x 808 card serve where a label is not read. Run by hand
when the layout changes:
    tools/idcardgen/write_templates.py data/engine
"""
import sys

import template_outputs

W, H = 1280, 808

# Auto-processing of camera frames: mode 1 finds the card's corners and rectifies it to the card's size, mode 2
# confirms its side lines and crops the confirmed region, turned upright. Mode 3 is for a still photo of the card in
# a scene: the image-analysis service finds the card's four corners itself and rectifies it to the card's size.
def camera_auto(width=W, height=H, crop=4, upright=1):
    """The camera modes 1 and 2 for a document of width x height, cropped by auto-crop type crop; upright 1 lets
    the corner finder turn the document the right way up."""
    return f'''    <vecAutoProcess>
      <vecProcessMode nMode="1">
        <CAutoProcess processType="24">
          <PerspectiveTransform nWidth="{width}" nHeight="{height}" nType="0" bIs180Rotate="{upright}" bIsValid="0"/>
        </CAutoProcess>
      </vecProcessMode>
      <vecProcessMode nMode="2">
        <CAutoProcess processType="23">
          <CIDCardAutoProcessEx2 nCropType="{crop}" bSameSize="1" nFilledType="0" nMinAngle="0.017" nMaxAngle="0.3" bIs180Rotate="{upright}" bIsValid="0" bTilt="0"/>
        </CAutoProcess>
      </vecProcessMode>
    </vecAutoProcess>'''


AUTO = camera_auto()


# The four-corner finder's document type for a template's still-photo mode: cards of the identity card's size and
# layout are found as its front (2) or back (3), the licences' second pages as their licences; the other types by
# their own crop routes.
STILL_FINDER = {31: 2, 31002: 3, 2021: 2, 2022: 2, 1031: 2, 2011: 2, 28: 5, 30: 6}


def auto_process(main_id, auto=None, width=W, height=H):
    """An auto-processing block (AUTO by default) with the still-photo mode 3 of the document of main_id: its four
    corners found in the scene and the document rectified to width x height."""
    finder = STILL_FINDER.get(main_id, main_id)
    still = (f'      <vecProcessMode nMode="3">\n'
             f'        <CAutoProcess processType="25">\n'
             f'          <PerspectiveTransformEx nWidth="{width}" nHeight="{height}" nType="{finder}"/>\n'
             f'        </CAutoProcess>\n'
             f'      </vecProcessMode>\n')
    return (AUTO if auto is None else auto).replace('    </vecAutoProcess>', still + '    </vecAutoProcess>')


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


def region(index, field, order, point=0, cut=None, place=None):
    """field: (left, top, right, bottom) in card pixels, min and max characters, class mask of the general
    engine (256 ideographs, 1 digits, 2 capitals, 8 punctuation). With a point size, boxes no larger than it are
    dropped before recognition (the dots between a date's parts); ideograph lines drop specks of 4 pixels.
    place: how the field's sides follow its label (see PLACES); without it, or where a label was not found, each
    side is the field's place on the card, measured from the card's edges (anchor 0)."""
    (l, t, r, b), minc, maxc, classes = field
    ignore_point = 1 if classes >= 256 or point else 0
    point = point or 4
    L, T, R, B = sx(l), sy(t), sx(r), sy(b)
    pad = ' ' * 6
    place = place or {}
    # Every field's line is sought by its components first (method 4), then by projection (method 1); lines of one
    # or two ideographs may be narrow and short, and are sought (and their characters cut) by projection first, as
    # components split a character of stacked parts. That projection is of the filled component boxes (method 3),
    # whose runs of rows closer than a third of the min space are one line: the 田 and the 力 of 男 are two runs.
    # The region's one line is required and counted from the top, so that a line the projection finds is placed on
    # it. A field's entry of CHAR_CUTS may choose other line methods, min height and min space, and the
    # dictionaries that read it ('sub_types', with the field's class mask).
    cut = cut or {}
    line_info = (locate_info(10, 1, 1, 1, 10000, 150, 2000, 10000, 0, (3, 4), SHORT_LINE_MIN_SPACE) if maxc <= 2 else
                 locate_info(10, 1, cut.get('line_maxn', 1), 150, 10000, cut.get('line_minh', 250), 1500, 10000, 0,
                             cut.get('line_methods', (4, 1)), cut.get('line_minspace', 0)))
    rect = '<RECT Left="%d" Top="%d" Right="%d" Bottom="%d"/>' % (L, T, R, B)
    core_rect = rect_xml(place.get('core', (l, t, r, b)))
    sides = side_anchors(place, (L, R, T, B), pad + '      ')
    grow = SHORT_LINE_GROWTH if maxc <= 2 else 0
    ratios = cut.get('ratios', CHINESE_RATIOS if classes >= 256 else DIGIT_RATIOS)
    ratio_lines = '\n'.join(pad + '              <CCharRatio charType="%d" nWHRatio="%d" strChars=""/>' % c
                            for c in ratios)
    engines = '\n'.join(
        f'''{pad}          <CQuelbyInfo quelbyMainType="1" nQuelbySubType="{sub}" nFilterType="{classes}" nFillingMethod="1" strFilterPlus="" nRecogType="1" nRecogImgeType="0">
{pad}            <vecCharRatio>
{ratio_lines}
{pad}            </vecCharRatio>
{pad}          </CQuelbyInfo>''' for sub in cut.get('sub_types', (7,)))
    xml = f'''{pad}<CRegion nIndex="{index}" nRegionType="1" nProcessOrder="{index + 11}">
{pad}  {ind(GREY, 8)}
{pad}  {ind(LIGHT, 8)}
{pad}  <CLocateRegion bAccurateLocate="0">
{pad}    {ind(LIGHT, 10)}
{pad}    {ind(GREY, 10)}
{pad}    {core_rect}
{pad}    <vecAnchorLocateInfo>
{sides}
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
{engines}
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
    # A field of several lines (cut 'lines') repeats its line; the lines after the first are optional, and each
    # reads into the field's recognition unit. A wrapped line may hold the last character or two alone, so the
    # lines after the first take one character at least.
    extra = cut.get('lines', 1)
    if extra > 1:
        start = xml.index(pad + '    <CLine nIndex="0"')
        end = xml.index(pad + '  </vecLine>')
        line = xml[start:end].replace('<CLocateInfo nNumType="0" nMinElementNum="%d"' % minc,
                                      '<CLocateInfo nNumType="0" nMinElementNum="1"')
        more = ''.join(line.replace('<CLine nIndex="0" bExist="1"', '<CLine nIndex="%d" bExist="0"' % n)
                       for n in range(1, extra))
        xml = xml[:end] + more + xml[end:]
    return xml


def char_locate(minc, maxc, cut):
    """The character cutting of a field's line: by default boxes of any width (5 to 10000), 150 to 1500 high,
    gaps to 1500, wide boxes split, boxes widened towards the mean width; the methods are components then
    projection for lines of one or two characters, projection then components for longer ones. A field's entry of
    CHAR_CUTS overrides these (minw, maxw, methods, minratio, maxratio, splitratio, bwidth, ratios)."""
    return locate_info(14, minc, maxc, cut.get('minw', 5), cut.get('maxw', 10000), 150, 1500, 1500, 1,
                       cut.get('methods', (1, 2) if maxc <= 2 else (2, 1)), minratio=cut.get('minratio', 0),
                       maxratio=cut.get('maxratio', 300), bwidth=cut.get('bwidth', 1),
                       splitratio=cut.get('splitratio', 2000))


def side_anchors(place, fixed, pad):
    """The anchor entries of a region's four sides, in the order left, right, top, bottom. A side that follows a
    label takes that label's anchors plus a distance (pixels) first, in the order given (the label's key words,
    then the line it was found on); every side then has its fixed place from the card's edges (anchor 0), which
    serves when the label was not found. On the rectified card a side from a label counts only when it lies
    outside the region's core, and the region always holds its core."""
    out = []
    for k, (side, kind) in enumerate((('left', 1), ('right', 2), ('top', 3), ('bottom', 4))):
        entries = place.get(side, [])
        for anchor, dis in [entries] if isinstance(entries, tuple) else entries:
            out.append('<CAnchorLocateInfo nAnchorIndex="%d" nDisToAnchor="%d" anchorType="%d"/>'
                       % (anchor, sx(dis) if kind <= 2 else sy(dis), kind))
        out.append('<CAnchorLocateInfo nAnchorIndex="0" nDisToAnchor="%d" anchorType="%d"/>' % (fixed[k], kind))
    return '\n'.join(pad + e for e in out)


def rect_xml(box):
    """A RECT element of a box in card pixels; a point (x, y) is the box of two pixels from it."""
    if len(box) == 2:
        box = (box[0], box[1], box[0] + 2, box[1] + 2)
    return '<RECT Left="%d" Top="%d" Right="%d" Bottom="%d"/>' % (sx(box[0]), sy(box[1]), sx(box[2]), sy(box[3]))


def locate_anchors_xml(refs, pad):
    """CLocateAnchor entries: (anchor, anchor type, distance in pixels)."""
    return '\n'.join(pad + '<CLocateAnchor nDisToAnchor="%d" nAnchorIndex="%d" anchorType="%d"/>'
                     % (sx(dis) if kind in (1, 2, 6) else sy(dis), anchor, kind) for anchor, kind, dis in refs)


def label_line(n, box, key_words, pad, line_refs=(), sub_type=7):
    """One label line of a label region: read as ideographs by the dictionary of sub_type, with its key words and
    the anchors they place, and the anchors the line itself places from where it was found (line_refs)."""
    kws = []
    for content, refs in key_words:
        anchors = locate_anchors_xml(refs, pad + '          ')
        # A text key word has no size bounds; nWidth and nHeight are written so that none is carried over.
        kws.append(pad + '      <CKeyWord nConfirmType="1" content="%s" nMinWidth="0" nMaxWidth="0" nMinHeight="0" '
                   'nMaxHeight="0" nWidth="1" nHeight="1">\n' % content + pad + '        <vecCLocateAnchor>\n' + anchors + '\n' + pad +
                   '        </vecCLocateAnchor>\n' + pad + '      </CKeyWord>')
    line_anchors = (pad + '    <vecCLocateAnchor>\n' + locate_anchors_xml(line_refs, pad + '      ') + '\n' + pad +
                    '    </vecCLocateAnchor>' if line_refs else pad + '    <vecCLocateAnchor/>')
    return f'''{pad}  <CLine nIndex="{n}" bExist="0" bNeedRecog="1" bStartOffset="1" bEndOffset="0" nCheckKeyWord="0">
{pad}    {rect_xml(box)}
{pad}    <CReconvertInfo nPosX="0" nPosY="0" nCharWidth="0" nCharHeight="0" nWHRatio="100" strContent="" nThreshold="0"/>
{pad}    <CRecogInfo bMatchRegExp="0" charOrder="" bConfirmParams="0" bIgnorePoint="1" bDetectLine="0" nMaxPointWidth="4" nMaxPointHeight="4" nWordFreqType="0">
{pad}      {ind(LIGHT, len(pad) + 6)}
{locate_info(len(pad) + 6, 1, 16, 5, 10000, 100, 1000, 1500, 1, (1, 2))}
{pad}      <vecQuelby>
{pad}        <CQuelbyInfo quelbyMainType="1" nQuelbySubType="{sub_type}" nFilterType="256" nFillingMethod="1" strFilterPlus="" nRecogType="1" nRecogImgeType="0">
{pad}          <vecCharRatio>
{pad}            <CCharRatio charType="1" nWHRatio="100" strChars=""/>
{pad}          </vecCharRatio>
{pad}        </CQuelbyInfo>
{pad}      </vecQuelby>
{pad}    </CRecogInfo>
{pad}    <vecRecogUnit/>
{pad}    <vecLineKeyWord>
{chr(10).join(kws)}
{pad}    </vecLineKeyWord>
{line_anchors}
{pad}  </CLine>'''


def label_region(index, order, box, lines, place=None, line_refs=None, sub_type=7):
    """A region that only reads printed labels: box (card pixels) is searched for lines by their components, each
    line is read as ideographs and its key words (label texts) place anchors from where they were read. A region
    of several labels is of type 2, so that a line found in another label's place still places that label's
    anchors; of the key words found on a line the last places them. A region of one label may also place anchors
    from its line as found (line_refs: (anchor, anchor type, distance in pixels)); it is of type 1, where the line's
    anchors are placed first and the first key word found places the key words' anchors, so its key words stand in
    the reverse order. lines: one list of key words per label (see label_key_words). place: sides that follow
    other labels, as a field's (see PLACES). sub_type: the dictionary that reads the labels."""
    l, t, r, b = box
    pad = ' ' * 6
    place = place or {}
    kind = 1 if line_refs else 2
    if line_refs:
        lines = [list(reversed(kw)) for kw in lines]
    sides = side_anchors(place, (sx(l), sx(r), sy(t), sy(b)), pad + '      ')
    line_info = locate_info(10, 1, len(lines), 150, 10000, 150, 800, 10000, 0, (4, 1))
    lines_xml = '\n'.join(label_line(n, box, kw, pad + '  ', line_refs or (), sub_type) for n, kw in enumerate(lines))
    return f'''{pad}<CRegion nIndex="{index}" nRegionType="{kind}" nProcessOrder="{order}">
{pad}  {ind(GREY, 8)}
{pad}  {ind(LIGHT, 8)}
{pad}  <CLocateRegion bAccurateLocate="0">
{pad}    {ind(LIGHT, 10)}
{pad}    {ind(GREY, 10)}
{pad}    {rect_xml(place.get('core', box))}
{pad}    <vecAnchorLocateInfo>
{sides}
{pad}    </vecAnchorLocateInfo>
{pad}    <vecCLocateAnchor/>
{pad}  </CLocateRegion>
{pad}  <CLocateLine>
{pad}    <RECT Left="0" Top="0" Right="100" Bottom="100"/>
{pad}    <RECT Left="0" Top="0" Right="100" Bottom="100"/>
{line_info}
{pad}    <positionPlus nLeftPlus="0" nRightPlus="0" nTopPlus="0" nBottomPlus="0"/>
{pad}  </CLocateLine>
{pad}  <vecLine>
{lines_xml}
{pad}  </vecLine>
{pad}</CRegion>'''


def label_key_words(text, right, top, bottom, advance, left=None):
    """Key words of one label: the whole text last, so that it places the anchors when it is read whole; before it
    every pair of neighbouring characters (each character alone for a label of two), whose edges stand a known
    number of characters (advance pixels each) from the label's ends, so that a label read with a character wrong
    still places its anchors. right, top, bottom and left (when given) are the anchors of the label's right and
    left edges and of the top and the bottom of its characters."""
    def refs(before, after):
        r = [(right, 2, after * advance), (top, 3, 0), (bottom, 4, 0)]
        return r + [(left, 1, -before * advance)] if left is not None else r
    n = len(text)
    size = 1 if n == 2 else 2
    parts = [(text[k:k + size], k, n - k - size) for k in range(n - size + 1)]
    return [(p, refs(before, after)) for p, before, after in parts] + [(text, refs(0, 0))]


def anchors_xml(anchors):
    """The anchor list: 0 the card's origin (enabled when the image is the rectified card), then one anchor per
    entry of `anchors`, numbered from 1: (anchor type, lowest and highest position in card pixels)."""
    out = ['      <CAnchor nIndex="0" anchorType="0" nMinPos="-1" nMaxPos="-1" anchorPos="0" bEnable="0" '
           'bInherited="0"/>']
    for n, (kind, lo, hi) in enumerate(anchors, start=1):
        conv = sx if kind in (1, 2, 6) else sy
        out.append('      <CAnchor nIndex="%d" anchorType="%d" nMinPos="%d" nMaxPos="%d" anchorPos="0" bEnable="0" '
                   'bInherited="0"/>' % (n, kind, conv(lo), conv(hi)))
    return '<vecAnchor>\n%s\n    </vecAnchor>' % '\n'.join(out)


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
# into characters. The portrait fills the right third of the front from about 54 mm (807 pixels): the name, the
# ethnic group, the birth date and the address stop before it, since the portrait's large dark parts (the neck and
# the shoulders beside the address's lines) would join their lines or be read as characters; the address wraps
# before the portrait, in lines of up to eleven characters. On the back the validity reaches as far right as the number does on the front: a period in a broad face ends near the
# card's edge. The number is printed well apart from its label (about 7 mm on the design): its place starts 40
# pixels right of the label, or at 355 where the label is not read, so that the label's last character 码, read in
# part or set wide, is not cut into the number's first digit.
FRONT = [
    ((175, 40, 820, 170), 2, 4, 256, '姓名', 'Name', 0),
    ((175, 163, 420, 268), 1, 1, 257, '性别', 'Sex', 1),
    ((549, 163, 810, 268), 1, 2, 257, '民族', 'Nationality', 20),
    ((175, 272, 820, 378), 8, 11, 257, '出生', 'Date of birth', 20, r'\D{4}年\D{1,2}月\D{1,2}日'),
    ((175, 382, 815, 620), 6, 40, 257, '住址', 'Address', 6),
    ((355, 645, 1240, 760), 18, 18, 3, '公民身份号码', 'ID number', 7, r'\D{17}[\DX]'),
]
BACK = [
    ((413, 520, 1260, 628), 3, 20, 257, '签发机关', 'Issuing authority', 16),
    ((413, 645, 1240, 760), 16, 18, 1, '有效期限', 'Validity', 20, r'\D{16}', VALIDITY_DOT),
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
# - The address wraps onto up to three lines: its region reaches three lines below its label and holds three lines,
#   the two after the first optional, each read into the address.
# - The number's boxes are at most 36 pixels wide (a digit is about 27): two touching digits are split.
CHAR_CUTS = {
    '姓名': {'maxw': 480, 'methods': (1, 2), 'ratios': [(1, 100)], 'line_methods': (3, 4), 'line_minspace': 150},
    '住址': {'bwidth': 0, 'methods': (1, 2), 'splitratio': 112, 'line_maxn': 3, 'lines': 3},
    '公民身份号码': {'maxw': 280},
    '签发机关': {'bwidth': 0, 'methods': (1, 2)},
}
DIGIT_RATIOS = [(2, 55), (3, 60), (10, 30)]

# The identity card's fields and labels are read by the card's own dictionary (sub type 18: the number's digits and
# X, and the ideographs of names, addresses and authorities, trained on the Hei, Ming, Kai and FangSong faces cards
# are printed in), not by the general one, which knows the Micro Hei print alone; that dictionary reads every class
# whatever the filter, so each line's expression and the checks keep a field to what it holds. A name's boxes and
# joined pieces reach 72 pixels: a large name in a broad face is up to about 62 pixels wide, and two characters
# side by side are over 90. Addresses and authorities are read by the general dictionary too, each character by
# the one that reads it more surely: the card's dictionary leaves out the rarer characters of place names (亳, 綦).
CARD_SUB_TYPE = 18
CARD_CUTS = {name: dict(CHAR_CUTS.get(name, {}), sub_types=(CARD_SUB_TYPE,))
             for name in ('姓名', '性别', '民族', '出生', '住址', '公民身份号码', '签发机关', '有效期限')}
CARD_CUTS['姓名']['maxw'] = 560
for name in ('住址', '签发机关'):
    CARD_CUTS[name]['sub_types'] = (CARD_SUB_TYPE, 7)
# The address's lines are found from components of 12 pixels' height up (20 by default): a wrapped line may hold a
# single 号, whose upper part is smaller than that, and a line needs two overlapping components to be found.
CARD_CUTS['住址']['line_minh'] = 150
# A validity box more than 1.12 times as wide as high is split: two digits that touch ("00", "20") are wider than
# that, the 长 and 期 of a long-term card are not.
CARD_CUTS['有效期限']['splitratio'] = 112

# Where the fields are found from the card itself. The labels are read first, in regions of their own that hold no
# values: the front's column of 姓名, 性别, 出生 and 住址 at the card's left, 民族 in the row of 性别, and 公民身份号码
# at the left of the bottom row; the back's column of 签发机关 and 有效期限. Each label found places anchors at its
# right edge and at the top and the bottom of its characters (民族 its left edge too), and a field's region then
# starts right of its label and spans its label's row, reaching above and below by what a value's larger characters
# and a value printed two millimetres off its label need (a turned photograph adds some along a long line); on
# the front no further above, where the row above would be cut into a line of its own. The labels of a column end
# at one right edge, so a field whose own label is not read starts right of another label of its column, the
# nearest first; its top follows the bottom of the label above (the address's the birth date's, the validity's the
# authority's) and its bottom the top of the label below, each kept clear of that row's characters. Where no label
# places a side, it stays at its place on the card (FRONT, BACK), which on a card rectified a little large takes in
# the label's last character or a line of the row above. On the rectified card a region always holds its
# core, and a side from a label counts only where it lies outside it: the core is a point that every region a label
# places holds, with the label anywhere within 55 pixels (a print two millimetres off in a photograph shifted and
# scaled) of its place by the design. The front column's core is at x 245, within the first character of a value
# printed from about 225 to 255, so that a label set wide on a card rectified a little large still places it.
LABEL_ADVANCE = 35  # pixels from one label character to the next
# The front's labels of two characters are set wide apart, a character's width or more between them: 55 pixels from
# one to the next, so that a label of which one character was read places the value's side no further left than
# the label's other character.
PAIR_ADVANCE = 55

# Anchors after the card's origin, numbered from 1: (anchor type, lowest and highest position in card pixels).
FRONT_ANCHORS = [
    (2, 40, 240), (3, 0, 190), (4, 20, 220),        # 1-3 姓名: right, top, bottom
    (2, 40, 240), (3, 110, 300), (4, 130, 320),     # 4-6 性别
    (1, 350, 560), (2, 420, 630), (3, 110, 300), (4, 130, 320),  # 7-10 民族: left, right, top, bottom
    (2, 40, 240), (3, 220, 410), (4, 240, 430),     # 11-13 出生
    (2, 40, 240), (3, 330, 520), (4, 350, 540),     # 14-16 住址
    (2, 190, 400), (3, 590, 780), (4, 610, 800),    # 17-19 公民身份号码
    (1, 350, 560),                                  # 20 the line of 民族: left
    (2, 190, 400), (3, 590, 780), (4, 610, 800),    # 21-23 the line of 公民身份号码: right, top, bottom
]
BACK_ANCHORS = [
    (2, 250, 520), (3, 460, 660), (4, 480, 690),    # 1-3 签发机关
    (2, 250, 520), (3, 590, 780), (4, 610, 800),    # 4-6 有效期限
]

# Label regions: (region index, process order, box in card pixels, labels with their anchors, place).
FRONT_LABELS = [
    (10, 1, (15, 30, 200, 580), [label_key_words('姓名', 1, 2, 3, PAIR_ADVANCE),
                                 label_key_words('性别', 4, 5, 6, PAIR_ADVANCE),
                                 label_key_words('出生', 11, 12, 13, PAIR_ADVANCE),
                                 label_key_words('住址', 14, 15, 16, PAIR_ADVANCE)], None),
    (11, 2, (330, 150, 580, 262), [label_key_words('民族', 8, 9, 10, PAIR_ADVANCE, left=7)],
     {'top': (5, -50), 'bottom': (6, 50), 'core': (450, 210)}, [(20, 1, 0)]),
    (12, 3, (15, 590, 370, 795), [label_key_words('公民身份号码', 17, 18, 19, LABEL_ADVANCE)], None,
     [(21, 2, 0), (22, 3, 0), (23, 4, 0)]),
]
BACK_LABELS = [
    (10, 1, (150, 450, 445, 800), [label_key_words('签发机关', 1, 2, 3, LABEL_ADVANCE),
                                   label_key_words('有效期限', 4, 5, 6, LABEL_ADVANCE)], None),
]

# How each field's sides follow its label: side: (anchor, distance in pixels) or a list of them tried in order,
# and the field's core.
PLACES = {
    '姓名': {'left': [(1, 14), (4, 14), (11, 14), (14, 14)], 'top': (2, -45), 'bottom': [(3, 55), (5, -15)],
           'core': (245, 104)},
    '性别': {'left': [(4, 14), (1, 14), (11, 14), (14, 14)], 'right': [(7, -14), (20, -14)],
           'top': [(5, -40), (3, 20)], 'bottom': [(6, 50), (12, -15)], 'core': (245, 220)},
    '民族': {'left': (8, 14), 'top': [(9, -40), (5, -40)], 'bottom': [(10, 50), (6, 50)], 'core': (595, 220)},
    '出生': {'left': [(11, 14), (4, 14), (14, 14), (1, 14)], 'top': [(12, -40), (6, 20)],
           'bottom': [(13, 50), (15, -15)], 'core': (245, 330)},
    '住址': {'left': [(14, 14), (11, 14), (4, 14), (1, 14)], 'top': [(15, -40), (13, 20)], 'bottom': (16, 190),
           'core': (245, 440)},
    '公民身份号码': {'left': [(17, 40), (21, 40)], 'top': [(18, -45), (22, -45)], 'bottom': [(19, 50), (23, 50)],
               'core': (380, 699)},
    '签发机关': {'left': [(1, 14), (4, 14)], 'top': (2, -50), 'bottom': [(3, 50), (5, -15)], 'core': (462, 582)},
    '有效期限': {'left': [(4, 14), (1, 14)], 'top': [(5, -50), (3, 20)], 'bottom': (6, 50), 'core': (462, 702)},
}
LABELS = {2: (FRONT_LABELS, FRONT_ANCHORS), 3: (BACK_LABELS, BACK_ANCHORS)}


def template(main_id, name, eng, fields, derived=(), cuts=None, label_sub_type=7):
    """A template of main_id: its label regions (read by the dictionary of label_sub_type), one region per field
    with the character cutting of cuts (CHAR_CUTS when not given), the derived fields, outputs and merge rules."""
    labels, anchors = LABELS[main_id]
    cuts = CHAR_CUTS if cuts is None else cuts
    regions = [label_region(*lr, sub_type=label_sub_type) for lr in labels]
    for i, f in enumerate(fields):
        line = template_outputs.LINES.get(f[4], {})
        place = (f[0], line.get('minc', f[1]), f[2], line.get('classes', f[3]))
        order = line.get('order', f[7] if len(f) > 7 else '')
        cut = dict(cuts.get(f[4]) or {}, **line.get('cut', {})) or None
        xml = region(i, place, order, f[8] if len(f) > 8 else 0, cut, PLACES.get(f[4]))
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
{auto_process(main_id)}
    <vecProcessImage/>
    <vecRegion>
{regions}
    </vecRegion>
    {derive}
    {anchors_xml(anchors)}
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
        f.write(template(2, '居民身份证', 'Resident identity card', FRONT, cuts=CARD_CUTS,
                         label_sub_type=CARD_SUB_TYPE))
    with open(out + '/3.xml', 'w', encoding='utf-8') as f:
        f.write(template(3, '居民身份证背面', 'Resident identity card back', BACK, template_outputs.BACK_DERIVED,
                         cuts=CARD_CUTS, label_sub_type=CARD_SUB_TYPE))
