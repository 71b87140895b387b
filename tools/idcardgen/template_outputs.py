"""Output fields of the identity-card templates 2 (front) and 3 (back): what each field holds (its recognition
type, which chooses the check post-processing runs on it), its output format, the insertions its line's characters
take, the derived fields cut from it and the merge rules that make the card's fields agree. write_templates.py
writes them into the templates by output name.

The fields keep the forms printed on the card: a birth date "1990年1月5日" (no leading zeros), a validity period
"2008.03.02-2028.03.02" or "2018.05.07-长期", an issue date and an end date "2008.03.02" (or "长期").
"""

from xml.sax.saxutils import quoteattr

# Recognition types (RECOGTYPE) of the fields.
NAME = 0
SEX = 1
NATION = 2
DATE_PAST = 3
DATE_FUTURE = 5
ADDRESS = 6
ID_NUMBER = 7
AUTHORITY = 16
TEXT = 20

# Recognition type of each field by output name.
RECOG_TYPES = {
    '姓名': NAME,
    '性别': SEX,
    '民族': NATION,
    '出生': DATE_PAST,
    '住址': ADDRESS,
    '公民身份号码': ID_NUMBER,
    '签发机关': AUTHORITY,
    '有效期限': DATE_FUTURE,
    '有效期': DATE_FUTURE,
    '签发日期': DATE_PAST,
    '有效期至': DATE_FUTURE,
}

# Output formats (input format, output format) by output name. The merge rules of the identity number and the
# back's date check read dates as "YYYY-MM-DD"; the last merge rules give them their printed form.
FORMATS = {
    '出生': ('YYYYMMDD', 'YYYY-MM-DD'),
    '签发日期': ('YYYYMMDD', 'YYYY-MM-DD'),
    '有效期至': ('YYYYMMDD', 'YYYY-MM-DD'),
}

# Line recognition of a field that differs from its place's (min characters, class mask, expression, character
# cutting), by output name.
# The validity line is read as its digits, or as the eight digits of its start and "长期" on a long-term card: the
# dots and the thin dash between the dates do not survive binarisation on a photographed card. The dash is put back
# in front of the ninth character, where the back's date check expects it: "20080302-20280302", "20180507-长期".
# Its boxes keep the width to height ratios of digits only: with the ideographs' ratio beside them, two narrow
# digits ("01") are cut and read as one ideograph.
VALIDITY_LINE = {'minc': 10, 'classes': 257, 'order': r'\D{16}|\D{8}长期',
                 'cut': {'ratios': [(2, 55), (3, 60), (10, 30)]}}
LINES = {'有效期限': VALIDITY_LINE}

# Characters inserted into a field's recognised characters: (position, text), at a fixed position counted from 0.
INSERTS = {'有效期限': [(8, '-')]}

# Searches that place a derived field's end: (kind, the class or text sought, forward, which occurrence). A class
# search for \D counts digits.
LAST_DIGIT = ('class', '\\D', False, 1)
LAST_QI = ('text', '期', False, 1)

# Fields cut from the validity line (source nIndex 1): (output name, English name, first character, last
# character); an end is a position or a list of searches, the last tried first. The back's date check takes the
# period third, the start and end dates fourth and fifth. The dates are cut at their places on the line: a digit
# read as an ideograph keeps its place there (the date format reads it as 0 and the check mends the year from the
# other date). The end date ends at the last digit, so that it is there when the line lost a digit of it (the check
# completes it from the start date) and empty on a long-term card, as the check expects.
BACK_DERIVED = [
    ('有效期', 'Validity period', 0, [LAST_DIGIT, LAST_QI]),
    ('签发日期', 'Date of issue', 0, 7),
    ('有效期至', 'Date of expiry', 9, [LAST_DIGIT]),
]

# Operation codes of the merge-rule interpreter.
REPLACE_UNIT = 1
INSERT_UNIT = 2
INSERT_STRING = 4
PROCESS_DATE = 17
SEX_FROM_NUMBER = 23
ADDRESS_FROM_NUMBER = 30
BIRTH_FROM_NUMBER = 31
NUMBER_FROM_DIGIT_CANDIDATES = 35
DATE_INTO_TEXT = 36

FIELD = 4  # a merge reference to an output field


def rule(op, src, dest, pos=0, str_src='', str_dest=''):
    return dict(op=op, src=src, dest=dest, pos=pos, str_src=str_src, str_dest=str_dest)


