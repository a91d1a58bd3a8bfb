#!/usr/bin/python3
"""Broken and hostile workbooks for the engine's bad-input tests.

usage: make_bad.py OUTDIR
"""
import base64
import random
import struct
import sys
import zipfile
from pathlib import Path

out = Path(sys.argv[1])
MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"

TYPES = """<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
</Types>"""
ROOT_RELS = """<?xml version="1.0"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="r1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>"""


def workbook(sheet_name="sheet1"):
    return (f'<?xml version="1.0"?><workbook xmlns="{MAIN}" xmlns:r="{REL}"><sheets>'
            f'<sheet name="{sheet_name}" sheetId="1" r:id="rId1"/></sheets></workbook>')


def rels(sheet_target="worksheets/sheet1.xml"):
    return ('<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            f'<Relationship Id="rId1" Type="{REL}/worksheet" Target="{sheet_target}"/>'
            f'<Relationship Id="rId2" Type="{REL}/sharedStrings" Target="sharedStrings.xml"/>'
            '</Relationships>')


SHEET = (f'<?xml version="1.0"?><worksheet xmlns="{MAIN}"><sheetData>'
         '<row r="2"><c r="C2" t="s"><v>0</v></c></row></sheetData></worksheet>')
SST = f'<?xml version="1.0"?><sst xmlns="{MAIN}" count="1" uniqueCount="1"><si><t>40</t></si></sst>'


def package(path, sheet=SHEET, sst=SST, wb=None, wb_rels=None, extra=(), level=6):
    with zipfile.ZipFile(out / path, "w", zipfile.ZIP_DEFLATED, compresslevel=level) as z:
        z.writestr("[Content_Types].xml", TYPES)
        z.writestr("_rels/.rels", ROOT_RELS)
        z.writestr("xl/workbook.xml", wb or workbook())
        z.writestr("xl/_rels/workbook.xml.rels", wb_rels or rels())
        z.writestr("xl/worksheets/sheet1.xml", sheet)
        z.writestr("xl/sharedStrings.xml", sst)
        for name, data in extra:
            z.writestr(name, data)


package("good.xlsx")
# an entry whose inflated size is far beyond any roster
bomb = SHEET.replace("</worksheet>", "<!--" + " " * (80 << 20) + "--></worksheet>")
package("bomb.xlsx", sheet=bomb)
package("doctype.xlsx", sheet='<?xml version="1.0"?><!DOCTYPE worksheet [<!ENTITY big "xxxxxxxx">]>'
        + SHEET.replace('<?xml version="1.0"?>', "").replace("<v>0</v>", "<v>&big;</v>"))
package("entity.xlsx", sst=SST.replace("<t>40</t>", "<t>&undefined;</t>"))
package("nosheet.xlsx", wb=workbook("名单"))
package("hugesst.xlsx", sst=SST.replace('count="1" uniqueCount="1"', 'count="4000000000" uniqueCount="4000000000"'))
package("badindex.xlsx", sheet=SHEET.replace("<v>0</v>", "<v>7</v>"))
package("escape.xlsx", wb_rels=rels("../../../etc/passwd"))
with zipfile.ZipFile(out / "notworkbook.xlsx", "w") as z:
    z.writestr("hello.txt", "not a workbook")

# an entry that declares fewer bytes than it inflates to
package("liar.xlsx", sheet=SHEET.replace("</worksheet>", "<!--" + "y" * 200000 + "--></worksheet>"))
data = bytearray((out / "liar.xlsx").read_bytes())
name = b"xl/worksheets/sheet1.xml"
for sig, size_at in ((b"PK\x03\x04", 22), (b"PK\x01\x02", 24)):
    pos = 0
    while True:
        pos = data.find(sig, pos)
        if pos < 0:
            break
        name_at = pos + (30 if sig == b"PK\x03\x04" else 46)
        if data[name_at:name_at + len(name)] == name:
            struct.pack_into("<I", data, pos + size_at, 1000)
        pos += 4
(out / "liar.xlsx").write_bytes(bytes(data))

(out / "empty.xlsx").write_bytes(b"")
(out / "text.xlsx").write_text("姓名,学号\n")

# 60 MiB of cells without references in rows without numbers (a 70 KB file)
HEAD = f'<?xml version="1.0"?><worksheet xmlns="{MAIN}"><sheetData>'
TAIL = "</sheetData></worksheet>"
row = "<row>" + "<c/>" * 16 + "</row>"
package("cells60m.xlsx", sheet=HEAD + '<row r="2"><c r="C2" t="s"><v>0</v></c></row>'
        + row * ((60 << 20) // len(row)) + TAIL, level=9)
# every row a sheet can have, one number each (about 8 MB on disk)
package("million_rows.xlsx", sheet=HEAD + "".join(
    f'<row r="{i}"><c r="A{i}"><v>{i}</v></c></row>' for i in range(1, 1048577)) + TAIL, level=9)

# The largest workbook the engine accepts: a 300-student roster in a
# worksheet part just under the part cap (the rest random text the roll
# call never reads), a large shared-strings part, the file under the file
# cap.
random.seed(7)
roster = ['<row r="2"><c r="C2"><v>300</v></c></row><row r="3"><c r="C3"><v>300</v></c></row>'
          '<row r="4"><c r="C4" t="inlineStr"><is><t>三年二班</t></is></c></row>']
for i in range(6, 306):
    roster.append(f'<row r="{i}"><c r="A{i}" t="inlineStr"><is><t>2023{i:03d}</t></is></c>'
                  f'<c r="B{i}" t="s"><v>{i}</v></c></row>')
body = "".join(roster)
filler, size, r = [], len(HEAD) + len(body) + len(TAIL) + 4096, 400
while True:
    text = base64.b64encode(random.randbytes(600)).decode()
    item = f'<row r="{r}"><c r="D{r}" t="inlineStr"><is><t>{text}</t></is></c></row>'
    if size + len(item) > (8 << 20):
        break
    filler.append(item)
    size += len(item)
    r += 1
items = "".join(f"<si><t>学生{i}</t></si>" for i in range(250000))
package("ceiling.xlsx", sheet=HEAD + body + "".join(filler) + TAIL,
        sst=f'<?xml version="1.0"?><sst xmlns="{MAIN}" count="250000" uniqueCount="250000">{items}</sst>')
