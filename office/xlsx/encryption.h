#pragma once
// Open-password protection of workbook packages: the EncryptionInfo header,
// key derivation for the Agile and Standard schemes, decryption, and Agile
// encryption for saving a protected workbook protected again.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "office/xlsx/compound_file.h"

namespace office::xlsx {

struct AgileCipher {
  std::uint32_t salt_size = 16;
  std::uint32_t block_size = 16;
  std::uint32_t key_bits = 256;
  std::uint32_t hash_size = 64;
  std::string cipher = "AES";
  std::string chaining = "ChainingModeCBC";
  std::string hash = "SHA512";
  std::string salt;  // raw bytes
};

struct AgileInfo {
  AgileCipher key_data;
  bool has_integrity = false;
  std::string encrypted_hmac_key, encrypted_hmac_value;
  // The password key encryptor.
  AgileCipher password;
  std::uint32_t spin_count = 100000;
  std::string encrypted_verifier_input, encrypted_verifier_hash, encrypted_key_value;
};

struct StandardInfo {
  std::uint32_t flags = 0;
  std::uint32_t alg_id = 0;
  std::uint32_t key_bits = 128;
  std::string salt, encrypted_verifier, encrypted_verifier_hash;
  std::uint32_t verifier_hash_size = 20;
};

using EncryptionInfo = std::variant<AgileInfo, StandardInfo>;

// Parses the EncryptionInfo stream.  UnsupportedFormat for schemes other than
// Agile and Standard AES; Damaged for broken or out-of-bounds values.
EncryptionInfo parse_encryption_info(std::string_view stream);

// What a save needs to protect the package again with the same password:
// the parameters and the package key found at open.  Secret: never log it.
struct AgileProtection {
  AgileInfo info;
  std::string package_key;
  ~AgileProtection();
};

// Unlocks an EncryptedPackage stream with the password.  WrongPassword when
// it does not verify; Damaged when the data does not decrypt or fails its
// integrity check.  For Agile files `reseal` receives what a save can reuse.
std::string unlock_package(const EncryptionInfo& info, std::string_view encrypted_package,
                           const std::string& password, AgileProtection* reseal);

// Whether the streams decrypt, with the known package key, to exactly
// package (the self-check of a save), without a second copy of it.
bool unlocks_to(const AgileProtection& protection, std::string_view encryption_info,
                std::string_view encrypted_package, std::string_view package);

// A fresh Agile protection for password: AES-256, SHA-512, 100000 rounds,
// random salts and package key.
AgileProtection new_agile_protection(const std::string& password);

// The protected file for package: a compound file with EncryptionInfo,
// EncryptedPackage and the data-space description.  Each call draws a new
// key-data salt, so no segment IV is ever reused.
std::string seal_package(AgileProtection& protection, std::string_view package);

// The streams of a protected file, read from its compound file.
struct ProtectedStreams {
  std::string encryption_info;
  std::string encrypted_package;
};

}  // namespace office::xlsx
