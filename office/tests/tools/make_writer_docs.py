#!/usr/bin/python3
"""LibreOffice Writer as an independent maker of test documents.

usage: make_writer_docs.py OUTDIR

Writes into OUTDIR:
  two_pages.docx, two_pages.doc  two A4 pages; each starts with a large bold
                                 line (black on page 1, pure blue on page 2),
                                 the rest is small black text
  lesson.docx                    about 25 A4 pages under the header HEADER,
                                 numbered lines of text, the last line large
                                 and pure green
  first_line_red.docx,           two_pages.docx with a pure red (green) first
  first_line_green.docx          line, to tell the page from an office's chrome
  password.doc                   a .doc that opens only with the password "secret"
  macro.odt                      a document carrying a Basic macro
  damaged.docx                   two_pages.docx cut in half
  not_a_document.docx            random bytes
One private headless office instance (own profile, own pipe), always ended.
"""
import os
import random
import sys

import uno
from com.sun.star.style.BreakType import PAGE_BEFORE
from com.sun.star.text.ControlCharacter import PARAGRAPH_BREAK

from lo_tool import Office, prop

FIRST_LINE = "第一行 FIRST LINE"
SECOND_PAGE_LINE = "第二页 PAGE TWO"


def write_two_pages(desktop, outdir, first_colour=0, names=(("two_pages.docx", "MS Word 2007 XML"),
                                                              ("two_pages.doc", "MS Word 97"))):
    doc = desktop.loadComponentFromURL("private:factory/swriter", "_blank", 0, (prop("Hidden", True),))
    text = doc.Text
    cur = text.createTextCursor()

    def line(s, height, bold, page_break=False, colour=0):
        if page_break:
            cur.BreakType = PAGE_BEFORE
        cur.CharHeight = height
        cur.CharHeightAsian = height
        cur.CharWeight = 150.0 if bold else 100.0
        cur.CharWeightAsian = cur.CharWeight
        cur.CharColor = colour
        text.insertString(cur, s, False)
        text.insertControlCharacter(cur, PARAGRAPH_BREAK, False)
        cur.BreakType = 0

    line(FIRST_LINE, 36, True, colour=first_colour)
    for i in range(8):
        line("正文 body text line %d" % (i + 1), 12, False)
    line(SECOND_PAGE_LINE, 36, True, page_break=True, colour=0x0000FF)
    for i in range(8):
        line("第二页正文 page two line %d" % (i + 1), 12, False)
    for name, filt in names:
        url = uno.systemPathToFileUrl(os.path.abspath(os.path.join(outdir, name)))
        doc.storeToURL(url, (prop("FilterName", filt),))
    doc.close(True)


HEADER = "红星小学 三年级语文 教案"
LAST_LINE = "最后一行 LAST LINE"


def write_lesson(desktop, outdir):
    doc = desktop.loadComponentFromURL("private:factory/swriter", "_blank", 0, (prop("Hidden", True),))
    style = doc.StyleFamilies.getByName("PageStyles").getByName("Standard")
    style.HeaderIsOn = True
    header = style.HeaderText
    header.setString(HEADER)
    cur = header.createTextCursor()
    cur.gotoStart(False)
    cur.gotoEnd(True)
    cur.CharHeight = 14
    cur.CharHeightAsian = 14
    text = doc.Text
    cur = text.createTextCursor()
    lines = ["第 %d 行 line %d of the lesson" % (i + 1, i + 1) for i in range(1000)]
    cur.CharHeight = 12
    cur.CharHeightAsian = 12
    text.insertString(cur, "\n".join(lines), False)
    text.insertControlCharacter(cur, PARAGRAPH_BREAK, False)
    cur.CharHeight = 36
    cur.CharHeightAsian = 36
    cur.CharColor = 0x00C000
    text.insertString(cur, LAST_LINE, False)
    url = uno.systemPathToFileUrl(os.path.abspath(os.path.join(outdir, "lesson.docx")))
    doc.storeToURL(url, (prop("FilterName", "MS Word 2007 XML"),))
    doc.close(True)


def write_password_and_macro(desktop, outdir):
    doc = desktop.loadComponentFromURL("private:factory/swriter", "_blank", 0, (prop("Hidden", True),))
    doc.Text.insertString(doc.Text.getEnd(), "有密码的文档", False)
    url = uno.systemPathToFileUrl(os.path.abspath(os.path.join(outdir, "password.doc")))
    doc.storeToURL(url, (prop("FilterName", "MS Word 97"), prop("Password", "secret")))
    libs = doc.BasicLibraries
    lib = libs.getByName("Standard") if libs.hasByName("Standard") else libs.createLibrary("Standard")
    lib.insertByName("Module1", 'Sub Main\n  MsgBox "宏"\nEnd Sub\n')
    url = uno.systemPathToFileUrl(os.path.abspath(os.path.join(outdir, "macro.odt")))
    doc.storeToURL(url, (prop("FilterName", "writer8"),))
    doc.close(True)


def main():
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    office = Office()
    try:
        write_two_pages(office.desktop, outdir)
        write_two_pages(office.desktop, outdir, 0xFF0000, (("first_line_red.docx", "MS Word 2007 XML"),))
        write_two_pages(office.desktop, outdir, 0x00C000, (("first_line_green.docx", "MS Word 2007 XML"),))
        write_password_and_macro(office.desktop, outdir)
        write_lesson(office.desktop, outdir)
    finally:
        office.close()
    with open(os.path.join(outdir, "two_pages.docx"), "rb") as f:
        whole = f.read()
    with open(os.path.join(outdir, "damaged.docx"), "wb") as f:
        f.write(whole[: len(whole) // 2])
    rng = random.Random(12)
    with open(os.path.join(outdir, "not_a_document.docx"), "wb") as f:
        f.write(bytes(rng.randrange(256) for _ in range(6000)))


if __name__ == "__main__":
    main()
