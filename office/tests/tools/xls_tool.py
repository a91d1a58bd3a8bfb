#!/usr/bin/python3
"""Legacy binary workbooks (.xls) for the engine's tests, made and read
independently of the engine: xlwt writes them, xlrd reads them (after
msoffcrypto when they are protected), and the BIFF8 work that no Debian
tool does (RC4 CryptoAPI encryption, the row index of the spreadsheet
application's own files) is done here from the published format.

usage:
  xls_tool.py make-xlwt OUTDIR
      xlwt_roster.xls (the roster layout, other sheets, formats, a formula,
      booleans and errors)
  xls_tool.py make-roster FILE ROWS
      a plain roster of ROWS students (xlwt), for the benchmarks
  xls_tool.py make-big FILE ROWS
      a roster of ROWS students with a shared string for each name and
      number (the largest workbooks the engine takes, near its file cap)
  xls_tool.py make-hostile OUTDIR
      workbooks that cost the most memory for their size: blanks.xls (a
      cell record every ten bytes), strings.xls (a million shared strings),
      both just under the engine's cap, and too_big.xls just over it
  xls_tool.py make-biff5 FILE
      a roster in the format before BIFF8 (a "Book" stream, text in code
      page 936), which no Debian tool writes any more
  xls_tool.py encrypt SRC DEST PASSWORD SCHEME [with-encryption-stream]
      SRC (plain) encrypted with SCHEME: rc4, cryptoapi40 or cryptoapi128;
      optionally with a stream "encryption" beside it, as the spreadsheet
      application writes for the document properties it encrypts
  xls_tool.py add-index SRC DEST
      SRC with INDEX and DBCELL records in every worksheet, laid out in
      blocks of 32 rows as the spreadsheet application writes them
  xls_tool.py dump FILE PASSWORD|-
      every cell of every sheet, one a line: SHEET ROW COLUMN KIND VALUE
      (tab-separated; the sheet name and text in hex of their UTF-8; KIND
      n, s, b or e; a number as Python prints it, a boolean 0 or 1, an
      error as its text)
  xls_tool.py layout FILE PASSWORD|-
      JSON: a digest of every stream but the workbook stream, and the
      records of the workbook stream outside the sheets' cell tables
      (sheet offsets, FILEPASS, INDEX and DIMENSIONS left out)
  xls_tool.py check-index FILE PASSWORD|-
      what is wrong with the INDEX and DBCELL records, one a line
"""
import hashlib
import io
import json
import os
import struct
import sys

import olefile
import xlrd

BOF, EOF, FILEPASS, CONTINUE, BOUNDSHEET, EXTSST = 0x0809, 0x000A, 0x002F, 0x003C, 0x0085, 0x00FF
INDEX, DBCELL, ROW, DIMENSIONS, DEFCOLWIDTH = 0x020B, 0x00D7, 0x0208, 0x0200, 0x0055
CELLS = {0x0006, 0x00BD, 0x00BE, 0x00D6, 0x00FD, 0x0201, 0x0203, 0x0204, 0x0205, 0x027E}
AFTER_FORMULA = {0x0207, 0x04BC, 0x0221, 0x0236}
PLAIN = {BOF, FILEPASS, 0x0194, 0x0195, 0x00E1, 0x0196, 0x0138}


# ---------------------------------------------------------------- records

def records(stream):
    out, pos = [], 0
    while pos + 4 <= len(stream):
        rtype, length = struct.unpack_from("<HH", stream, pos)
        out.append((rtype, bytes(stream[pos + 4:pos + 4 + length])))
        pos += 4 + length
    return out, bytes(stream[pos:])


def join(recs, tail=b""):
    return b"".join(struct.pack("<HH", t, len(b)) + b for t, b in recs) + tail


# ------------------------------------------------------ compound file write

