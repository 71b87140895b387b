#!/usr/bin/env python3
"""Writes the motor-vehicle document templates of data/engine: 5.xml (driving licence), 28.xml (its second page),
6.xml (vehicle licence) and 30.xml (its second page). The pages are 88 x 60 mm, drawn at 1280 x 873 pixels. As on
the identity card, the printed labels are read first as key words whose anchors place each field right of its
label and along its row; the places of the published design serve where a label is not read. Run by hand when the
layout changes:
    tools/idcardgen/write_licence_templates.py data/engine
"""
import sys
from xml.sax.saxutils import quoteattr

import template_outputs as outs
import write_templates as wt

W, H = 1280, 873
wt.W, wt.H = W, H  # the shared writers scale card pixels by these

AUTO = wt.camera_auto(W, H)

# Recognition types of the vehicle documents' fields.
NAME = 0
SEX = 1
ADDRESS = 6
ID_NUMBER = 7
BRAND_MODEL = 14
PLATE = 15
VIN = 18
ENGINE_NUMBER = 19
TEXT = 20
DATE_DIGITS = 21
LICENCE_NAME = 23
LICENCE_CLASS = 27

# Merge operations used here besides those of template_outputs.
MATCH_REPLACE = 6
DRIVING_DATE = 25
VEHICLE_DATE = 26
EXCHANGE_VIN = 27
DRIVING_VALIDITY = 33
VEHICLE_TYPE = 40
INSERT_AT = 21
KEEP_CHARS = 39

ADVANCE = 35  # pixels from one label character to the next

DATE = r'\D{8}'
# The uses a vehicle licence prints.
USES = '非营运$营运$出租客运$公路客运$旅游客运$货运$租赁$警用$消防$救护$工程救险$营转非$出租转非$教练$幼儿校车$小学生校车$危化品运输'


def label(text, right, top, bottom, left=None):
    return wt.label_key_words(text, right, top, bottom, ADVANCE, left)


def rows(*labels):
    """Anchors of labels (right, top, bottom, and left when asked): (x of the left edge, y of the ink top, number of
    characters, with left) -> anchor entries, each position free within 100 pixels of the design's."""
    out = []
    for x, y, n, left in labels:
        if left:
            out.append((1, x - 100, x + 100))
        r = x + n * ADVANCE
        out += [(2, r - 100, r + 100), (3, y - 100, y + 100), (4, y + 34 - 100, y + 34 + 100)]
    return out


class Doc:
    """One template: its labels and anchors, its fields and their places, its derived fields and its rules."""

    def __init__(self, main_id, name, eng, sub=None):
        self.main_id, self.name, self.eng, self.sub = main_id, name, eng, sub
        self.anchors = []
        self.label_regions = []
        self.fields = []
        self.derived = []
        self.rules = []
        self.engine = None

    def anchor_labels(self, *labels):
        """Adds the anchors of labels (x, y, characters, with left); returns the first anchor number of each."""
        first = []
        for lab in labels:
            first.append(len(self.anchors) + 1)
            self.anchors += rows(lab)
        return first

    def field(self, name, eng, box, minc, maxc, classes, recog, order='', place=None, cut=None, point=0,
              engine=None):
        """A field read by the engine (sub type, filter) when given, else by the general engine with the class
        mask `classes`."""
        self.fields.append(dict(name=name, eng=eng, box=box, minc=minc, maxc=maxc, classes=classes, recog=recog,
                                order=order, place=place, cut=cut, point=point, engine=engine or self.engine))

    def xml(self):
        regions = [wt.label_region(*lr) for lr in self.label_regions]
        for i, f in enumerate(self.fields):
            xml = wt.region(i, (f['box'], f['minc'], f['maxc'], f['classes']), f['order'], f['point'], f['cut'],
                            f['place'])
            if f['engine']:
                general = 'nQuelbySubType="7" nFilterType="%d"' % f['classes']
                sub, mask = f['engine'](f['classes']) if callable(f['engine']) else f['engine']
                xml = xml.replace(general, 'nQuelbySubType="%d" nFilterType="%d"' % (sub, mask), 1)
            regions.append(xml)
        outputs = [output(i, f['name'], f['eng'], f['recog'], i == 0) for i, f in enumerate(self.fields)]
        derive = []
        for k, (cell, cell_eng, recog, first, last, src) in enumerate(self.derived):
            index = len(self.fields) + k
            outputs.append(output(index, cell, cell_eng, recog))
            derive.append(outs.derive(index, src, first, last))
        derive_xml = '<vecDeriveUnit>\n%s\n    </vecDeriveUnit>' % '\n'.join(derive) if derive else '<vecDeriveUnit/>'
        outs.RULES[self.main_id] = self.rules
        subs = '<vecSubTemplate/>'
        if self.sub:
            subs = ('<vecSubTemplate>\n      <CSubTemplate nSubID="%d" chDocumentName="%s" engDocumentName="%s" '
                    'bVariableName="0"/>\n    </vecSubTemplate>' % (self.sub, self.name, self.eng))
        regions = '\n'.join(regions)
        outputs = '\n'.join(outputs)
        return f'''<?xml version="1.0" encoding="UTF-8"?>
<IDCARD>
  <CIDCardTemplate nMainDocumentID="{self.main_id}" chDocumentName="{self.name}" engDocumentName="{self.eng}" bVariableName="0" imageSizeType="2">
{wt.auto_process(self.main_id, AUTO, W, H)}
    <vecProcessImage/>
    <vecRegion>
{regions}
    </vecRegion>
    {derive_xml}
    {wt.anchors_xml(self.anchors)}
    <vecOutPutResult>
{outputs}
    </vecOutPutResult>
    {outs.merge_units(self.main_id)}
    {subs}
  </CIDCardTemplate>
</IDCARD>
'''


