// Fuzzes the EncryptionInfo parser (Agile XML and Standard binary headers)
// and the unlocking that follows it.  The password rounds are capped so a
// single input cannot take long.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz_seeds.h"
#include "office/spreadsheet_error.h"
#include "office/xlsx/encryption.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::write_seeds_if_asked();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    office::xlsx::EncryptionInfo info = office::xlsx::parse_encryption_info(bytes);
    if (auto* agile = std::get_if<office::xlsx::AgileInfo>(&info)) {
      if (agile->spin_count > 1000) agile->spin_count = 1000;
      office::xlsx::AgileProtection reseal;
      std::string package(8 + 4096 + 16, '\0');
      package[0] = 16;
      office::xlsx::unlock_package(info, package, "582qwt", &reseal);
    }
  } catch (const base::Error&) {
  }
  return 0;
}