def write_cfb(streams):
    """A version 3 compound file holding streams [(name, bytes)] in its root."""
    free, end, fatsect = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD
    body, fat = bytearray(), []

    def chain(data, size):
        if not data:
            return end
        start = len(fat)
        n = (len(data) + size - 1) // size
        fat.extend(start + i + 1 if i + 1 < n else end for i in range(n))
        body.extend(data + b"\0" * (n * size - len(data)))
        return start

    mini, minifat, entries = bytearray(), [], []
    for name, data in streams:
        if 0 < len(data) < 4096:
            start = len(mini) // 64
            n = (len(data) + 63) // 64
            minifat.extend(start + i + 1 if i + 1 < n else end for i in range(n))
            mini.extend(data + b"\0" * (n * 64 - len(data)))
            entries.append([name, 2, start, len(data)])
        else:
            entries.append([name, 2, None, len(data), data])
    for e in entries:
        if e[2] is None:
            e[2] = chain(e[4], 512)
    root_start = chain(bytes(mini), 512)
    mf = b"".join(struct.pack("<I", v) for v in minifat)
    mf += b"\xff" * ((-len(mf)) % 512)
    minifat_start = chain(mf, 512) if minifat else end

    def key(name):
        return (len(name), name.upper())

    order = sorted(range(len(entries)), key=lambda i: key(entries[i][0]))
    dirs = []

    def entry(name, etype, left, right, child, start, size):
        units = name.encode("utf-16-le")
        return (units + b"\0" * (64 - len(units)) + struct.pack("<HBB", len(units) + 2, etype, 1)
                + struct.pack("<III", left, right, child) + b"\0" * 36 + struct.pack("<III", start, size, 0))

    # Siblings chained to the right in name order: a valid search tree.
    dirs.append(entry("Root Entry", 5, free, free, 1 if entries else free, root_start, len(mini)))
    for pos, i in enumerate(order):
        name, _t, start, size = entries[i][:4]
        right = pos + 2 if pos + 1 < len(order) else free
        dirs.append(entry(name, 2, free, right, free, start, size))
    while len(dirs) % 4:
        dirs.append(b"\0" * 64 + struct.pack("<HBB", 0, 0, 0) + struct.pack("<III", free, free, free) + b"\0" * 48)
    dir_start = chain(b"".join(dirs), 512)
    nfat = 1
    while len(fat) + nfat > nfat * 128:
        nfat += 1
    fat_ids = list(range(len(fat), len(fat) + nfat))
    fat.extend([fatsect] * nfat)
    fat.extend([free] * (nfat * 128 - len(fat)))
    body.extend(b"".join(struct.pack("<I", v) for v in fat))
    assert nfat <= 109
    header = (b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + b"\0" * 16 + struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6)
              + b"\0" * 10 + struct.pack("<IIIIIIII", nfat, dir_start, 0, 4096, minifat_start,
                                          len(mf) // 512 if minifat else 0, end, 0))
    header += b"".join(struct.pack("<I", fat_ids[i] if i < nfat else free) for i in range(109))
    return header + bytes(body)


def read_streams(path):
    ole = olefile.OleFileIO(path)
    out = [(e[0], ole.openstream(e).read()) for e in ole.listdir(streams=True, storages=False) if len(e) == 1]
    ole.close()
    return out


def decrypted(path, password):
    """The file's bytes, decrypted when a password is given."""
    data = open(path, "rb").read()
    if password in (None, "-"):
        return data
    import msoffcrypto
    f = msoffcrypto.OfficeFile(io.BytesIO(data))
    f.load_key(password=password)
    out = io.BytesIO()
    f.decrypt(out)
    return out.getvalue()


# ------------------------------------------------------------- encryption

def rc4(key, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) & 0xFF
        s[i], s[j] = s[j], s[i]
    out, i, j = bytearray(), 0, 0
    for byte in data:
        i = (i + 1) & 0xFF
        j = (j + s[i]) & 0xFF
        s[i], s[j] = s[j], s[i]
        out.append(byte ^ s[(s[i] + s[j]) & 0xFF])
    return bytes(out)


class Scheme:
    def __init__(self, name, password, salt):
        self.name, self.salt = name, salt
        pw = password.encode("utf-16-le")
        if name == "rc4":
            h0 = hashlib.md5(pw).digest()[:5]
            self.base = hashlib.md5((h0 + salt) * 16).digest()[:5]
        else:
            self.base = hashlib.sha1(salt + pw).digest()
            self.bits = 40 if name == "cryptoapi40" else 128

    def key(self, block):
        if self.name == "rc4":
            return hashlib.md5(self.base + struct.pack("<I", block)).digest()
        h = hashlib.sha1(self.base + struct.pack("<I", block)).digest()
        return h[:5] + b"\0" * 11 if self.bits == 40 else h[:self.bits // 8]

    def file_pass(self):
        verifier = os.urandom(16)
        if self.name == "rc4":
            enc = rc4(self.key(0), verifier + hashlib.md5(verifier).digest())
            return struct.pack("<HHH", 1, 1, 1) + self.salt + enc
        enc = rc4(self.key(0), verifier + hashlib.sha1(verifier).digest())
        csp = "Microsoft Enhanced Cryptographic Provider v1.0\0".encode("utf-16-le")
        header = struct.pack("<IIIIIIII", 0x04, 0, 0x6801, 0x8004, self.bits, 1, 0, 0) + csp
        return (struct.pack("<HHHII", 1, 4, 2, 0x04, len(header)) + header + struct.pack("<I", 16) + self.salt
                + enc[:16] + struct.pack("<I", 20) + enc[16:])


def encrypt(src, dest, password, scheme_name, extra=None):
    streams = read_streams(src)
    stream = dict(streams)["Workbook"]
    recs, tail = records(stream)
    scheme = Scheme(scheme_name, password, os.urandom(16))
    fp = scheme.file_pass()
    delta = 4 + len(fp)
    # Everything after the BOF moves by the new record: the sheet offsets,
    # the shared strings' index and the sheets' row index move with it.
    out = [recs[0], (FILEPASS, fp)]
    for t, b in recs[1:]:
        if t == BOUNDSHEET:
            b = struct.pack("<I", struct.unpack_from("<I", b, 0)[0] + delta) + b[4:]
        elif t == EXTSST:
            b = bytearray(b)
            for at in range(2, len(b) - 7, 8):
                struct.pack_into("<I", b, at, struct.unpack_from("<I", b, at)[0] + delta)
            b = bytes(b)
        elif t == INDEX:
            b = bytearray(b)
            for at in range(12, len(b) - 3, 4):
                if at > 12 or struct.unpack_from("<I", b, at)[0]:
                    struct.pack_into("<I", b, at, struct.unpack_from("<I", b, at)[0] + delta)
            b = bytes(b)
        out.append((t, b))
    # A tail too short for a record header (xlwt pads its stream with
    # zeros) is dropped: msoffcrypto reads record after record to the end.
    plain = join(out)
    crypt = bytearray(plain)
    pos = 0
    for t, b in out:
        start, stop = pos + 4, pos + 4 + len(b)
        if t == BOUNDSHEET:
            start += 4
        if t not in PLAIN:
            for block in range(start // 1024, (stop + 1023) // 1024 if stop > start else 0):
                ks = rc4(scheme.key(block), bytes(1024))
                lo, hi = max(start, block * 1024), min(stop, block * 1024 + 1024)
                for p in range(lo, hi):
                    crypt[p] ^= ks[p - block * 1024]
        pos = stop
    streams = [(n, bytes(crypt) if n == "Workbook" else d) for n, d in streams]
    if extra == "with-encryption-stream":
        streams.append(("encryption", rc4(scheme.key(0), b"document properties " * 40)))
    open(dest, "wb").write(write_cfb(streams))


# ---------------------------------------------------------------- index

def sheet_parts(stream):
    """[(name, start, end)] of the worksheets, in stream order."""
    recs, _ = records(stream)
    sheets = []
    for t, b in recs:
        if t == BOUNDSHEET:
            n = b[6]
            name = b[8:8 + n].decode("latin-1") if b[7] == 0 else b[8:8 + 2 * n].decode("utf-16-le")
            sheets.append((name, struct.unpack_from("<I", b, 0)[0], b[5]))
        if t == EOF:
            break
    sheets.sort(key=lambda s: s[1])
    out = []
    for i, (name, start, kind) in enumerate(sheets):
        end = sheets[i + 1][1] if i + 1 < len(sheets) else len(stream)
        out.append((name, start, end, kind))
    return out


def add_index(src, dest):
    streams = read_streams(src)
    stream = dict(streams)["Workbook"]
    parts = sheet_parts(stream)
    out = bytearray(stream[:parts[0][1]])  # the globals
    starts = []
    for name, start, end, kind in parts:
        starts.append(len(out))
        recs, tail = records(stream[start:end])
        first = next((k for k, (t, _b) in enumerate(recs) if t == ROW or t in CELLS), None)
        if kind != 0 or first is None:
            out += join(recs, tail)
            continue
        rows, k, last = {}, first, None
        while k < len(recs) and (recs[k][0] in CELLS or recs[k][0] in (ROW, CONTINUE) or recs[k][0] in AFTER_FORMULA):
            t, b = recs[k]
            if t == ROW or t in CELLS:
                last = struct.unpack_from("<H", b, 0)[0]
                entry = rows.setdefault(last, {"row": None, "cells": []})
                if t == ROW:
                    entry["row"] = (t, b)
                else:
                    entry["cells"].append([(t, b)])
            else:
                rows[last]["cells"][-1].append((t, b))
            k += 1
        head, after = recs[:first], recs[k:]
        blocks = sorted({r // 32 for r in rows})
        base = len(out)
        body = bytearray(join([head[0], (INDEX, bytes(16 + 4 * len(blocks)))]))
        index_at = 4 + len(head[0][1]) + 4
        defcol = 0
        for t, b in head[1:]:
            if t == DEFCOLWIDTH:
                defcol = base + len(body)
            body += join([(t, b)])
        dbcells = []
        for blk in blocks:
            rs = [r for r in sorted(rows) if r // 32 == blk]
            first_row = base + len(body)
            for r in rs:
                if rows[r]["row"]:
                    body += join([rows[r]["row"]])
            firsts = []
            for r in rs:
                firsts.append(base + len(body))
                for group in rows[r]["cells"]:
                    body += join(group)
            here = base + len(body)
            dbcells.append(here)
            db = struct.pack("<I", here - first_row)
            ref = first_row + 20
            for f in firsts:
                db += struct.pack("<H", f - ref)
                ref = f
            body += join([(DBCELL, db)])
        body += join(after, tail)
        struct.pack_into("<IIII", body, index_at, 0, min(rows), max(rows) + 1, defcol)
        for n, p in enumerate(dbcells):
            struct.pack_into("<I", body, index_at + 16 + 4 * n, p)
        out += body
    # The sheet offsets in the globals, in the order of the BOUNDSHEET records.
    order = sorted(range(len(parts)), key=lambda i: parts[i][1])
    by_start = {parts[i][1]: starts[i] for i in order}
    pos = 0
    while pos + 4 <= parts[0][1]:
        t, length = struct.unpack_from("<HH", out, pos)
        if t == BOUNDSHEET:
            struct.pack_into("<I", out, pos + 4, by_start[struct.unpack_from("<I", out, pos + 4)[0]])
        pos += 4 + length
    streams = [(nm, bytes(out) if nm == "Workbook" else d) for nm, d in streams]
    open(dest, "wb").write(write_cfb(streams))


def index_problems(stream):
    """What is wrong with the INDEX and DBCELL records of each worksheet."""
    problems = []
    for name, start, end, kind in sheet_parts(stream):
        recs, _ = records(stream[start:end])
        pos = start
        where, index, dbcells, rows_at, defcol = {}, None, [], [], None
        for t, b in recs:
            where[pos] = (t, b)
            if t == INDEX:
                index = b
            if t == DEFCOLWIDTH:
                defcol = pos
            if t == DBCELL:
                dbcells.append(pos)
            pos += 4 + len(b)
        if index is None:
            continue
        listed = [struct.unpack_from("<I", index, 16 + 4 * i)[0] for i in range((len(index) - 16) // 4)]
        if listed != dbcells:
            problems.append("%s: INDEX lists %s, the DBCELL records are at %s" % (name, listed, dbcells))
        if defcol is not None and struct.unpack_from("<I", index, 12)[0] != defcol:
            problems.append("%s: INDEX points at %d for DEFCOLWIDTH, it is at %d"
                            % (name, struct.unpack_from("<I", index, 12)[0], defcol))
        for at in dbcells:
            b = where[at][1]
            first_row = at - struct.unpack_from("<I", b, 0)[0]
            if where.get(first_row, (None,))[0] != ROW:
                problems.append("%s: DBCELL at %d does not point at a ROW record" % (name, at))
                continue
            ref = first_row + 20
            for i in range((len(b) - 4) // 2):
                ref += struct.unpack_from("<H", b, 4 + 2 * i)[0]
                t = where.get(ref, (None,))[0]
                if t not in CELLS and t != ROW and t != DBCELL:
                    problems.append("%s: DBCELL at %d, row %d points at no cell" % (name, at, i))
    return problems


def layout(path, password):
    data = decrypted(path, password)
    ole = olefile.OleFileIO(data)
    others = {}
    for e in ole.listdir(streams=True, storages=False):
        name = "/".join(e)
        if name != "Workbook":
            others[name] = hashlib.sha256(ole.openstream(e).read()).hexdigest()
    stream = ole.openstream("Workbook").read()
    recs, tail = records(stream)
    kept = []
    in_table = False
    for t, b in recs:
        if t in CELLS or t in (ROW, DBCELL) or (in_table and (t in AFTER_FORMULA or t == CONTINUE)):
            in_table = True
            continue
        in_table = False
        if t in (INDEX, DIMENSIONS, FILEPASS, 0):
            continue
        if t == BOUNDSHEET:
            b = b[4:]
        kept.append("%04x:%s" % (t, b.hex()))
    return {"streams": others, "records": kept}


# ------------------------------------------------------------------- dump

def dump(path, password):
    book = xlrd.open_workbook(file_contents=decrypted(path, password), formatting_info=False)
    lines = []
    for sheet in book.sheets():
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    continue
                if cell.ctype == xlrd.XL_CELL_TEXT:
                    kind, value = "s", cell.value.encode("utf-8").hex()
                elif cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                    kind, value = "n", repr(float(cell.value))
                elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
                    kind, value = "b", str(int(cell.value))
                else:
                    kind, value = "e", xlrd.error_text_from_code.get(cell.value, "#N/A")
                lines.append("\t".join([sheet.name.encode("utf-8").hex(), str(r + 1), str(c + 1), kind, value]))
    return "\n".join(lines)


# ------------------------------------------------------------------- xlwt

def make_xlwt(outdir):
    import xlwt
    book = xlwt.Workbook(encoding="utf-8")
    bold = xlwt.easyxf("font: bold on; pattern: pattern solid, fore_colour yellow")
    date = xlwt.easyxf(num_format_str="yyyy-mm-dd")
    notes = book.add_sheet("说明")
    notes.write(0, 0, "本工作簿由 xlwt 生成", bold)
    sheet = book.add_sheet("Sheet1")
    sheet.write(0, 0, "随机点名名单", bold)
    sheet.write(1, 1, "总人数")
    sheet.write(1, 2, 40)
    sheet.write(2, 1, "参加抽签人数")
    sheet.write(2, 2, 5)
    sheet.write(3, 1, "班级名称")
    sheet.write(3, 2, "三年二班")
    for i in range(1, 41):
        sheet.write(i + 4, 0, "2026%03d" % i)
        sheet.write(i + 4, 1, "学生%d" % i)
    sheet.write(5, 2, 7)            # an old draw order
    sheet.write(6, 2, "", bold)     # a formatted empty cell
    sheet.write(7, 2, True)
    sheet.write(8, 2, 2.5)
    sheet.write(5, 3, 45000, date)
    sheet.write(6, 3, xlwt.Formula("C2*2"))
    sheet.write(7, 3, "备注")
    for c in range(4, 10):
        sheet.write(10, c, c * 10)  # numbers side by side
    sheet.col(2).width = 4000
    other = book.add_sheet("成绩")
    for r in range(30):
        other.write(r, 0, "学生%d" % (r + 1))
        other.write(r, 1, 60 + r)
    book.save(os.path.join(outdir, "xlwt_roster.xls"))


def make_roster(path, rows):
    import xlwt
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("sheet1")
    sheet.write(1, 1, "总人数")
    sheet.write(1, 2, rows)
    sheet.write(2, 1, "参加抽签人数")
    sheet.write(2, 2, rows)
    sheet.write(3, 1, "班级名称")
    sheet.write(3, 2, "三年二班")
    for i in range(1, rows + 1):
        sheet.write(i + 4, 0, "2023%03d" % i)
        sheet.write(i + 4, 1, "学生%d" % i)
    book.save(path)


def make_big(path, rows):
    strings = []
    for i in range(rows):
        strings += ["2023%06d" % i, "学生%d" % i]
    sst, body = [], struct.pack("<II", len(strings), len(strings))
    for text in strings:
        units = text.encode("utf-16-le")
        item = struct.pack("<HB", len(text), 1) + units
        if len(body) + len(item) > 8224:
            sst.append(body)
            body = b""
            # A string that starts a CONTINUE record starts whole there.
        body += item
    sst.append(body)
    glob = [(BOF, struct.pack("<HHHHII", 0x0600, 5, 0, 0, 0, 6)), (0x01C1, struct.pack("<HHI", 0x01C1, 0, 0)),
            (BOUNDSHEET, struct.pack("<IBBBB", 0, 0, 0, 6, 0) + b"sheet1"), (0x00FC, sst[0])]
    glob += [(CONTINUE, b) for b in sst[1:]] + [(EOF, b"")]
    cells = [(BOF, struct.pack("<HHHHII", 0x0600, 0x10, 0, 0, 0, 6)),
             (DIMENSIONS, struct.pack("<IIHHH", 1, rows + 5, 0, 4, 0))]
    cells.append((0x0203, struct.pack("<HHHd", 1, 2, 15, float(rows))))
    for i in range(rows):
        r = i + 5
        cells.append((ROW, struct.pack("<HHHHHHHH", r, 0, 4, 255, 0, 0, 0x100, 15)))
        cells.append((0x00FD, struct.pack("<HHHI", r, 0, 15, 2 * i)))
        cells.append((0x00FD, struct.pack("<HHHI", r, 1, 15, 2 * i + 1)))
        cells.append((0x027E, struct.pack("<HHHI", r, 3, 15, (i << 2) | 2)))
    cells.append((EOF, b""))
    g = join(glob)
    glob[2] = (BOUNDSHEET, struct.pack("<IBBBB", len(g), 0, 0, 6, 0) + b"sheet1")
    open(path, "wb").write(write_cfb([("Workbook", join(glob) + join(cells))]))


def make_hostile(outdir):
    cap = 6 << 20

    def workbook(sst_bodies, cells):
        glob = [(BOF, struct.pack("<HHHHII", 0x0600, 5, 0, 0, 0, 6)),
                (BOUNDSHEET, struct.pack("<IBBBB", 0, 0, 0, 6, 0) + b"sheet1")]
        if sst_bodies:
            glob += [(0x00FC, sst_bodies[0])] + [(CONTINUE, b) for b in sst_bodies[1:]]
        glob.append((EOF, b""))
        start = len(join(glob))
        glob[1] = (BOUNDSHEET, struct.pack("<IBBBB", start, 0, 0, 6, 0) + b"sheet1")
        sheet = join([(BOF, struct.pack("<HHHHII", 0x0600, 0x10, 0, 0, 0, 6)),
                      (DIMENSIONS, struct.pack("<IIHHH", 0, 65536, 0, 256, 0))])
        return join(glob) + sheet + cells + join([(EOF, b"")])

    def blanks(n):
        rec = struct.pack("<HH", 0x0201, 6)
        return b"".join(rec + struct.pack("<HHH", i % 65536, (i // 65536) % 256, 15) for i in range(n))

    overhead = 96 * 1024  # the compound file's own sectors
    n = (cap - overhead) // 10
    open(os.path.join(outdir, "blanks.xls"), "wb").write(write_cfb([("Workbook", workbook([], blanks(n)))]))
    # A million one-character strings, four bytes each, in full records.
    count = 1000000
    item = struct.pack("<HB", 1, 0) + b"x"
    per = 8224 // 4
    bodies = [struct.pack("<II", count, count) + item * (per - 2)]
    left = count - (per - 2)
    while left > 0:
        k = min(per, left)
        bodies.append(item * k)
        left -= k
    rest = (cap - overhead - 4 * count - 4 * len(bodies)) // 10
    open(os.path.join(outdir, "strings.xls"), "wb").write(write_cfb([("Workbook", workbook(bodies, blanks(rest)))]))
    open(os.path.join(outdir, "too_big.xls"), "wb").write(
        write_cfb([("Workbook", workbook([], blanks((cap + 65536) // 10)))]))


def make_biff5(path):
    def bof(kind):
        return (BOF, struct.pack("<HHHH", 0x0500, kind, 0x1000, 1996))

    def label(r, c, text):
        raw = text.encode("gbk")
        return (0x0204, struct.pack("<HHHH", r, c, 15, len(raw)) + raw)

    def number(r, c, v):
        return (0x0203, struct.pack("<HHHd", r, c, 15, v))

    cells = [label(1, 1, "总人数"), number(1, 2, 3), label(2, 1, "参加抽签人数"), number(2, 2, 2),
             label(3, 1, "班级名称"), label(3, 2, "三年二班")]
    for i in range(1, 4):
        cells += [label(i + 4, 0, "2026%03d" % i), label(i + 4, 1, "学生%d" % i)]
    sheet = [bof(0x0010), (DIMENSIONS, struct.pack("<HHHHH", 1, 8, 0, 3, 0))] + cells + [(EOF, b"")]
    name = "sheet1".encode("ascii")
    glob = [bof(0x0005), (0x0042, struct.pack("<H", 936)), (BOUNDSHEET, struct.pack("<IH", 0, 0) + bytes([len(name)]) + name),
            (EOF, b"")]
    start = len(join(glob))
    glob[2] = (BOUNDSHEET, struct.pack("<IH", start, 0) + bytes([len(name)]) + name)
    open(path, "wb").write(write_cfb([("Book", join(glob) + join(sheet))]))


def main():
    cmd = sys.argv[1]
    if cmd == "make-xlwt":
        make_xlwt(sys.argv[2])
    elif cmd == "make-roster":
        make_roster(sys.argv[2], int(sys.argv[3]))
    elif cmd == "make-big":
        make_big(sys.argv[2], int(sys.argv[3]))
    elif cmd == "make-hostile":
        make_hostile(sys.argv[2])
    elif cmd == "make-biff5":
        make_biff5(sys.argv[2])
    elif cmd == "encrypt":
        encrypt(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5], sys.argv[6] if len(sys.argv) > 6 else None)
    elif cmd == "add-index":
        add_index(sys.argv[2], sys.argv[3])
    elif cmd == "dump":
        print(dump(sys.argv[2], sys.argv[3]))
    elif cmd == "layout":
        print(json.dumps(layout(sys.argv[2], sys.argv[3]), sort_keys=True))
    elif cmd == "check-index":
        ole = olefile.OleFileIO(decrypted(sys.argv[2], sys.argv[3]))
        for line in index_problems(ole.openstream("Workbook").read()):
            print(line)
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
