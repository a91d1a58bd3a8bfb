#!/usr/bin/python3
"""A small package with awkward but valid XML: namespace prefixes, rows and
cells without references, rich text with phonetic runs, booleans, errors, a
missing row, and "SHEET1" as the second sheet.

usage: make_handwritten.py OUTFILE
"""
import sys
import zipfile

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"

content_types = f"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>
<Override PartName="/xl/worksheets/other.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>
<Override PartName="/xl/worksheets/roster.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>
<Override PartName="/xl/strings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>
</Types>"""

root_rels = """<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="r1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="/xl/workbook.xml"/>
</Relationships>"""

workbook = f"""<?xml version="1.0" encoding="UTF-8"?>
<x:workbook xmlns:x="{MAIN}" xmlns:rel="{REL}">
  <x:sheets>
    <x:sheet name="Other" sheetId="1" rel:id="a"/>
    <x:sheet name="SHEET1" sheetId="2" rel:id="b"/>
  </x:sheets>
</x:workbook>"""

workbook_rels = """<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="a" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/other.xml"/>
<Relationship Id="b" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="./worksheets/../worksheets/roster.xml"/>
<Relationship Id="c" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="strings.xml"/>
</Relationships>"""

strings = f"""<?xml version="1.0" encoding="UTF-8"?>
<s:sst xmlns:s="{MAIN}" count="4" uniqueCount="4">
  <s:si><s:t>三年二班</s:t></s:si>
  <s:si><s:r><s:rPr><s:b/></s:rPr><s:t>张</s:t></s:r><s:r><s:t xml:space="preserve">三 </s:t></s:r><s:rPh sb="0" eb="1"><s:t>ちょう</s:t></s:rPh><s:phoneticPr fontId="1"/></s:si>
  <s:si><s:t>a_x000D_b_x005F_x0041_</s:t></s:si>
  <s:si><s:t>&lt;&amp;&gt;</s:t></s:si>
</s:sst>"""

other = f"""<?xml version="1.0" encoding="UTF-8"?>
<x:worksheet xmlns:x="{MAIN}"><x:sheetData><x:row r="2"><x:c r="C2"><x:v>99</x:v></x:c></x:row></x:sheetData></x:worksheet>"""

# Row 2 has a reference; rows 3 and 4 follow it without one; row 5 is
# missing; in row 6 the cells count on from A without references.
roster = f"""<?xml version="1.0" encoding="UTF-8"?>
<x:worksheet xmlns:x="{MAIN}" xmlns:rel="{REL}">
  <x:dimension ref="A2:E7"/>
  <x:sheetData>
    <x:row r="2" spans="3:5"><x:c r="C2" t="n"><x:v>40</x:v></x:c><x:c r="E2" t="b"><x:v>1</x:v></x:c></x:row>
    <x:row spans="3:5"><x:c r="C3"><x:v>2.5E+1</x:v></x:c><x:c r="E3" t="e"><x:v>#N/A</x:v></x:c></x:row>
    <x:row><x:c r="C4" t="s"><x:v>0</x:v></x:c><x:c r="E4" t="str"><x:f>"x"&amp;"y"</x:f><x:v>xy</x:v></x:c></x:row>
    <x:row r="6"><x:c t="inlineStr"><x:is><x:t>2023001</x:t></x:is></x:c><x:c t="s"><x:v>1</x:v></x:c><x:c s="0"/><x:c t="s"><x:v>2</x:v></x:c><x:c t="s"><x:v>3</x:v></x:c></x:row>
    <x:row r="7"><x:c r="A7" t="inlineStr"><x:is><x:r><x:t>20</x:t></x:r><x:r><x:t>23002</x:t></x:r></x:is></x:c><x:c r="B7" t="b"><x:v>0</x:v></x:c></x:row>
  </x:sheetData>
</x:worksheet>"""

with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml", content_types)
    z.writestr("_rels/.rels", root_rels)
    z.writestr("xl/workbook.xml", workbook)
    z.writestr("xl/_rels/workbook.xml.rels", workbook_rels)
    z.writestr("xl/strings.xml", strings)
    z.writestr("xl/worksheets/other.xml", other)
    z.writestr("xl/worksheets/roster.xml", roster)
