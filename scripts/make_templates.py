#!/usr/bin/env python3
"""Writes the Word and Excel templates shipped in SysRes/Templet.

Run once after changing this script; its output is committed. Only the
standard library is used, so the files come out the same on every machine.
"""
import os
import sys
import zipfile
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "SysRes", "Templet")
STAMP = (2024, 1, 1, 0, 0, 0)

W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
R_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


XML_HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
OFFICE_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
CT = "application/vnd.openxmlformats-officedocument."


def content_types(overrides):
    return (XML_HEAD + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            + "".join('<Override PartName="%s" ContentType="%s%s"/>' % (p, CT, t) for p, t in overrides)
            + "</Types>")


def relationships(rels):
    return (XML_HEAD + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            + "".join('<Relationship Id="rId%d" Type="%s%s" Target="%s"/>' % (i + 1, OFFICE_REL, t, target)
                      for i, (t, target) in enumerate(rels))
            + "</Relationships>")


def write_zip(path, parts):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in parts:
            info = zipfile.ZipInfo(name, STAMP)
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data.encode("utf-8"))


def run(text, size=None, bold=False):
    props = '<w:rFonts w:ascii="宋体" w:hAnsi="宋体" w:eastAsia="宋体"/>'
    if bold:
        props += "<w:b/>"
    if size:
        props += '<w:sz w:val="%d"/><w:szCs w:val="%d"/>' % (size * 2, size * 2)
    return '<w:r><w:rPr>%s</w:rPr><w:t xml:space="preserve">%s</w:t></w:r>' % (props, escape(text))


def para(text, size=None, bold=False, center=False):
    ppr = '<w:pPr><w:jc w:val="center"/></w:pPr>' if center else ""
    return "<w:p>%s%s</w:p>" % (ppr, run(text, size, bold) if text else "")


def cell(text, width, header):
    shade = '<w:shd w:val="clear" w:color="auto" w:fill="D9D9D9"/>' if header else ""
    return ('<w:tc><w:tcPr><w:tcW w:w="%d" w:type="dxa"/>%s<w:vAlign w:val="center"/></w:tcPr>'
            '<w:p><w:pPr><w:jc w:val="center"/></w:pPr>%s</w:p></w:tc>'
            % (width, shade, run(text, 10.5, header)))


def table():
    # Two rows of one column: a heading row and a body row. Exports add the
    # columns and rows they need; added ones copy the last column and row.
    width = 8306
    borders = "".join('<w:%s w:val="single" w:sz="4" w:space="0" w:color="000000"/>' % b
                      for b in ("top", "left", "bottom", "right", "insideH", "insideV"))
    return ('<w:tbl><w:tblPr><w:tblW w:w="%d" w:type="dxa"/><w:jc w:val="center"/>'
            '<w:tblBorders>%s</w:tblBorders><w:tblLook w:val="04A0"/></w:tblPr>'
            '<w:tblGrid><w:gridCol w:w="%d"/></w:tblGrid>'
            '<w:tr><w:trPr><w:tblHeader/></w:trPr>%s</w:tr><w:tr>%s</w:tr></w:tbl>'
            % (width, borders, width, cell("", width, True), cell("", width, False)))


def document(body):
    sect = ('<w:sectPr><w:pgSz w:w="11906" w:h="16838"/>'
            '<w:pgMar w:top="1440" w:right="1800" w:bottom="1440" w:left="1800" w:header="851" w:footer="992" w:gutter="0"/>'
            '</w:sectPr>')
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<w:document xmlns:w="%s" xmlns:r="%s"><w:body>%s%s</w:body></w:document>' % (W_NS, R_NS, body, sect))


def word_template(path, body):
    parts = [
        ("[Content_Types].xml", content_types([
            ("/word/document.xml", "wordprocessingml.template.main+xml"),
            ("/word/styles.xml", "wordprocessingml.styles+xml")])),
        ("_rels/.rels", relationships([("officeDocument", "word/document.xml")])),
        ("word/_rels/document.xml.rels", relationships([("styles", "styles.xml")])),
        ("word/styles.xml",
         '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
         '<w:styles xmlns:w="%s"><w:docDefaults><w:rPrDefault><w:rPr>'
         '<w:rFonts w:ascii="宋体" w:hAnsi="宋体" w:eastAsia="宋体" w:cs="Times New Roman"/>'
         '<w:sz w:val="21"/><w:szCs w:val="21"/><w:lang w:val="en-US" w:eastAsia="zh-CN"/></w:rPr></w:rPrDefault>'
         '</w:docDefaults><w:style w:type="paragraph" w:default="1" w:styleId="a"><w:name w:val="Normal"/></w:style>'
         '<w:style w:type="table" w:default="1" w:styleId="a1"><w:name w:val="Normal Table"/><w:tblPr>'
         '<w:tblCellMar><w:top w:w="0" w:type="dxa"/><w:left w:w="108" w:type="dxa"/><w:bottom w:w="0" w:type="dxa"/>'
         '<w:right w:w="108" w:type="dxa"/></w:tblCellMar></w:tblPr></w:style></w:styles>' % W_NS),
        ("word/document.xml", document(body)),
    ]
    write_zip(path, parts)


