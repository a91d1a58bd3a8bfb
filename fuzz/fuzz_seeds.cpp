#include "fuzz_seeds.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include "office/xlsx/compound_file.h"
#include "office/xlsx/xlsx_workbook.h"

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
  auto le = [](std::string& s, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  std::string out, cd;
  int count = 0;
  for (auto& p : parts) {
    std::string name = p[0], data = p[1];
    std::uint32_t crc = 0xFFFFFFFF;
    for (unsigned char ch : data) {
      crc ^= ch;
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    crc ^= 0xFFFFFFFF;
    std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    le(out, 0x04034b50, 4); le(out, 20, 2); le(out, 0, 2); le(out, 0, 2); le(out, 0, 4);
    le(out, crc, 4); le(out, data.size(), 4); le(out, data.size(), 4); le(out, name.size(), 2); le(out, 0, 2);
    out += name + data;
    le(cd, 0x02014b50, 4); le(cd, 20, 2); le(cd, 20, 2); le(cd, 0, 2); le(cd, 0, 2); le(cd, 0, 4);
    le(cd, crc, 4); le(cd, data.size(), 4); le(cd, data.size(), 4); le(cd, name.size(), 2); le(cd, 0, 2);
    le(cd, 0, 2); le(cd, 0, 2); le(cd, 0, 2); le(cd, 0, 4); le(cd, offset, 4);
    cd += name;
    ++count;
  }
  std::uint32_t cd_offset = static_cast<std::uint32_t>(out.size());
  out += cd;
  le(out, 0x06054b50, 4); le(out, 0, 2); le(out, 0, 2); le(out, count, 2); le(out, count, 2);
  le(out, cd.size(), 4); le(out, cd_offset, 4); le(out, 0, 2);
  return out;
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
  std::string standard("\x03\x00\x02\x00\x24\x00\x00\x00", 8);
  auto le = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) standard.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  le(32); le(0x24); le(0); le(0x660E); le(0x8004); le(128); le(0x18); le(0); le(0);
  le(16);
  standard += std::string(16, 's') + std::string(16, 'v');
  le(20);
  standard += std::string(32, 'h');
  put(dir, "standard.info", standard);
}

}  // namespace fuzz
