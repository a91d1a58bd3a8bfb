#pragma once
// The Standard open-password scheme (EncryptionInfo 2.2, 3.2 and 4.2, AES
// with SHA-1), as other programs write it; the engine reads it and saves
// such workbooks in the Agile scheme.
#include <cstdint>
#include <string>
#include <string_view>

namespace office::xlsx {

struct StandardInfo {
  std::uint32_t flags = 0;
  std::uint32_t alg_id = 0;
  std::uint32_t key_bits = 128;
  std::string salt, encrypted_verifier, encrypted_verifier_hash;
  std::uint32_t verifier_hash_size = 20;
};

// The whole EncryptionInfo stream.  UnsupportedFormat for RC4 and other
// hashes; Damaged for broken or out-of-range values.
StandardInfo parse_standard_info(std::string_view stream);

// The package of an EncryptedPackage stream (WrongPassword, Damaged).
std::string standard_decrypt(const StandardInfo& info, const std::string& password, std::string_view stream);

}  // namespace office::xlsx
