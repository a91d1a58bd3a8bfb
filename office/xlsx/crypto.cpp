#include "office/xlsx/crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "office/spreadsheet_error.h"
#include "office/xlsx/bytes.h"
#include "office/xlsx/errors.h"

namespace office::xlsx {
namespace {

constexpr char kWhat[] = "加密信息";

[[noreturn]] void crypto_failure() { damaged("解密失败"); }

using Cipher = CHandle<EVP_CIPHER, EVP_CIPHER_free>;
using CipherContext = CHandle<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>;

void aes_into(Direction direction, CipherMode mode, const SecretBytes& key, std::string_view iv, std::string_view data,
              unsigned char* out, std::size_t& out_size) {
  if (data.size() % 16) crypto_failure();
  std::string name = "AES-" + std::to_string(key.size() * 8) + (mode == CipherMode::Cbc ? "-CBC" : "-ECB");
  Cipher cipher(EVP_CIPHER_fetch(nullptr, name.c_str(), nullptr));
  CipherContext ctx(EVP_CIPHER_CTX_new());
  if (!cipher || !ctx) crypto_failure();
  const auto* v = mode == CipherMode::Ecb || iv.empty() ? nullptr : reinterpret_cast<const unsigned char*>(iv.data());
  if (EVP_CipherInit_ex2(ctx.get(), cipher.get(), key.data(), v, direction == Direction::Encrypt ? 1 : 0, nullptr) != 1) {
    crypto_failure();
  }
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  int n1 = 0, n2 = 0;
  if (EVP_CipherUpdate(ctx.get(), out, &n1, reinterpret_cast<const unsigned char*>(data.data()),
                       static_cast<int>(data.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), out + n1, &n2) != 1) {
    crypto_failure();
  }
  out_size = static_cast<std::size_t>(n1 + n2);
}

}  // namespace

void free_md(evp_md_st* md) { EVP_MD_free(md); }
void free_md_ctx(evp_md_ctx_st* ctx) { EVP_MD_CTX_free(ctx); }

Hash::Hash(std::string_view name) : name_(name) {
  const char* id = nullptr;
  if (name == "SHA512") id = "SHA512";
  else if (name == "SHA384") id = "SHA384";
  else if (name == "SHA256") id = "SHA256";
  else if (name == "SHA1" || name == "SHA-1") id = "SHA1";
  if (!id) unsupported("不支持的散列算法 " + name_);
  md_.reset(EVP_MD_fetch(nullptr, id, nullptr));
  ctx_.reset(EVP_MD_CTX_new());
  if (!md_) unsupported("不支持的散列算法 " + name_);
  if (!ctx_) crypto_failure();
  size_ = static_cast<std::size_t>(EVP_MD_get_size(md_.get()));
}

SecretBytes Hash::digest(std::initializer_list<std::string_view> parts) const {
  SecretBytes out(size_);
  unsigned int len = 0;
  if (EVP_DigestInit_ex2(ctx_.get(), md_.get(), nullptr) != 1) crypto_failure();
  for (std::string_view p : parts) EVP_DigestUpdate(ctx_.get(), p.data(), p.size());
  if (EVP_DigestFinal_ex(ctx_.get(), out.data(), &len) != 1 || len != size_) crypto_failure();
  return out;
}

SecretBytes Hash::stretch(SecretBytes h, std::uint32_t rounds) const {
  // One fetched digest and one context for all rounds: this loop is the
  // whole cost of opening a protected workbook.
  unsigned int len = 0;
  ByteWriter iter(std::string(4, '\0'));
  for (std::uint32_t i = 0; i < rounds; ++i) {
    iter.set_u32(0, i);
    EVP_DigestInit_ex2(ctx_.get(), nullptr, nullptr);
    EVP_DigestUpdate(ctx_.get(), iter.str().data(), 4);
    EVP_DigestUpdate(ctx_.get(), h.data(), h.size());
    EVP_DigestFinal_ex(ctx_.get(), h.data(), &len);
  }
  return h;
}

SecretBytes Hash::hmac(std::string_view key, std::string_view data) const {
  SecretBytes out(size_);
  unsigned int len = 0;
  if (!HMAC(md_.get(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
            data.size(), out.data(), &len) ||
      len != size_) {
    crypto_failure();
  }
  return out;
}

std::string aes(Direction direction, CipherMode mode, const SecretBytes& key, std::string_view iv,
                std::string_view data) {
  std::string out(data.size() + 16, '\0');
  std::size_t n = 0;
  aes_into(direction, mode, key, iv, data, reinterpret_cast<unsigned char*>(out.data()), n);
  out.resize(n);
  return out;
}

SecretBytes aes_secret(Direction direction, CipherMode mode, const SecretBytes& key, std::string_view iv,
                       std::string_view data) {
  SecretBytes out(data.size() + 16);
  std::size_t n = 0;
  aes_into(direction, mode, key, iv, data, out.data(), n);
  out.fit(n, 0);
  return out;
}

std::string random_bytes(std::size_t n) {
  std::string out(n, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1) {
    throw SpreadsheetError(SpreadsheetErrorKind::Io, "无法取得随机数");
  }
  return out;
}

SecretBytes random_secret(std::size_t n) {
  SecretBytes out(n);
  if (RAND_bytes(out.data(), static_cast<int>(n)) != 1) {
    throw SpreadsheetError(SpreadsheetErrorKind::Io, "无法取得随机数");
  }
  return out;
}

std::string base64_decode(std::string_view text) {
  std::string clean;
  for (char c : text) {
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') clean.push_back(c);
  }
  if (clean.size() % 4) damaged(kWhat, "Base64 长度不对");
  std::string out(clean.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(clean.data()), static_cast<int>(clean.size()));
  if (n < 0) damaged(kWhat, "Base64 内容不对");
  std::size_t pad = 0;
  if (!clean.empty() && clean.back() == '=') ++pad;
  if (clean.size() > 1 && clean[clean.size() - 2] == '=') ++pad;
  out.resize(static_cast<std::size_t>(n) - pad);
  return out;
}

std::string base64_encode(std::string_view data) {
  std::string out((data.size() + 2) / 3 * 4 + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

}  // namespace office::xlsx