def output(index, name, eng, recog, main=False):
    return ('      <COutPutResult nIndex="%d" cellRecogType="%d" cellName="%s" cellNameEng="%s" nOutputThreshold="0" '
            'nOutputNumber="0" bMainField="%d" bFormatResult="0" bRecogOand0="0" nRejectThresh="30" '
            'bCountryCode="0"/>' % (index, recog, name, eng, 1 if main else 0))


def follow(right, top, bottom, core, left_gap=14, up=-40, down=45, right_side=None):
    """A field's sides from its label's anchors: left of the field right of the label, top and bottom along its
    row; right_side, when given, the anchor (and distance) the field ends at."""
    place = {'left': (right, left_gap), 'top': (top, up), 'bottom': (bottom, down), 'core': core}
    if right_side:
        place['right'] = right_side
    return place


def value_cut(**kw):
    return kw


# Boxes of ideographs of names and places are cut by their components as on the identity card; lines of Latin
# characters and digits keep their boxes' own width.
# The engines of the documents' print, by the general engine's class mask of a field (256 ideographs, 1 digits,
# 2 capitals): the driving licence's (sub type 9: bit 0 digits, 1 ideographs, 2 capitals with digits) and the
# vehicle licence's (17: the general bits; 15 digits and capitals of numbers).
def driving_engine(classes):
    mask = (1 if classes & 1 else 0) | (2 if classes & 256 else 0) | (5 if classes & 2 else 0)
    return 9, mask


def vehicle_engine(classes):
    return (15, 3) if classes == 3 else (17, classes)


IDEOGRAPH_CUT = {'bwidth': 0, 'methods': (1, 2), 'splitratio': 112}
LATIN_CUT = {'bwidth': 0, 'maxw': 280, 'splitratio': 112}
# Lines of ideographs, capitals and digits: a box more than 1.12 times as wide as high is two Latin characters.
MIXED_CUT = {'bwidth': 0, 'methods': (1, 2), 'splitratio': 112, 'ratios': [(1, 100), (2, 55), (3, 60), (10, 30)]}
# Names are cut as the identity card's: by projection, their lines by the projection of the filled component
# boxes, which keeps characters of stacked or separate parts whole.
NAME_CUT = {'maxw': 480, 'methods': (1, 2), 'ratios': [(1, 100)], 'line_methods': (3, 4), 'line_minspace': 150}
# A line of a few characters is sought as the identity card's short lines are: by the projection of the filled
# component boxes, lower lines allowed.
SHORT_CUT = {'methods': (1, 2), 'line_methods': (3, 4), 'line_minh': 150, 'line_minspace': 150}
# Largest box dropped from a date's line (pixels both ways): the dashes between its parts.
DASH = 20


