#pragma once
// The open password of a legacy binary workbook: the FILEPASS record's two
// RC4 schemes (the older one with a 40-bit MD5 key, and RC4 CryptoAPI with
// SHA-1), the key of each 1024-byte block of the workbook stream, and the
// stream encrypted and decrypted in place.  Record headers, a few records
// and the sheet offsets of BOUNDSHEET stay in the clear.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "office/xlsx/crypto.h"
#include "office/xlsx/secret.h"

namespace office::xls {

enum class BiffScheme {
  Rc4,           // FILEPASS version 1.1
  Rc4CryptoApi,  // versions 2.2, 3.2 and 4.2
};

// The parsed FILEPASS body.  UnsupportedFormat for XOR obfuscation and any
// other algorithm; Damaged for a broken record.
struct BiffEncryption {
  BiffScheme scheme = BiffScheme::Rc4;
  std::uint32_t key_bits = 40;
  std::string body;           // the whole record body, for a save
  std::size_t salt_at = 0;    // where salt, encrypted verifier and its hash are in body
  std::size_t hash_size = 16;  // of the verifier hash: MD5 16, SHA-1 20
  std::string salt, encrypted_verifier, encrypted_verifier_hash;
};
BiffEncryption parse_file_pass(std::string_view body);

// What the password and the salt give: the key of any block.
class BiffKey {
 public:
  // The key when password opens the file, else nothing.
  static std::optional<BiffKey> unlock(const BiffEncryption& enc, std::string_view password);
  // A new salt and verifier for password, written into enc.body (same
  // length), and the key that goes with them.
  static BiffKey reseal(BiffEncryption& enc, std::string_view password);

  xlsx::SecretBytes block_key(std::uint32_t block) const;

 private:
  BiffKey(const BiffEncryption& enc, std::string_view password, std::string_view salt);
  BiffScheme scheme_;
  std::uint32_t key_bits_;
  xlsx::Hash hash_;
  xlsx::SecretBytes base_;  // RC4: 5 bytes of the salted hash; CryptoAPI: H0
};

// The password a spreadsheet application uses for a workbook that is
// encrypted only to keep it from being changed.
inline constexpr const char* kDefaultOpenPassword = "VelvetSweatshop";

// Encrypts or decrypts (the same operation) a workbook stream in place.
void crypt_workbook_stream(std::string& stream, const BiffKey& key);

}  // namespace office::xls
