#pragma once
// Open-password protection of workbook packages, whichever scheme a file
// uses: the EncryptionInfo header told apart by its version, unlocking with
// the password, and sealing a package again (always Agile) for a save.
// The schemes live in agile_encryption and standard_encryption, the
// primitives in crypto, the container's description in data_spaces.
#include <string>
#include <string_view>
#include <variant>

#include "office/xlsx/agile_encryption.h"
#include "office/xlsx/secret.h"
#include "office/xlsx/standard_encryption.h"

namespace office::xlsx {

using EncryptionInfo = std::variant<AgileInfo, StandardInfo>;

// Parses the EncryptionInfo stream.  UnsupportedFormat for schemes other than
// Agile and Standard AES; Damaged for broken or out-of-bounds values.
EncryptionInfo parse_encryption_info(std::string_view stream);

// What a save needs to protect the package again with the same password:
// the parameters and the package key found at open.  Secret: never log it.
struct AgileProtection {
  AgileInfo info;
  SecretBytes package_key;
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

}  // namespace office::xlsx
