#pragma once
// The Agile open-password scheme (EncryptionInfo 4.4): its XML description,
// the password check and package key, the segmented package cipher with its
// integrity HMAC, and new keys for saving.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "office/xlsx/secret.h"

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

// The XML after the stream's 8-byte version header.  UnsupportedFormat for
// other ciphers and for files without a password key encryptor; Damaged for
// broken or out-of-range values.
AgileInfo parse_agile_info(std::string_view xml);
// The whole EncryptionInfo stream for info.
std::string agile_info_stream(const AgileInfo& info);

// The package key the password opens (WrongPassword otherwise).
SecretBytes agile_package_key(const AgileInfo& info, const std::string& password);

// The package of an EncryptedPackage stream, its integrity checked, handed
// to sink a segment at a time (cut to the declared size).
void agile_decrypt(const AgileInfo& info, const SecretBytes& key, std::string_view stream,
                   const std::function<void(std::string_view)>& sink);
// The EncryptedPackage stream for package under key with a fresh key-data
// salt (so no segment IV is used twice) and a fresh integrity HMAC, both
// recorded in info.
std::string agile_encrypt(AgileInfo& info, const SecretBytes& key, std::string_view package);

// New parameters for password (AES-256, SHA-512, 100000 rounds, random
// salts) and the random package key they protect.
AgileInfo new_agile_info(const std::string& password, SecretBytes& package_key);

}  // namespace office::xlsx
