#!/usr/bin/env python3
"""Writes the card classification template 18010.xml of data/engine and the general light classifier
ZEVClassifier.xml that reads it. The card-sized documents differ in what they print at the top: a title (居民身份证,
港澳居民居住证, 往来内地通行证, 香港永久性居民身份證, the licences' titles, ...) or, without one, their first labels.
The template reads the card's two top bands as lines of ideographs and digits with the general engine, on the card
as found in the photo and rectified to 1280 x 808; the classifier's text filter scores each type's printed words
against what was read. Run by hand when either changes:
    tools/idcardgen/write_classify_template.py data/engine
"""
import sys

import write_templates as wt

MAIN_ID = 18010

# The bands in card pixels: the title's band (the top fifth: a title, or the first labels and values of a card
# without one) and the band below it, where the identity card's back and the residence permit's back print the
# document's name under "中华人民共和国" in characters up to 150 pixels high. The title's band is read twice: with
# the general engine (sub type 7) and with the traditional set (23) for the titles of Hong Kong, Macau and Taiwan.
# Each read holds up to three lines, read into one field. The Thai card's title is in Thai and in small Latin
# letters under it, which these reads do not hold: the Thai card is not classified by its title.
GENERAL, TRADITIONAL = 7, 23
DIGITS, HAN = 1, 256
TITLE = (40, 0, 1250, 200)
SUBTITLE = (40, 190, 1250, 420)
# The regional cards print their titles nearer the top edge, in Chinese over their Latin names.
REGIONAL_TITLE = (40, 0, 1250, 160)
FIELDS = [
    # name, English name, band, engine, class bits, highest character (ten-thousandths of the card's height)
    ('标题', 'Title', TITLE, GENERAL, HAN | DIGITS, 1500),
    ('副标题', 'Subtitle', SUBTITLE, GENERAL, HAN | DIGITS, 2500),
    ('繁体标题', 'Traditional title', REGIONAL_TITLE, TRADITIONAL, HAN | DIGITS, 1500),
]
CUT = {'bwidth': 0, 'methods': (1, 2), 'line_maxn': 3, 'lines': 3}

# What each type prints in the bands, as patterns of the class expressions (main id, name, the class whose words it
# shares, alternatives). A pattern scores by the share of it that is read and of the line it is read in; a type
# scores by its best alternative, so each names the words that tell it from the others in each field they can be
# read in: its title (in the engines that read its characters), or the words that set its title apart; the
# resident card's front and the permit's, without a title, their first labels (the engine tells the two apart
# afterwards by the identity number). An alternative of several patterns (a tuple) aligns them with the fields in
# order and scores their mean: a title read in part over the words under it that only this type prints, such as
# the identity card's back, whose "中华人民共和国" is read well over a name in big characters that are often split.
# Digit runs are left out: the documents' numbers match them in any band.
NATION = '中华人民共和国'
TYPES = [
    (2, '居民身份证', 2, ['姓名性别', '性别民族']),
    (3, '居民身份证背面', 3, ['居民身份证', (NATION, '居民身份证')]),
    (31, '港澳台居民居住证', 2, ['姓名性别', '性别民族']),
    # The permit's back prints the identity card's back's title over its own name, also in big characters: the
    # region's first characters of the name tell the two apart where the rest is read split, and so does the first
    # label under the name, which is printed nearer the name than on the identity card's back.
    (31002, '港澳台居民居住证背面', 31002, ['[港台][澳湾]居民居住证', (NATION, '[港台][澳湾]'), (NATION, '签发机关')]),
    (14, '港澳居民来往内地通行证', 14, ['港澳居民来往内地通行证']),
    (25, '台湾居民来往大陆通行证', 25, ['台湾居民来往大陆通行证']),
    # The licence's first labels are the identity card's too: 性别 counts only with the licence's title.
    (5, '机动车驾驶证', 5, ['机动车驾驶证', '国籍中国', '駕駛', ('机动车驾驶证', '性别')]),
    # The second page's title is the licence's with 副页 after it, which is often misread; the page's record
    # number label under it is not printed on the licence.
    (28, '机动车驾驶证副页', 28, ['机动车驾驶证副页', '机动车驾驶证副', ('机动车驾驶证', '档案编号')]),
    # The vehicle licence's title differs from the driving licence's in one character; the labels under it are its
    # own. Short labels go with the title: one character of them read in noise would score on any card.
    (6, '机动车行驶证', 6, ['机动车行驶证', '车辆类型', '行駛', ('机动车行驶证', '所有人'), ('机动车行驶证', '使用性质'),
                        ('机动车行驶证', '品牌型号')]),
    (30, '机动车行驶证副页', 30, ['档案编号核定载人数', '核定载人数', '整备质量', '核定载质量', '外廓尺寸', '准牵引总质量']),
    (2021, '香港永久性居民身份證', 2021, ['香港永久性居民身份證']),
    (2022, '澳門永久性居民身份證', 2022, ['澳門特別行政區永久性居民身份證']),
    (1031, '中華民國國民身分證', 1031, ['中華民國國民身分證']),
]


