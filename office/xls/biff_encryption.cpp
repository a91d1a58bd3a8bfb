#include "office/xls/biff_encryption.h"

#include <algorithm>

#include "office/xls/biff_records.h"
#include "office/xls/rc4.h"
#include "office/xlsx/bytes.h"
#include "office/xlsx/errors.h"
#include "office/xlsx/utf16.h"

namespace office::xls {
namespace {

constexpr char kWhat[] = "加密记录";
constexpr std::size_t kBlockBytes = 1024;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kVerifierBytes = 16;
constexpr std::uint32_t kAlgRc4 = 0x6801;
constexpr std::uint32_t kAlgSha1 = 0x8004;
constexpr std::uint32_t kFlagCryptoApi = 0x04;
constexpr std::uint32_t kFlagAes = 0x20;

// Records whose bodies are never encrypted.
bool stays_plain(std::uint16_t type) {
  switch (type) {
    case rt::kBof:
    case rt::kFilePass:
    case rt::kUsrExcl:
    case rt::kFileLock:
    case rt::kInterfaceHdr:
    case rt::kRrdInfo:
    case rt::kRrdHead:
      return true;
    default:
      return false;
  }
}

}  // namespace

BiffEncryption parse_file_pass(std::string_view body) {
  xlsx::ByteReader in(body, kWhat);
  BiffEncryption enc;
  enc.body = std::string(body);
  std::uint16_t type = in.u16(0);
  if (type == 0) xlsx::unsupported("旧版工作簿用的是早期的异或加密，内置引擎不能打开");
  if (type != 1) xlsx::unsupported("旧版工作簿的加密方式不认识");
  std::uint16_t major = in.u16(2), minor = in.u16(4);
  if (major == 1 && minor == 1) {
    enc.scheme = BiffScheme::Rc4;
    enc.key_bits = 40;
    enc.salt_at = 6;
    enc.hash_size = 16;
  } else if ((major == 2 || major == 3 || major == 4) && minor == 2) {
    enc.scheme = BiffScheme::Rc4CryptoApi;
    std::uint32_t header_size = in.u32(10);
    if (header_size < 32 || header_size > body.size()) xlsx::damaged(kWhat, "加密头的大小不对");
    std::size_t h = 14;
    std::uint32_t flags = in.u32(h);
    std::uint32_t alg = in.u32(h + 8), alg_hash = in.u32(h + 12), key_bits = in.u32(h + 16);
    if ((flags & kFlagAes) || !(flags & kFlagCryptoApi) || (alg != kAlgRc4 && alg != 0) ||
        (alg_hash != kAlgSha1 && alg_hash != 0)) {
      xlsx::unsupported("旧版工作簿的加密算法不认识");
    }
    if (key_bits == 0) key_bits = 40;
    if (key_bits < 40 || key_bits > 128 || key_bits % 8) xlsx::unsupported("旧版工作簿的密钥长度不认识");
    enc.key_bits = key_bits;
    std::size_t v = h + header_size;
    if (in.u32(v) != kSaltBytes) xlsx::damaged(kWhat, "盐的大小不对");
    enc.salt_at = v + 4;
    if (in.u32(v + 4 + kSaltBytes + kVerifierBytes) != 20) xlsx::damaged(kWhat, "校验值的大小不对");
    enc.hash_size = 20;
  } else {
    xlsx::unsupported("旧版工作簿的加密版本不认识");
  }
  std::size_t at = enc.salt_at;
  enc.salt = std::string(in.bytes(at, kSaltBytes));
  enc.encrypted_verifier = std::string(in.bytes(at + kSaltBytes, kVerifierBytes));
  // CryptoAPI keeps the verifier hash's size between the two.
  std::size_t hash_at = at + kSaltBytes + kVerifierBytes + (enc.scheme == BiffScheme::Rc4CryptoApi ? 4 : 0);
  enc.encrypted_verifier_hash = std::string(in.bytes(hash_at, enc.hash_size));
  return enc;
}

BiffKey::BiffKey(const BiffEncryption& enc, std::string_view password, std::string_view salt)
    : scheme_(enc.scheme), key_bits_(enc.key_bits), hash_(enc.scheme == BiffScheme::Rc4 ? "MD5" : "SHA1") {
  std::string units = xlsx::utf8_to_utf16le(password);
  xlsx::SecretBytes pw = xlsx::SecretBytes::adopt(units);
  if (scheme_ == BiffScheme::Rc4CryptoApi) {
    base_ = hash_.digest({salt, pw.view()});
    return;
  }
  xlsx::SecretBytes h0 = hash_.digest({pw.view()});
  std::string buffer;
  for (int i = 0; i < 16; ++i) {
    buffer.append(h0.view().substr(0, 5));
    buffer.append(salt);
  }
  xlsx::SecretBytes intermediate = xlsx::SecretBytes::adopt(buffer);
  base_ = hash_.digest({intermediate.view()});
  base_.fit(5, 0);
}

xlsx::SecretBytes BiffKey::block_key(std::uint32_t block) const {
  std::string b = xlsx::le32(block);
  xlsx::SecretBytes h = hash_.digest({base_.view(), b});
  if (scheme_ == BiffScheme::Rc4) return h;  // all 16 bytes
  // A 40-bit CryptoAPI key is 5 bytes of the hash and 11 zero bytes.
  if (key_bits_ == 40) {
    h.fit(5, 0);
    h.fit(16, 0);
  } else {
    h.fit(key_bits_ / 8, 0);
  }
  return h;
}

std::optional<BiffKey> BiffKey::unlock(const BiffEncryption& enc, std::string_view password) {
  BiffKey key(enc, password, enc.salt);
  xlsx::SecretBytes k0 = key.block_key(0);
  std::string data = enc.encrypted_verifier + enc.encrypted_verifier_hash;
  Rc4(k0.view()).apply(data.data(), data.size());
  xlsx::SecretBytes plain = xlsx::SecretBytes::adopt(data);
  xlsx::SecretBytes expected = key.hash_.digest({plain.view().substr(0, kVerifierBytes)});
  if (!xlsx::equal_in_constant_time(expected.view().substr(0, enc.hash_size),
                                    plain.view().substr(kVerifierBytes, enc.hash_size))) {
    return std::nullopt;
  }
  return key;
}

BiffKey BiffKey::reseal(BiffEncryption& enc, std::string_view password) {
  std::string salt = xlsx::random_bytes(kSaltBytes);
  BiffKey key(enc, password, salt);
  xlsx::SecretBytes verifier = xlsx::random_secret(kVerifierBytes);
  xlsx::SecretBytes hash = key.hash_.digest({verifier.view()});
  std::string data = std::string(verifier.view()) + std::string(hash.view().substr(0, enc.hash_size));
  Rc4(key.block_key(0).view()).apply(data.data(), data.size());
  enc.salt = salt;
  enc.encrypted_verifier = data.substr(0, kVerifierBytes);
  enc.encrypted_verifier_hash = data.substr(kVerifierBytes);
  xlsx::ByteWriter body(enc.body);
  std::string fields = enc.salt + enc.encrypted_verifier;
  if (enc.scheme == BiffScheme::Rc4CryptoApi) fields += xlsx::le32(static_cast<std::uint32_t>(enc.hash_size));
  fields += enc.encrypted_verifier_hash;
  std::string out = body.take();
  out.replace(enc.salt_at, fields.size(), fields);
  enc.body = std::move(out);
  return key;
}

void crypt_workbook_stream(std::string& stream, const BiffKey& key) {
  std::uint32_t block = 0;
  bool have_block = false;
  std::string key_stream(kBlockBytes, '\0');
  auto crypt = [&](std::size_t from, std::size_t to) {
    while (from < to) {
      std::uint32_t b = static_cast<std::uint32_t>(from / kBlockBytes);
      if (!have_block || b != block) {
        block = b;
        have_block = true;
        std::fill(key_stream.begin(), key_stream.end(), '\0');
        Rc4(key.block_key(block).view()).apply(key_stream.data(), key_stream.size());
      }
      std::size_t in_block = from % kBlockBytes;
      std::size_t n = std::min(to - from, kBlockBytes - in_block);
      for (std::size_t i = 0; i < n; ++i) stream[from + i] ^= key_stream[in_block + i];
      from += n;
    }
  };
  // Headers are read in the clear either way, so the walk is the same
  // before and after.
  RecordWalker walk(stream);
  Record r;
  while (walk.next(r)) {
    if (stays_plain(r.type) || r.body.empty()) continue;
    std::size_t begin = r.offset + 4;
    if (r.type == rt::kBoundSheet) begin += std::min<std::size_t>(4, r.body.size());  // the sheet's offset
    crypt(begin, r.end());
  }
  std::fill(key_stream.begin(), key_stream.end(), '\0');
}

}  // namespace office::xls
