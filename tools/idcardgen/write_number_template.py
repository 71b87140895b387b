#!/usr/bin/env python3
"""Writes the identity-number line template 1102.xml of data/engine. RecogIDNumber finds the card's number line as
the last text line of 16 to 19 components, cuts the images to its box widened by 5 pixels and reads the cut with
this template: its one region is the whole cut, holding one line of the 18 characters (17 digits and a digit or X),
as high as most of the cut and each character about an eighteenth of its width. Run by hand when it changes:
    tools/idcardgen/write_number_template.py data/engine
"""
import sys

LIGHT = '<vecImageLightType>\n{i}  <LIGHTTYPE>1</LIGHTTYPE>\n{i}</vecImageLightType>'

GREY = '''<vecProcessImage>
{i}  <CProcessImage processType="1">
{i}    <CTrueColorToGrayEx nFilter="0"/>
{i}  </CProcessImage>
{i}</vecProcessImage>'''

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

# Sizes in ten-thousandths of the cut's width (x) and height (y). The line is at least a third of the cut's height
# and half its width. A character is 6 to 80 per cent of the line's height; it is at most 800 wide, about 1.4
# digits, so that two touching digits are split; gaps between characters stay under 1500.
LINE = dict(minn=1, maxn=1, minw=5000, maxw=10000, minh=3300, maxh=10000, maxspace=10000, split=0, methods=(4, 1))
CHARS = dict(minn=18, maxn=18, minw=5, maxw=800, minh=2000, maxh=10000, maxspace=1500, split=1, methods=(2, 1))
# Character width-to-height ratios of the general engine's classes (digits 2, capitals 3, narrow 10).
DIGIT_RATIOS = [(2, 55), (3, 60), (10, 30)]
NUMBER = r'\D{17}[\DX]'


def ind(text, n):
    return text.format(i=' ' * n)


def locate_info(n, minn, maxn, minw, maxw, minh, maxh, maxspace, split, methods):
    pad = ' ' * n
    out = [pad + ('<CLocateInfo nNumType="0" nMinElementNum="%d" nMaxElementNum="%d" nMinWidth="%d" nMaxWidth="%d" '
                  'nMinHeight="%d" nMaxHeight="%d" nMinSpace="0" nMaxSpace="%d" nMinWHRatio="0" nMaxWHRatio="300" '
                  'nSplitWHRatio="2000" bSplit="%d" bWidth="1" bHeight="1" bSpace="0" bPostProcess="1" '
                  'bRemoveLineNoise="0" bEraseStart="0" bCheckSpace="0" bAngleCorrection="1" bInpaintLine="0" '
                  'bCheckHeight="0" nStandardHeight="0" bRemoveInValidLine="0" nSmooth="1">')
           % (minn, maxn, minw, maxw, minh, maxh, maxspace, split)]
    out.append(pad + '  ' + ind(LIGHT, n + 2))
    out.append(pad + '  <vecCLocateMethod>')
    for m in methods:
        out.append(pad + '    <CLocateMethod nLocateMethod="%d">' % m)
        out.append(pad + '      ' + ind(BIN, n + 6))
        out.append(pad + '    </CLocateMethod>')
    out.append(pad + '  </vecCLocateMethod>')
    out.append(pad + '</CLocateInfo>')
    return '\n'.join(out)