# The sub id of the template a type's classification answers, where it is not 1.
SUB_IDS = {6: 2}


def band(index, name, box, engine, classes, high):
    xml = wt.region(index, (box, 1, 60, classes), '', 0, CUT)
    xml = xml.replace('nQuelbySubType="7"', 'nQuelbySubType="%d"' % engine)
    return xml.replace('nMaxHeight="1500"', 'nMaxHeight="%d"' % high)


def template():
    regions = '\n'.join(band(i, *f[:1], *f[2:]) for i, f in enumerate(FIELDS))
    outputs = '\n'.join('      <COutPutResult nIndex="%d" cellRecogType="20" cellName="%s" cellNameEng="%s" '
                        'nOutputThreshold="0" nOutputNumber="0" bMainField="%d" bFormatResult="0" bRecogOand0="0" '
                        'nRejectThresh="0" bCountryCode="0"/>' % (i, f[0], f[1], 1 if i == 0 else 0)
                        for i, f in enumerate(FIELDS))
    return f'''<?xml version="1.0" encoding="UTF-8"?>
<IDCARD>
  <CIDCardTemplate nMainDocumentID="{MAIN_ID}" chDocumentName="卡片标题" engDocumentName="Card title" bVariableName="0" imageSizeType="2">
    <vecAutoProcess/>
    <vecProcessImage/>
    <vecRegion>
{regions}
    </vecRegion>
    <vecDeriveUnit/>
    {wt.anchors_xml([])}
    <vecOutPutResult>
{outputs}
    </vecOutPutResult>
    <vecMergeUnit/>
    <vecSubTemplate/>
  </CIDCardTemplate>
</IDCARD>
'''


def esc(text):
    return text.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')


def lines(alternative):
    patterns = alternative if isinstance(alternative, tuple) else (alternative,)
    return ''.join('<TextLine>%s</TextLine>' % esc(p) for p in patterns)


def classifier():
    fields = ''.join('\n        <ValidFieldIndex>%d</ValidFieldIndex>' % i for i in range(len(FIELDS)))
    classes = []
    templates = []
    for main_id, name, kind, words in TYPES:
        if kind == main_id:
            classes += ['        <ClassInfo Type="%d">%s</ClassInfo>' % (kind, lines(w)) for w in words]
        groups = ''.join('<TextInfo>%s</TextInfo>' % lines(w) for w in words)
        templates.append(f'''    <Template MainID="{main_id}" SubID="{SUB_IDS.get(main_id, 1)}" Name="{name}" IsBase="0" Enable="1" SizeType="2">
      <FilterInfoList>
        <FilterInfo Index="2" Type="3">
          <ClassInfo Type="{kind}">{groups}</ClassInfo>
        </FilterInfo>
      </FilterInfoList>
    </Template>''')
    templates.append('    <Template MainID="13" SubID="1" Name="护照" IsBase="0" Enable="1" SizeType="3"/>')
    classes = '\n'.join(classes)
    templates = '\n'.join(templates)
    return f'''<?xml version="1.0" encoding="UTF-8"?>
<!-- General light classifier, written by tools/idcardgen/write_classify_template.py.
     1. Size: the requested types by the size of the document in the image, in thousandths of an inch: size type 2
        the ID-1 card (85.60 x 53.98 mm), size type 3 the ID-3 passport data page (125 x 88 mm).
     2. Text: the card's top bands read by the template {MAIN_ID} against each type's printed words. The resident
        identity card (2) and the residence permit (31) print the same labels; the engine tells them apart
        afterwards by the identity number. -->
<Classifier>
  <FilterList>
    <Filter Index="1" Type="1" ValidThresh="500">
      <SizeInfoList>
        <SizeInfo Type="2" Width="3370" Height="2125"/>
        <SizeInfo Type="3" Width="4921" Height="3465"/>
      </SizeInfoList>
    </Filter>
    <Filter Index="2" Type="3" ValidThresh="0">
      <RecogInfo MainID="{MAIN_ID}" SubID="1">{fields}
      </RecogInfo>
      <ClassInfoList>
{classes}
      </ClassInfoList>
    </Filter>
  </FilterList>
  <TemplateList>
{templates}
  </TemplateList>
</Classifier>
'''


if __name__ == '__main__':
    out = sys.argv[1] if len(sys.argv) > 1 else 'data/engine'
    with open(out + '/%d.xml' % MAIN_ID, 'w', encoding='utf-8') as f:
        f.write(template())
    with open(out + '/ZEVClassifier.xml', 'w', encoding='utf-8') as f:
        f.write(classifier())
