#include "office/xlsx/crypto.h"

#include "office/spreadsheet_error.h"
#include "office/xlsx/bytes.h"
#include "office/xlsx/errors.h"

namespace office::xlsx {
namespace {

namespace sys = platform::os::crypto;

constexpr char kWhat[] = "加密信息";

[[noreturn]] void crypto_failure() { damaged("解密失败"); }

void aes_into(Direction direction, CipherMode mode, const SecretBytes& key, std::string_view iv, std::string_view data,
              unsigned char* out) {
  if (data.size() % 16) crypto_failure();
  if (key.size() != 16 && key.size() != 24 && key.size() != 32) crypto_failure();
  if (mode == CipherMode::Cbc && !iv.empty() && iv.size() != 16) crypto_failure();
  const unsigned char zero_iv[16] = {};
  const auto* v = iv.empty() ? zero_iv : reinterpret_cast<const unsigned char*>(iv.data());
  if (!sys::aes(direction, mode, key.data(), key.size(), v, reinterpret_cast<const unsigned char*>(data.data()),
                data.size(), out)) {
    crypto_failure();
  }
}

sys::HashKind kind_of(std::string_view name, const std::string& shown) {
  if (name == "SHA512") return sys::HashKind::Sha512;
  if (name == "SHA384") return sys::HashKind::Sha384;
  if (name == "SHA256") return sys::HashKind::Sha256;
  if (name == "SHA1" || name == "SHA-1") return sys::HashKind::Sha1;
  if (name == "MD5") return sys::HashKind::Md5;  // only the legacy binary workbooks' RC4 keys
  unsupported("不支持的散列算法 " + shown);
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

Hash::Hash(std::string_view name) : name_(name), kind_(kind_of(name, name_)), hasher_(kind_) {
  if (!hasher_) unsupported("不支持的散列算法 " + name_);
  size_ = hasher_.size();
}

SecretBytes Hash::digest(std::initializer_list<std::string_view> parts) const {
  SecretBytes out(size_);
  if (!hasher_.begin()) crypto_failure();
  for (std::string_view p : parts) hasher_.update(p.data(), p.size());
  if (!hasher_.finish(out.data())) crypto_failure();
  return out;
}

SecretBytes Hash::stretch(SecretBytes h, std::uint32_t rounds) const {
  // One context for all rounds: this loop is the whole cost of opening a
  // protected workbook.
  ByteWriter iter(std::string(4, '\0'));
  for (std::uint32_t i = 0; i < rounds; ++i) {
    iter.set_u32(0, i);
    hasher_.begin();
    hasher_.update(iter.str().data(), 4);
    hasher_.update(h.data(), h.size());
    hasher_.finish(h.data());
  }
  return h;
}

SecretBytes Hash::hmac(std::string_view key, std::string_view data) const {
  SecretBytes out(size_);
  if (!sys::hmac(kind_, key, data, out.data())) crypto_failure();
  return out;
}

std::string aes(Direction direction, CipherMode mode, const SecretBytes& key, std::string_view iv,
                std::string_view data) {
  std::string out(data.size(), '\0');
  aes_into(direction, mode, key, iv, data, reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

SecretBytes aes_secret(Direction direction, CipherMode mode, const SecretBytes& key, std::string_view iv,
                       std::string_view data) {
  SecretBytes out(data.size());
  aes_into(direction, mode, key, iv, data, out.data());
  return out;
}

std::string random_bytes(std::size_t n) {
  std::string out(n, '\0');
  if (!sys::random_bytes(reinterpret_cast<unsigned char*>(out.data()), n)) {
    throw SpreadsheetError(SpreadsheetErrorKind::Io, "无法取得随机数");
  }
  return out;
}

SecretBytes random_secret(std::size_t n) {
  SecretBytes out(n);
  if (!sys::random_bytes(out.data(), n)) throw SpreadsheetError(SpreadsheetErrorKind::Io, "无法取得随机数");
  return out;
}

std::string base64_decode(std::string_view text) {
  std::string clean;
  for (char c : text) {
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') clean.push_back(c);
  }
  if (clean.size() % 4) damaged(kWhat, "Base64 长度不对");
  std::string out;
  out.reserve(clean.size() / 4 * 3);
  for (std::size_t i = 0; i < clean.size(); i += 4) {
    const bool last = i + 4 == clean.size();
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = clean[i + k];
      // Padding only at the very end, at most two, and nothing after it.
      if (c == '=' && last && k >= 2 && (k == 3 || clean[i + 3] == '=')) {
        v[k] = 0;
        ++pad;
        continue;
      }
      v[k] = base64_value(c);
      if (v[k] < 0) damaged(kWhat, "Base64 内容不对");
    }
    const unsigned n = (unsigned(v[0]) << 18) | (unsigned(v[1]) << 12) | (unsigned(v[2]) << 6) | unsigned(v[3]);
    out.push_back(static_cast<char>((n >> 16) & 0xFF));
    if (pad < 2) out.push_back(static_cast<char>((n >> 8) & 0xFF));
    if (pad < 1) out.push_back(static_cast<char>(n & 0xFF));
  }
  return out;
}

std::string base64_encode(std::string_view data) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < data.size(); i += 3) {
    const std::size_t left = data.size() - i;
    unsigned n = unsigned(static_cast<unsigned char>(data[i])) << 16;
    if (left > 1) n |= unsigned(static_cast<unsigned char>(data[i + 1])) << 8;
    if (left > 2) n |= unsigned(static_cast<unsigned char>(data[i + 2]));
    out.push_back(kBase64[(n >> 18) & 63]);
    out.push_back(kBase64[(n >> 12) & 63]);
    out.push_back(left > 1 ? kBase64[(n >> 6) & 63] : '=');
    out.push_back(left > 2 ? kBase64[n & 63] : '=');
  }
  return out;
}

}  // namespace office::xlsx
