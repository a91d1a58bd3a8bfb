#!/usr/bin/python3
"""Documents that point at a server, and documents whose content is not what
their name says.

usage: make_linked_docs.py OUTDIR PORT

Writes into OUTDIR, every link aimed at http://127.0.0.1:PORT/:
  linked_picture.docx  a Word document whose only picture is linked, not
                       embedded (a relationship with TargetMode="External")
  linked_picture.odt   the same as OpenDocument text (xlink:href to the server)
  page.html            a web page with a remote picture, style sheet, script
                       and frame
  page_as.doc          page.html under a .doc name (as web exports save it)
  rtf_as.doc           a small RTF document under a .doc name
The packages are written with Python's zipfile, element by element, so that
the links are exactly what the test aims at.
"""
import os
import sys
import zipfile

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
FIRST_LINE = "链接图片 LINKED PICTURE"


def docx(path, url):
    content_types = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/word/document.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
        '</Types>')
    rels = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="%s/officeDocument" Target="word/document.xml"/>'
        '</Relationships>' % R)
    doc_rels = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId5" Type="%s/image" Target="%s" TargetMode="External"/>'
        '</Relationships>' % (R, url))
    emu = 1828800  # two inches
    drawing = (
        '<w:drawing><wp:inline xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing">'
        '<wp:extent cx="%d" cy="%d"/><wp:docPr id="1" name="linked"/>'
        '<a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main">'
        '<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">'
        '<pic:pic xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture">'
        '<pic:nvPicPr><pic:cNvPr id="1" name="linked.png"/><pic:cNvPicPr/></pic:nvPicPr>'
        '<pic:blipFill><a:blip r:link="rId5"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>'
        '<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="%d" cy="%d"/></a:xfrm>'
        '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr>'
        '</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing>' % (emu, emu, emu, emu))
    body = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<w:document xmlns:w="%s" xmlns:r="%s"><w:body>'
        '<w:p><w:r><w:rPr><w:b/><w:sz w:val="72"/></w:rPr><w:t>%s</w:t></w:r></w:p>'
        '<w:p><w:r>%s</w:r></w:p>'
        '<w:p><w:r><w:t>正文 body text</w:t></w:r></w:p>'
        '</w:body></w:document>' % (W, R, FIRST_LINE, drawing))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", content_types)
        z.writestr("_rels/.rels", rels)
        z.writestr("word/_rels/document.xml.rels", doc_rels)
        z.writestr("word/document.xml", body)


def odt(path, url):
    content = (
        '<?xml version="1.0" encoding="UTF-8"?>'
        '<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
        'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
        'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
        'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
        'xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.3">'
        '<office:body><office:text>'
        '<text:p>%s</text:p>'
        '<text:p><draw:frame draw:name="linked" text:anchor-type="as-char" svg:width="5cm" svg:height="5cm">'
        '<draw:image xlink:href="%s" xlink:type="simple" xlink:show="embed" xlink:actuate="onLoad"/>'
        '</draw:frame></text:p>'
        '</office:text></office:body></office:document-content>' % (FIRST_LINE, url))
    manifest = (
        '<?xml version="1.0" encoding="UTF-8"?>'
        '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3">'
        '<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.text"/>'
        '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
        '</manifest:manifest>')
    with zipfile.ZipFile(path, "w") as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.text", zipfile.ZIP_STORED)
        z.writestr("content.xml", content, zipfile.ZIP_DEFLATED)
        z.writestr("META-INF/manifest.xml", manifest, zipfile.ZIP_DEFLATED)


def main():
    outdir, port = sys.argv[1], int(sys.argv[2])
    os.makedirs(outdir, exist_ok=True)
    base = "http://127.0.0.1:%d/" % port
    docx(os.path.join(outdir, "linked_picture.docx"), base + "img.png")
    odt(os.path.join(outdir, "linked_picture.odt"), base + "img.png")
    page = ('<html><head><link rel="stylesheet" href="%sstyle.css"><script src="%sscript.js"></script></head>'
            '<body><h1>网页</h1><img src="%spicture.png"><iframe src="%sframe.html"></iframe></body></html>'
            % (base, base, base, base))
    for name in ("page.html", "page_as.doc"):
        with open(os.path.join(outdir, name), "w", encoding="utf-8") as f:
            f.write(page)
    with open(os.path.join(outdir, "rtf_as.doc"), "w", encoding="ascii") as f:
        f.write("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs72\\b RTF FIRST LINE\\b0\\par"
                "\\fs24 body text\\par}")


if __name__ == "__main__":
    main()
