#include "office/xlsx/standard_encryption.h"

#include "office/spreadsheet_error.h"
#include "office/xlsx/bytes.h"
#include "office/xlsx/crypto.h"
#include "office/xlsx/errors.h"
#include "office/xlsx/utf16.h"

namespace office::xlsx {
namespace {

constexpr char kWhat[] = "加密信息";
constexpr std::uint32_t kAes128 = 0x660E, kAes192 = 0x660F, kAes256 = 0x6610, kSha1 = 0x8004;
constexpr std::uint32_t kFlagsAes = 0x24, kFlagExternal = 0x10;
constexpr std::uint32_t kRounds = 50000;

// The key: the stretched password hash, made one block longer with the
// 0x36 and 0x5C pads and cut to the key size.
SecretBytes derive_key(const StandardInfo& st, const std::string& password) {
  Hash sha1("SHA1");
  std::string utf16 = utf8_to_utf16le(password);
  SecretBytes pw = SecretBytes::adopt(utf16);
  SecretBytes h = sha1.stretch(sha1.digest({st.salt, pw.view()}), kRounds);
  SecretBytes hf = sha1.digest({h.view(), le32(0)});
  SecretBytes b1(64), b2(64);
  for (std::size_t i = 0; i < 64; ++i) {
    unsigned char x = i < hf.size() ? hf.data()[i] : 0;
    b1.data()[i] = static_cast<unsigned char>(0x36 ^ x);
    b2.data()[i] = static_cast<unsigned char>(0x5C ^ x);
  }
  SecretBytes x1 = sha1.digest({b1.view()}), x2 = sha1.digest({b2.view()});
  SecretBytes key(x1.size() + x2.size());
  std::copy(x1.data(), x1.data() + x1.size(), key.data());
  std::copy(x2.data(), x2.data() + x2.size(), key.data() + x1.size());
  key.fit(st.key_bits / 8, 0);
  return key;
}

}  // namespace

StandardInfo parse_standard_info(std::string_view s) {
  ByteReader in(s, kWhat);
  StandardInfo info;
  info.flags = in.u32(4);
  std::uint32_t header_size = in.u32(8);
  if (header_size < 32 || header_size > 1024 || 12 + header_size > s.size()) damaged(kWhat, "头的长度不对");
  std::size_t h = 12;
  std::uint32_t flags = in.u32(h);
  info.alg_id = in.u32(h + 8);
  std::uint32_t hash_id = in.u32(h + 12);
  info.key_bits = in.u32(h + 16);
  if ((flags & kFlagsAes) != kFlagsAes || (flags & kFlagExternal)) unsupported("不支持的标准加密方式（只支持 AES）");
  if (info.alg_id == 0) info.alg_id = kAes128;
  if (info.alg_id != kAes128 && info.alg_id != kAes192 && info.alg_id != kAes256) unsupported("不支持的加密算法");
  std::uint32_t expect_bits = info.alg_id == kAes128 ? 128 : info.alg_id == kAes192 ? 192 : 256;
  if (info.key_bits == 0) info.key_bits = expect_bits;
  if (info.key_bits != expect_bits) damaged(kWhat, "密钥长度不对");
  if (hash_id != 0 && hash_id != kSha1) unsupported("不支持的散列算法");
  std::size_t v = 12 + header_size;
  if (in.u32(v) != 16) damaged(kWhat, "盐的长度不对");
  if (!in.has(v, 4 + 16 + 16 + 4 + 32)) damaged(kWhat, "校验数据不完整");
  info.salt = std::string(in.bytes(v + 4, 16));
  info.encrypted_verifier = std::string(in.bytes(v + 20, 16));
  info.verifier_hash_size = in.u32(v + 36);
  if (info.verifier_hash_size != 20) damaged(kWhat, "校验散列长度不对");
  info.encrypted_verifier_hash = std::string(in.bytes(v + 40, 32));
  return info;
}

std::string standard_decrypt(const StandardInfo& st, const std::string& password, std::string_view stream) {
  SecretBytes key = derive_key(st, password);
  SecretBytes verifier = aes_secret(Direction::Decrypt, CipherMode::Ecb, key, {}, st.encrypted_verifier);
  SecretBytes verifier_hash = aes_secret(Direction::Decrypt, CipherMode::Ecb, key, {}, st.encrypted_verifier_hash);
  SecretBytes expect = Hash("SHA1").digest({verifier.view()});
  if (!equal_in_constant_time(verifier_hash.view().substr(0, 20), expect.view())) {
    throw SpreadsheetError(SpreadsheetErrorKind::WrongPassword, "打开密码不正确");
  }
  if (stream.size() < 8) damaged(kWhat, "加密包太短");
  std::uint64_t size = ByteReader(stream, kWhat).u64(0);
  std::string_view data = stream.substr(8);
  // Some writers leave a partial block at the end; only whole blocks count.
  data = data.substr(0, data.size() / 16 * 16);
  if (size > data.size()) damaged(kWhat, "加密包的大小不对");
  std::string package = aes(Direction::Decrypt, CipherMode::Ecb, key, {}, data);
  package.resize(static_cast<std::size_t>(size));
  return package;
}

}  // namespace office::xlsx