def driving_licence():
    d = Doc(5, '机动车驾驶证', 'Driving licence')
    d.engine = driving_engine
    number, name, address, birth, first, klass, valid = d.anchor_labels(
        (60, 160, 2, False), (60, 240, 2, False), (60, 320, 2, False), (60, 440, 4, False), (60, 520, 6, False),
        (60, 600, 4, False), (60, 680, 4, False))
    sex, = d.anchor_labels((520, 240, 2, True))
    nation, = d.anchor_labels((760, 240, 2, True))
    d.label_regions = [
        (20, 1, (15, 130, 320, 740), [label('证号', number, number + 1, number + 2),
                                      label('姓名', name, name + 1, name + 2),
                                      label('住址', address, address + 1, address + 2),
                                      label('出生日期', birth, birth + 1, birth + 2),
                                      label('初次领证日期', first, first + 1, first + 2),
                                      label('准驾车型', klass, klass + 1, klass + 2),
                                      label('有效期限', valid, valid + 1, valid + 2)], None),
        (21, 2, (440, 200, 680, 300), [label('性别', sex + 1, sex + 2, sex + 3, left=sex)], None),
        (22, 3, (690, 200, 920, 300), [label('国籍', nation + 1, nation + 2, nation + 3, left=nation)], None),
    ]
    d.field('证号', 'Licence number', (150, 125, 950, 215), 18, 18, 3, ID_NUMBER, r'\D{17}[\DX]',
            follow(number, number + 1, number + 2, (200, 175)), LATIN_CUT)
    d.field('姓名', 'Name', (150, 210, 500, 305), 2, 4, 256, LICENCE_NAME, '',
            follow(name, name + 1, name + 2, (200, 255), right_side=(sex, -14)),
            NAME_CUT)
    d.field('性别', 'Sex', (600, 210, 740, 305), 1, 1, 257, SEX, '',
            follow(sex + 1, sex + 2, sex + 3, (640, 255), right_side=(nation, -14)))
    d.field('国籍', 'Nationality', (840, 210, 1010, 305), 2, 4, 256, TEXT, '',
            follow(nation + 1, nation + 2, nation + 3, (880, 255)), NAME_CUT)
    # The address's row stands close under the name's, whose larger characters reach down into it: the address
    # keeps near its label's ink. It is read by the general dictionary too, each character by the one that reads
    # it more surely (Doc.xml makes the first of the two the licence's own): the licence's own reads many of a
    # house number's digits as ideographs (1 as 十).
    d.field('住址', 'Address', (150, 295, 945, 405), 6, 40, 257, ADDRESS, '',
            follow(address, address + 1, address + 2, (200, 335), up=-20, down=35),
            dict(MIXED_CUT, sub_types=(7, 7)))
    # The dates are plain digits, made dates by the merge rules: the fitting of digit boxes to date slots of
    # recognition type 21 is the vehicle licence's (it takes years of the 1980s on, and the spacing of this print
    # moves digits out of their slots).
    for label_anchor, cell, eng, recog in ((birth, '出生日期', 'Date of birth', TEXT),
                                           (first, '初次领证日期', 'Date of first issue', TEXT)):
        y = 440 if cell == '出生日期' else 520
        d.field(cell, eng, (290, y - 35, 760, y + 75), 8, 8, 1, recog, DATE,
                follow(label_anchor, label_anchor + 1, label_anchor + 2, (345, y + 15)), LATIN_CUT, DASH)
    d.field('准驾车型', 'Class', (290, 565, 760, 675), 1, 4, 3, LICENCE_CLASS, '',
            follow(klass, klass + 1, klass + 2, (345, 615)), SHORT_CUT)
    d.field('有效期限', 'Validity', (290, 645, 945, 755), 17, 17, 257, TEXT, r'\D{8}至\D{8}',
            follow(valid, valid + 1, valid + 2, (345, 695)), {'ratios': [(1, 100), (2, 55), (3, 60), (10, 30)]}, DASH)
    # The period's two dates, cut from the line read as "20150312至20210312".
    d.derived = [('有效起始日期', 'Valid from', TEXT, 0, 7, 8), ('有效期至', 'Valid until', TEXT, 9, 16, 8)]
    d.rules = [
        # Dates from their digits, the century from the two-digit year: births and first issues before 1930
        # are not on licences still valid, periods start from 2000 on.
        outs.rule(DRIVING_DATE, 5, 5, str_src='30'),
        outs.rule(DRIVING_DATE, 6, 6, str_src='30'),
        outs.rule(DRIVING_DATE, 9, 9, str_src='50'),
        # The line holds digits and the 至 between its dates, whatever the middle was read as.
        outs.rule(KEEP_CHARS, 8, 8, str_dest='0123456789'),
        outs.rule(INSERT_AT, 8, 8, pos=8, str_src='至'),
        # The end date from the digits after 至 when it is not a date; the line is then written again from the
        # two dates.
        outs.rule(DRIVING_VALIDITY, 8, 10),
        outs.rule(outs.REPLACE_UNIT, 10, 8),
        outs.rule(outs.INSERT_STRING, 8, 8, pos=0, str_src='至'),
        outs.rule(outs.INSERT_UNIT, 9, 8, pos=0),
    ]
    return d


