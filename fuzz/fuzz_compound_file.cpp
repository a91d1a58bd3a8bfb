// Fuzzes the compound file reader: header, allocation tables, directory
// tree, mini stream, and reading every stream a protected workbook has.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_seeds.h"
#include "office/spreadsheet_error.h"
#include "office/xlsx/compound_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::write_seeds_if_asked();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    office::xlsx::CompoundFileReader cfb(bytes);
    cfb.root_names();
    cfb.read_stream({"EncryptionInfo"});
    cfb.read_stream({"EncryptedPackage"});
    cfb.read_stream({"\x06" "DataSpaces", "TransformInfo", "StrongEncryptionTransform", "\x06Primary"});
    cfb.has_stream({"Workbook"});
  } catch (const base::Error&) {
  }
  return 0;
}
