#include "fuzz_seeds.h"

#include <cstdlib>
#include <optional>
#include <fstream>
#include <string>

#include "office/xls/biff_encryption.h"
#include "office/xls/biff_records.h"
#include "office/xlsx/bytes.h"
#include "office/xlsx/compound_file.h"
#include "office/xlsx/xlsx_workbook.h"
#include "office/xlsx/zip_format.h"

namespace fuzz {
namespace {

const char kSheet[] =
    "<?xml version=\"1.0\"?>\n<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<x:dimension ref=\"A2:E7\"/><x:sheetData><x:row r=\"2\" spans=\"3:5\"><x:c r=\"C2\"><x:v>40</x:v></x:c>"
    "</x:row><x:row><x:c r=\"C3\" t=\"b\"><x:v>1</x:v></x:c></x:row><x:row r=\"6\"><x:c t=\"inlineStr\"><x:is>"
    "<x:r><x:t>a</x:t></x:r><x:rPh><x:t>b</x:t></x:rPh></x:is></x:c><x:c s=\"1\"><x:f>A1</x:f><x:v>2</x:v></x:c>"
    "<x:c><x:v>3</x:v><x:extLst/></x:c><!-- x --><x:c r=\"E6\" t=\"str\"><x:v><![CDATA[<&>]]></x:v></x:c>"
    "</x:row><x:row r=\"7\"/></x:sheetData></x:worksheet>";

// The smallest workbook package, stored (not deflated) so that mutations
// reach the XML directly.
std::string tiny_package() {
  const char* parts[][2] = {
      {"[Content_Types].xml",
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
      {"_rels/.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"a\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
       "Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml",
       "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets><sheet name=\"Sheet1\" "
       "sheetId=\"1\" r:id=\"b\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"b\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
       "Target=\"s.xml\"/><Relationship Id=\"c\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
       "Target=\"t.xml\"/></Relationships>"},
      {"xl/s.xml",
       "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><dimension ref=\"A2:C6\"/>"
       "<sheetData><row r=\"2\" spans=\"3:3\"><c r=\"C2\"><v>40</v></c></row><row><c r=\"C3\" t=\"b\"><v>1</v></c>"
       "</row><row r=\"4\"><c r=\"C4\" t=\"s\"><v>0</v></c></row><row r=\"6\"><c t=\"inlineStr\"><is><t>a</t></is>"
       "</c><c s=\"1\"><f>A1</f><v>2</v></c></row></sheetData></worksheet>"},
      {"xl/t.xml",
       "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><r><t>x_x0041_</t></r>"
       "<rPh><t>y</t></rPh></si></sst>"},
  };
  using office::xlsx::ByteWriter;
  namespace z = office::xlsx::zipfmt;
  ByteWriter out, cd;
  std::uint16_t count = 0;
  for (auto& p : parts) {
    std::string name = p[0], data = p[1];
    std::uint32_t crc = 0xFFFFFFFF;
    for (unsigned char ch : data) {
      crc ^= ch;
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    crc ^= 0xFFFFFFFF;
    auto offset = static_cast<std::uint32_t>(out.size());
    auto size = static_cast<std::uint32_t>(data.size());
    auto name_size = static_cast<std::uint16_t>(name.size());
    out.u32(z::kLocalSignature).u16(20).u16(0).u16(0).u32(0).u32(crc).u32(size).u32(size).u16(name_size).u16(0);
    out.bytes(name).bytes(data);
    cd.u32(z::kCentralSignature).u16(20).u16(20).u16(0).u16(0).u32(0).u32(crc).u32(size).u32(size).u16(name_size);
    cd.u16(0).u16(0).u16(0).u16(0).u32(0).u32(offset).bytes(name);
    ++count;
  }
  auto cd_offset = static_cast<std::uint32_t>(out.size());
  out.bytes(cd.str());
  out.u32(z::kEndSignature).u16(0).u16(0).u16(count).u16(count).u32(static_cast<std::uint32_t>(cd.size()));
  out.u32(cd_offset).u16(0);
  return out.take();
}

// A worksheet substream with a cell of every kind, row records, a row
// block's DBCELL and the INDEX that points at it, for sheet at `start`.
std::string tiny_sheet(std::size_t start) {
  using office::xlsx::ByteWriter;
  namespace rt = office::xls::rt;
  std::string out;
  auto rec = [&](std::uint16_t type, const ByteWriter& body) { office::xls::append_record(out, type, body.str()); };
  rec(rt::kBof, ByteWriter().u16(0x0600).u16(0x0010).u32(0).u32(0).u32(0));
  const std::size_t index_at = out.size();
  rec(rt::kIndex, ByteWriter().u32(0).u32(1).u32(8).u32(0).u32(0));
  rec(rt::kDefColWidth, ByteWriter().u16(8));
  rec(rt::kDimensions, ByteWriter().u32(1).u32(8).u16(0).u16(6).u16(0));
  const std::size_t first_row = out.size();
  for (std::uint16_t r = 1; r < 8; ++r) {
    rec(rt::kRow, ByteWriter().u16(r).u16(0).u16(6).u16(255).u16(0).u16(0).u16(0x0100).u16(15));
  }
  rec(rt::kNumber, ByteWriter().u16(1).u16(2).u16(15).u64(0x4044000000000000ull));   // C2 = 40
  rec(rt::kRk, ByteWriter().u16(2).u16(2).u16(15).u32((5u << 2) | 2));                // C3 = 5
  rec(rt::kLabelSst, ByteWriter().u16(3).u16(2).u16(15).u32(0));                      // C4
  rec(rt::kMulRk, ByteWriter().u16(4).u16(2).u16(15).u32((1u << 2) | 2).u16(15).u32(0x3FF00000).u16(3));
  rec(rt::kMulBlank, ByteWriter().u16(5).u16(0).u16(15).u16(16).u16(17).u16(2));
  rec(rt::kLabel, ByteWriter().u16(5).u16(3).u16(15).u16(2).u8(1).u16(0x5F20).u16(0x4E09));
  rec(rt::kBoolErr, ByteWriter().u16(6).u16(0).u16(15).u8(1).u8(0));
  rec(rt::kFormula, ByteWriter().u16(6).u16(1).u16(15).u64(0xFFFF000000000000ull).u16(0).u32(0).u16(3)
                        .u8(0x1E).u16(1));
  rec(rt::kString, ByteWriter().u16(3).u8(0).bytes("abc"));
  rec(rt::kBoolErr, ByteWriter().u16(7).u16(0).u16(15).u8(0x2A).u8(1));
  const std::size_t dbcell_at = out.size();
  rec(rt::kDbCell, ByteWriter().u32(static_cast<std::uint32_t>(dbcell_at - first_row)).u16(120).u16(14).u16(14)
                       .u16(14).u16(50).u16(18).u16(65));
  rec(0x023E, ByteWriter().u16(0x06B6).u16(0).u16(0).u16(64).u16(0).u16(0).u32(0));  // WINDOW2
  rec(rt::kEof, ByteWriter());
  ByteWriter w(std::move(out));
  w.set_u32(index_at + 4 + 12, static_cast<std::uint32_t>(start + index_at + 4 + 20));
  w.set_u32(index_at + 4 + 16, static_cast<std::uint32_t>(start + dbcell_at));
  return w.take();
}

// The smallest legacy binary workbook around tiny_sheet(), optionally with
// the older RC4 open password "582qwt".
std::string tiny_xls(bool encrypted) {
  using office::xlsx::ByteWriter;
  namespace rt = office::xls::rt;
  std::string globals;
  auto rec = [&](std::uint16_t type, const ByteWriter& body) { office::xls::append_record(globals, type, body.str()); };
  rec(rt::kBof, ByteWriter().u16(0x0600).u16(0x0005).u32(0).u32(0).u32(0));
  std::optional<office::xls::BiffKey> key;
  if (encrypted) {
    auto enc = office::xls::parse_file_pass(ByteWriter().u16(1).u16(1).u16(1).zeros(48).str());
    key.emplace(office::xls::BiffKey::reseal(enc, "582qwt"));
    office::xls::append_record(globals, rt::kFilePass, enc.body);
  }
  rec(rt::kRecalcId, ByteWriter().u16(0x01C1).u16(0).u32(0x0001E2BA));
  const std::size_t sheet_at = globals.size();
  rec(rt::kBoundSheet, ByteWriter().u32(0).u8(0).u8(0).u8(6).u8(0).bytes("sheet1"));
  // Two strings, the second continued with a new option byte.
  rec(rt::kSst, ByteWriter().u32(2).u32(2).u16(2).u8(1).u16(0x4E09).u16(0x5E74).u16(4).u8(1).u16(0x73ED));
  rec(rt::kContinue, ByteWriter().u8(0).bytes("abc"));
  rec(rt::kEof, ByteWriter());
  const std::size_t start = globals.size();
  ByteWriter w(std::move(globals));
  w.set_u32(sheet_at + 4, static_cast<std::uint32_t>(start));
  std::string stream = w.take() + tiny_sheet(start);
  if (key) office::xls::crypt_workbook_stream(stream, *key);
  office::xlsx::CompoundNode workbook;
  workbook.name = "Workbook";
  workbook.data = stream;
  return office::xlsx::write_compound_file(std::vector<office::xlsx::CompoundNode>{workbook});
}

void put(const std::string& dir, const std::string& name, const std::string& bytes) {
  std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
}

}  // namespace

void write_seeds_if_asked() {
  const char* dir = std::getenv("FUZZ_SEED_DIR");
  if (!dir) return;
  std::string package = tiny_package();
  put(dir, "package.xlsx", package);
  put(dir, "sheet.xml", kSheet);
  std::string sealed = office::xlsx::protect_package(package, "582qwt");
  put(dir, "protected.xlsx", sealed);
  office::xlsx::CompoundFileReader cfb(sealed);
  if (auto info = cfb.read_stream({"EncryptionInfo"})) put(dir, "agile.info", *info);
  // A Standard header: version 3.2, AES-128, SHA-1.
  office::xlsx::ByteWriter header;
  header.u16(3).u16(2).u32(0x24).u32(32);
  header.u32(0x24).u32(0).u32(0x660E).u32(0x8004).u32(128).u32(0x18).u32(0).u32(0);
  header.u32(16).bytes(std::string(16, 's')).bytes(std::string(16, 'v')).u32(20).bytes(std::string(32, 'h'));
  std::string standard = header.take();
  put(dir, "standard.info", standard);
  put(dir, "tiny.xls", tiny_xls(false));
  put(dir, "tiny_rc4.xls", tiny_xls(true));
  put(dir, "sheet.biff", tiny_sheet(0));
}

}  // namespace fuzz