def report(path, line):
    body = (para("@TITLE1", 18, True, True) + para("@TITLE2", 14, False, True) + para(line, 10.5) + table()
            + para(""))
    word_template(path, body)


def notice(path):
    body = "".join([
        para("会议通知", 18, True, True),
        para("@MEETNAME", 14, True, True),
        para("会议地点：@PELACE", 12),
        para("参会人员：@MEETMAN", 12),
        para("会议时间：@DATE_F 至 @DATE_T", 12),
        para("会议内容：@MEMO", 12),
        para("@MAN", 12),
        para("@DATE", 12),
    ])
    word_template(path, body)


def col_name(i):
    s = ""
    while i > 0:
        i, r = divmod(i - 1, 26)
        s = chr(65 + r) + s
    return s


def excel_template(path, headers, widths):
    cols = "".join('<col min="%d" max="%d" width="%s" customWidth="1"/>' % (i + 1, i + 1, w)
                   for i, w in enumerate(widths))
    cells = "".join('<c r="%s1" s="1" t="s"><v>%d</v></c>' % (col_name(i + 1), i) for i in range(len(headers)))
    sheet = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
             '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="%s">'
             '<dimension ref="A1:%s1"/><sheetViews><sheetView workbookViewId="0">'
             '<pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/></sheetView></sheetViews>'
             '<sheetFormatPr defaultRowHeight="14.25"/><cols>%s</cols><sheetData><row r="1">%s</row></sheetData>'
             '<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/></worksheet>'
             % (R_NS, col_name(len(headers)), cols, cells))
    strings = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
               '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="%d" uniqueCount="%d">%s</sst>'
               % (len(headers), len(headers), "".join("<si><t>%s</t></si>" % escape(h) for h in headers)))
    styles = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
              '<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
              '<fonts count="2"><font><sz val="11"/><name val="宋体"/><family val="3"/><charset val="134"/></font>'
              '<font><b/><sz val="11"/><name val="宋体"/><family val="3"/><charset val="134"/></font></fonts>'
              '<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>'
              '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>'
              '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
              '<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
              '<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1" applyAlignment="1">'
              '<alignment horizontal="center"/></xf></cellXfs>'
              '<cellStyles count="1"><cellStyle name="常规" xfId="0" builtinId="0"/></cellStyles></styleSheet>')
    parts = [
        ("[Content_Types].xml", content_types([
            ("/xl/workbook.xml", "spreadsheetml.sheet.main+xml"),
            ("/xl/worksheets/sheet1.xml", "spreadsheetml.worksheet+xml"),
            ("/xl/styles.xml", "spreadsheetml.styles+xml"),
            ("/xl/sharedStrings.xml", "spreadsheetml.sharedStrings+xml")])),
        ("_rels/.rels", relationships([("officeDocument", "xl/workbook.xml")])),
        ("xl/workbook.xml",
         '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
         '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="%s">'
         '<bookViews><workbookView/></bookViews><sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>'
         % R_NS),
        ("xl/_rels/workbook.xml.rels", relationships([
            ("worksheet", "worksheets/sheet1.xml"), ("styles", "styles.xml"), ("sharedStrings", "sharedStrings.xml")])),
        ("xl/worksheets/sheet1.xml", sheet),
        ("xl/styles.xml", styles),
        ("xl/sharedStrings.xml", strings),
    ]
    write_zip(path, parts)


def main():
    os.makedirs(OUT, exist_ok=True)
    out = lambda n: os.path.join(OUT, n)
    report(out("签到情况表模板.dotx"), "应到人数：@MEN        实到人数：@DATE")
    report(out("议案表决模板.dotx"), "应到人数：@MEN        会议日期：@DATE")
    report(out("通用模板.dotx"), "应到人数：@MEN        表决日期：@DATE        实到人数：@MEN1        未按键人数：@MEN0")
    report(out("计名投票模板.dotx"), "应到人数：@MEN        表决日期：@DATE")
    notice(out("会议通知模板.dotx"))
    excel_template(out("键盘布局表.xlsx"),
                   ["座位编号", "分区", "行(排)", "列(座)", "基站编号", "键盘编号", "键盘SN", "座位状态"],
                   [10, 8, 8, 8, 10, 10, 14, 10])
    excel_template(out("代表资料表.xlsx"),
                   ["编号", "姓名", "性别", "代表团", "民族", "语言", "座位号", "IC卡号", "单位", "地址", "职务",
                    "电话", "邮编", "电子邮件", "传真", "简历", "照片"],
                   [8, 10, 6, 12, 8, 8, 8, 12, 20, 24, 12, 14, 8, 20, 14, 30, 16])
    return 0


if __name__ == "__main__":
    sys.exit(main())