def driving_second_page():
    d = Doc(28, '机动车驾驶证副页', 'Driving licence second page')
    d.engine = driving_engine
    number, name = d.anchor_labels((60, 160, 2, False), (60, 250, 2, False))
    archive, = d.anchor_labels((640, 250, 4, True))
    d.label_regions = [
        (20, 1, (15, 130, 200, 320), [label('证号', number, number + 1, number + 2),
                                      label('姓名', name, name + 1, name + 2)], None),
        (21, 2, (560, 200, 820, 320), [label('档案编号', archive + 1, archive + 2, archive + 3, left=archive)], None),
    ]
    d.field('证号', 'Licence number', (150, 125, 950, 215), 18, 18, 3, ID_NUMBER, r'\D{17}[\DX]',
            follow(number, number + 1, number + 2, (200, 175)), LATIN_CUT)
    d.field('姓名', 'Name', (150, 215, 600, 315), 2, 4, 256, LICENCE_NAME, '',
            follow(name, name + 1, name + 2, (200, 265), right_side=(archive, -14)),
            NAME_CUT)
    d.field('档案编号', 'File number', (800, 215, 1260, 315), 12, 12, 1, TEXT, r'\D{12}',
            follow(archive + 1, archive + 2, archive + 3, (850, 265)), LATIN_CUT)
    return d


def vehicle_licence():
    # Sub-template 2: the vehicle licence whose VIN, engine number and dates are checked.
    d = Doc(6, '机动车行驶证', 'Vehicle licence', sub=2)
    d.engine = vehicle_engine
    plate, owner, address, use, vin, engine, registered = d.anchor_labels(
        (50, 170, 4, False), (50, 250, 3, False), (50, 330, 2, False), (50, 410, 4, False), (50, 490, 6, False),
        (50, 570, 5, False), (50, 650, 4, False))
    kind, brand, issued = d.anchor_labels((620, 170, 4, True), (620, 410, 4, True), (620, 650, 4, True))
    left = [('号牌号码', plate), ('所有人', owner), ('住址', address), ('使用性质', use), ('车辆识别代号', vin),
            ('发动机号码', engine), ('注册日期', registered)]
    right = [('车辆类型', kind), ('品牌型号', brand), ('发证日期', issued)]
    d.label_regions = [
        (20, 1, (10, 135, 290, 700), [label(t, a, a + 1, a + 2) for t, a in left], None),
        (21, 2, (540, 135, 790, 700), [label(t, a + 1, a + 2, a + 3, left=a) for t, a in right], None),
    ]
    d.field('号牌号码', 'Plate number', (250, 130, 630, 225), 7, 8, 259, PLATE, '',
            follow(plate, plate + 1, plate + 2, (320, 185), right_side=(kind, -14)), MIXED_CUT)
    d.field('车辆类型', 'Vehicle type', (800, 130, 1262, 225), 2, 12, 256, TEXT, '',
            follow(kind + 1, kind + 2, kind + 3, (850, 185)), IDEOGRAPH_CUT)
    # The owner is a person or a company: read as plain text, the name check would split a company's name.
    d.field('所有人', 'Owner', (250, 215, 1000, 300), 2, 20, 256, TEXT, '',
            follow(owner, owner + 1, owner + 2, (320, 262)),
            NAME_CUT)
    d.field('住址', 'Address', (250, 295, 1262, 380), 6, 40, 257, ADDRESS, '',
            follow(address, address + 1, address + 2, (320, 342)), MIXED_CUT)
    d.field('使用性质', 'Use', (250, 375, 630, 460), 2, 6, 256, TEXT, '',
            follow(use, use + 1, use + 2, (320, 422), right_side=(brand, -14)), IDEOGRAPH_CUT)
    d.field('品牌型号', 'Brand and model', (800, 375, 1262, 460), 4, 30, 259, BRAND_MODEL, '',
            follow(brand + 1, brand + 2, brand + 3, (850, 422)), MIXED_CUT)
    d.field('车辆识别代号', 'VIN', (250, 455, 1000, 540), 17, 19, 3, VIN, '',
            follow(vin, vin + 1, vin + 2, (320, 502), left_gap=8), LATIN_CUT)
    d.field('发动机号码', 'Engine number', (250, 535, 1000, 620), 4, 20, 3, ENGINE_NUMBER, '',
            follow(engine, engine + 1, engine + 2, (320, 582)), LATIN_CUT)
    d.field('注册日期', 'Registration date', (250, 615, 630, 700), 8, 8, 1, DATE_DIGITS, DATE,
            follow(registered, registered + 1, registered + 2, (320, 662), right_side=(issued, -14)), LATIN_CUT, DASH)
    d.field('发证日期', 'Issue date', (800, 615, 1262, 700), 8, 8, 1, DATE_DIGITS, DATE,
            follow(issued + 1, issued + 2, issued + 3, (850, 662)), LATIN_CUT, DASH)
    d.rules = [
        # A VIN read into the engine number's place and the engine number into the VIN's are exchanged.
        outs.rule(EXCHANGE_VIN, 7, 6),
        # The vehicle type and the use are the nearest of the printed ones.
        outs.rule(VEHICLE_TYPE, 1, 1, pos=120),
        outs.rule(MATCH_REPLACE, 4, 4, pos=60, str_dest=USES),
        # Dates from their digits: the year of a licence issued so far.
        outs.rule(VEHICLE_DATE, 8, 8, str_src='2025'),
        outs.rule(VEHICLE_DATE, 9, 9, str_src='2025'),
    ]
    return d


