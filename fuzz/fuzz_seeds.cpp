#include "fuzz_seeds.h"

#include <cstdlib>
#include <fstream>
#include <string>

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
}

}  // namespace fuzz