def template():
    pad = ' ' * 6
    rect = '<RECT Left="0" Top="0" Right="10000" Bottom="10000"/>'
    ratios = '\n'.join(pad + '              <CCharRatio charType="%d" nWHRatio="%d" strChars=""/>' % r
                       for r in DIGIT_RATIOS)
    return f'''<?xml version="1.0" encoding="UTF-8"?>
<IDCARD>
  <CIDCardTemplate nMainDocumentID="1102" chDocumentName="公民身份号码行" engDocumentName="Identity number line" bVariableName="0" imageSizeType="0">
    <vecAutoProcess/>
    <vecProcessImage/>
    <vecRegion>
{pad}<CRegion nIndex="0" nRegionType="1" nProcessOrder="1">
{pad}  {ind(GREY, 8)}
{pad}  {ind(LIGHT, 8)}
{pad}  <CLocateRegion bAccurateLocate="0">
{pad}    {ind(LIGHT, 10)}
{pad}    {ind(GREY, 10)}
{pad}    {rect}
{pad}    <vecAnchorLocateInfo>
{pad}      <CAnchorLocateInfo nAnchorIndex="0" nDisToAnchor="0" anchorType="1"/>
{pad}      <CAnchorLocateInfo nAnchorIndex="0" nDisToAnchor="10000" anchorType="2"/>
{pad}      <CAnchorLocateInfo nAnchorIndex="1" nDisToAnchor="0" anchorType="3"/>
{pad}      <CAnchorLocateInfo nAnchorIndex="1" nDisToAnchor="10000" anchorType="4"/>
{pad}    </vecAnchorLocateInfo>
{pad}    <vecCLocateAnchor/>
{pad}  </CLocateRegion>
{pad}  <CLocateLine>
{pad}    <RECT Left="0" Top="0" Right="100" Bottom="100"/>
{pad}    <RECT Left="0" Top="0" Right="100" Bottom="100"/>
{locate_info(10, **LINE)}
{pad}    <positionPlus nLeftPlus="0" nRightPlus="0" nTopPlus="0" nBottomPlus="0"/>
{pad}  </CLocateLine>
{pad}  <vecLine>
{pad}    <CLine nIndex="0" bExist="1" bNeedRecog="1" bStartOffset="1" bEndOffset="0" nCheckKeyWord="0">
{pad}      {rect}
{pad}      <CReconvertInfo nPosX="0" nPosY="0" nCharWidth="0" nCharHeight="0" nWHRatio="100" strContent="" nThreshold="0"/>
{pad}      <CRecogInfo bMatchRegExp="1" charOrder="{NUMBER}" bConfirmParams="0" bIgnorePoint="0" bDetectLine="0" nMaxPointWidth="4" nMaxPointHeight="4" nWordFreqType="0">
{pad}        {ind(LIGHT, 14)}
{locate_info(14, **CHARS)}
{pad}        <vecQuelby>
{pad}          <CQuelbyInfo quelbyMainType="1" nQuelbySubType="7" nFilterType="3" nFillingMethod="1" strFilterPlus="" nRecogType="1" nRecogImgeType="0">
{pad}            <vecCharRatio>
{ratios}
{pad}            </vecCharRatio>
{pad}          </CQuelbyInfo>
{pad}        </vecQuelby>
{pad}      </CRecogInfo>
{pad}      <vecRecogUnit>
{pad}        <CRecogUnit nIndex="0" bLocate="0" bRecog="0">
{pad}          <vecCInsertChar/>
{pad}        </CRecogUnit>
{pad}      </vecRecogUnit>
{pad}      <vecLineKeyWord/>
{pad}      <vecCLocateAnchor/>
{pad}    </CLine>
{pad}  </vecLine>
{pad}</CRegion>
    </vecRegion>
    <vecDeriveUnit/>
    <vecAnchor>
      <CAnchor nIndex="0" anchorType="0" nMinPos="-1" nMaxPos="-1" anchorPos="0" bEnable="0" bInherited="0"/>
      <CAnchor nIndex="1" anchorType="0" nMinPos="-1" nMaxPos="-1" anchorPos="0" bEnable="0" bInherited="0"/>
    </vecAnchor>
    <vecOutPutResult>
      <COutPutResult nIndex="0" cellRecogType="7" cellName="公民身份号码" cellNameEng="ID number" nOutputThreshold="0" nOutputNumber="0" bMainField="1" bFormatResult="0" bRecogOand0="0" nRejectThresh="30" bCountryCode="0"/>
    </vecOutPutResult>
    <vecMergeUnit/>
    <vecSubTemplate/>
  </CIDCardTemplate>
</IDCARD>
'''


if __name__ == '__main__':
    out = sys.argv[1] if len(sys.argv) > 1 else 'data/engine'
    with open(out + '/1102.xml', 'w', encoding='utf-8') as f:
        f.write(template())