def vehicle_second_page():
    d = Doc(30, '机动车行驶证副页', 'Vehicle licence second page')
    d.engine = vehicle_engine
    plate, seats, curb = d.anchor_labels((50, 60, 4, False), (50, 150, 5, False), (50, 240, 4, False))
    archive, total = d.anchor_labels((640, 60, 4, True), (640, 150, 3, True))
    d.label_regions = [
        (20, 1, (10, 25, 290, 380), [label('号牌号码', plate, plate + 1, plate + 2),
                                     label('核定载人数', seats, seats + 1, seats + 2),
                                     label('整备质量', curb, curb + 1, curb + 2)], None),
        (21, 2, (560, 25, 800, 200), [label('档案编号', archive + 1, archive + 2, archive + 3, left=archive),
                                      label('总质量', total + 1, total + 2, total + 3, left=total)], None),
    ]
    d.field('号牌号码', 'Plate number', (250, 20, 630, 115), 7, 8, 259, PLATE, '',
            follow(plate, plate + 1, plate + 2, (320, 75), right_side=(archive, -14)), MIXED_CUT)
    d.field('档案编号', 'File number', (800, 20, 1262, 115), 12, 12, 1, TEXT, r'\D{12}',
            follow(archive + 1, archive + 2, archive + 3, (850, 75)), LATIN_CUT)
    d.field('核定载人数', 'Passengers', (250, 110, 630, 205), 2, 3, 257, TEXT, '',
            follow(seats, seats + 1, seats + 2, (330, 165), right_side=(total, -14)))
    # Masses in kilograms, "1500kg": the general engine reads the small letters.
    d.field('总质量', 'Gross mass', (800, 110, 1262, 205), 4, 8, 5, TEXT, '',
            follow(total + 1, total + 2, total + 3, (850, 165)), LATIN_CUT, engine=(7, 5))
    d.field('整备质量', 'Curb mass', (250, 200, 630, 295), 4, 8, 5, TEXT, '',
            follow(curb, curb + 1, curb + 2, (320, 255)), LATIN_CUT, engine=(7, 5))
    return d


DOCS = (driving_licence, driving_second_page, vehicle_licence, vehicle_second_page)

if __name__ == '__main__':
    out = sys.argv[1] if len(sys.argv) > 1 else 'data/engine'
    for make in DOCS:
        doc = make()
        with open('%s/%d.xml' % (out, doc.main_id), 'w', encoding='utf-8') as f:
            f.write(doc.xml())