# Front, by nIndex: 0 name, 1 sex, 2 nation, 3 birth date, 4 address, 5 identity number.
# - The number is rebuilt from its characters' digit candidates when it does not pass its check character (this
#   acts only when the number's unit is the first the template recognises).
# - Number and birth date are made to agree: a number that passes its check gives the birth date; one that passes
#   with the birth date's digits takes them; otherwise both stay as read.
# - A sex that reads neither 男 nor 女 comes from the number's 17th digit; the address's province, city and county
#   from the number's division code.
# - The birth date gets its printed form.
FRONT_RULES = [
    rule(NUMBER_FROM_DIGIT_CANDIDATES, 5, 5),
    rule(BIRTH_FROM_NUMBER, 5, 3),
    rule(SEX_FROM_NUMBER, 5, 1),
    rule(ADDRESS_FROM_NUMBER, 5, 4),
    rule(PROCESS_DATE, 3, 3, str_src='YYYY-MM-DD', str_dest='YYYY年M月D日'),
]

# Back, by nIndex: 0 authority, 1 validity line, 2 the period the date check works on, 3 start, 4 end date.
# After the date check the period takes the checked dates, the dates get their printed form, and the validity
# line is written from them: end date, start date in front of it, "-" between. A period the date check found
# implausible leaves all four empty.
BACK_RULES = [
    rule(DATE_INTO_TEXT, 3, 2, pos=0),
    rule(DATE_INTO_TEXT, 4, 2, pos=9),
    rule(PROCESS_DATE, 3, 3, str_src='YYYY-MM-DD', str_dest='YYYY.MM.DD'),
    rule(PROCESS_DATE, 4, 4, str_src='YYYY-MM-DD', str_dest='YYYY.MM.DD'),
    rule(REPLACE_UNIT, 4, 1),
    rule(INSERT_UNIT, 3, 1, pos=0),
    rule(INSERT_STRING, 1, 1, pos=10, str_src='-'),
]

RULES = {2: FRONT_RULES, 3: BACK_RULES}


def output(index, name, eng, main=False):
    """The COutPutResult element of a field: its recognition type and, when it has one, its output format."""
    fmt = FORMATS.get(name)
    head = ('      <COutPutResult nIndex="%d" cellRecogType="%d" cellName="%s" cellNameEng="%s" nOutputThreshold="0" '
            'nOutputNumber="0" bMainField="%d" bFormatResult="%d" bRecogOand0="0" nRejectThresh="30" bCountryCode="0"'
            % (index, RECOG_TYPES.get(name, TEXT), name, eng, 1 if main else 0, 1 if fmt else 0))
    if not fmt:
        return head + '/>'
    return (head + '>\n        <CFormatInfo strInFormat="%s" strOutFormat="%s" strDefault=""><vecCReplaceChar/>'
            '</CFormatInfo>\n      </COutPutResult>' % fmt)


def insert_chars(name):
    """The vecCInsertChar element of a field's recognition unit."""
    inserts = INSERTS.get(name)
    if not inserts:
        return '<vecCInsertChar/>'
    items = ''.join('<CInsertChar nInsertType="2" nMinSpace="0" nMaxSpce="0" nCharPos="%d" strInsert=%s/>'
                    % (pos, quoteattr(text)) for pos, text in inserts)
    return '<vecCInsertChar>%s</vecCInsertChar>' % items


def derive(index, src, first, last):
    """A CDeriveUnit cutting the characters first..last of field src (each a position or a list of searches)."""
    def searches(ends, pos_type):
        return ['<CFlagFind nFindType="%d" strFlag=%s bStart="%d" nStartIndex="0" nNum="%d" nPosType="%d" '
                'nIndexPlus="0"/>' % (1 if kind == 'class' else 0, quoteattr(flag), 1 if forward else 0, n, pos_type)
                for kind, flag, forward, n in ([] if isinstance(ends, int) else ends)]
    finds = searches(first, 0) + searches(last, 1)
    return ('      <CDeriveUnit nIndex="%d" nSrcRecogUnitIndex="%d" nStartCharIndex="%d" nEndCharIndex="%d">%s'
            '</CDeriveUnit>' % (index, src, first if isinstance(first, int) else -1, last if isinstance(last, int) else -1,
               '<vecFlagFind>%s</vecFlagFind>' % ''.join(finds) if finds else '<vecFlagFind/>'))


def merge_units(main_id):
    """The vecMergeUnit element of a template."""
    rules = RULES.get(main_id, [])
    if not rules:
        return '<vecMergeUnit/>'
    lines = ['<vecMergeUnit>']
    for r in rules:
        lines.append('      <CMergeUnit nDestUnitIndex="%d" nDestUnitType="%d" nSrcUnitIndex="%d" nSrcUnitType="%d" '
                     'strSrc=%s bMeet="1" strDest=%s nProcessPos="%d" bSynchronous="0" nOperateType="%d"/>'
                     % (r['dest'], FIELD, r['src'], FIELD, quoteattr(r['str_src']), quoteattr(r['str_dest']),
                        r['pos'], r['op']))
    lines.append('    </vecMergeUnit>')
    return '\n'.join(lines)
