#pragma once
// The cryptographic primitives the open-password schemes are built from,
// over the system's own (platform/os/crypto.h): hashes (one context reused
// across rounds), AES in the two modes the schemes use, HMAC, random bytes,
// Base64.  Keys come and go as SecretBytes.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "office/xlsx/secret.h"
#include "platform/os/crypto.h"

namespace office::xlsx {

using CipherMode = platform::os::crypto::CipherMode;
using Direction = platform::os::crypto::Direction;

class Hash {
 public:
  // "SHA512", "SHA384", "SHA256", "SHA1" (or "SHA-1"), "MD5";
  // UnsupportedFormat for any other name.
  explicit Hash(std::string_view name);
  std::size_t size() const { return size_; }
  const std::string& name() const { return name_; }

  // The digest of the parts one after the other.
  SecretBytes digest(std::initializer_list<std::string_view> parts) const;
  // rounds times h = H(LE32(i) || h), i counting from 0: the password
  // stretching both schemes use.
  SecretBytes stretch(SecretBytes h, std::uint32_t rounds) const;
  // HMAC of data under key.
  SecretBytes hmac(std::string_view key, std::string_view data) const;

 private:
  std::string name_;
  platform::os::crypto::HashKind kind_;
  mutable platform::os::crypto::Hasher hasher_;
  std::size_t size_ = 0;
};

// AES with the key's length (16, 24 or 32 bytes), no padding: data must be
// whole blocks (Damaged otherwise).  iv is ignored for ECB.
std::string aes(Direction direction, CipherMode mode, const SecretBytes& key, std::string_view iv,
                std::string_view data);
// The same when the result is itself key material.
SecretBytes aes_secret(Direction direction, CipherMode mode, const SecretBytes& key, std::string_view iv,
                       std::string_view data);

std::string random_bytes(std::size_t n);
SecretBytes random_secret(std::size_t n);

// Damaged (as encryption data) when text is not Base64.
std::string base64_decode(std::string_view text);
std::string base64_encode(std::string_view data);

}  // namespace office::xlsx
