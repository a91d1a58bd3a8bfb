#include "office/xlsx/encryption.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "office/spreadsheet_error.h"
#include "office/xlsx/limits.h"
#include "office/xlsx/utf16.h"
#include "office/xlsx/xml.h"

namespace office::xlsx {
namespace {

[[noreturn]] void damaged(const std::string& why) {
  throw SpreadsheetError(SpreadsheetErrorKind::Damaged, "加密信息损坏：" + why);
}
[[noreturn]] void unsupported(const std::string& why) {
  throw SpreadsheetError(SpreadsheetErrorKind::UnsupportedFormat, why);
}
[[noreturn]] void crypto_failure() {
  throw SpreadsheetError(SpreadsheetErrorKind::Damaged, "解密失败");
}

const char kBlockVerifierInput[] = "\xFE\xA7\xD2\x76\x3B\x4B\x9E\x79";
const char kBlockVerifierHash[] = "\xD7\xAA\x0F\x6D\x30\x61\x34\x4E";
const char kBlockKeyValue[] = "\x14\x6E\x0B\xE7\xAB\xAC\xD0\xD6";
const char kBlockHmacKey[] = "\x5F\xB2\xAD\x01\x0C\xB9\xE1\xF6";
const char kBlockHmacValue[] = "\xA0\x67\x7F\x02\xB2\x2C\x84\x33";
constexpr std::size_t kSegment = 4096;

std::string le32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}
std::uint32_t get32(std::string_view b, std::size_t at) {
  if (at + 4 > b.size()) damaged("长度不够");
  const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t get64(std::string_view b, std::size_t at) {
  return get32(b, at) | (static_cast<std::uint64_t>(get32(b, at + 4)) << 32);
}

struct MdDeleter {
  void operator()(EVP_MD* m) const { EVP_MD_free(m); }
};
struct MdCtxDeleter {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct CipherDeleter {
  void operator()(EVP_CIPHER* c) const { EVP_CIPHER_free(c); }
};
struct CipherCtxDeleter {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Md = std::unique_ptr<EVP_MD, MdDeleter>;

Md fetch_md(const std::string& name) {
  const char* id = nullptr;
  if (name == "SHA512") id = "SHA512";
  else if (name == "SHA384") id = "SHA384";
  else if (name == "SHA256") id = "SHA256";
  else if (name == "SHA1" || name == "SHA-1") id = "SHA1";
  if (!id) unsupported("不支持的散列算法 " + name);
  Md md(EVP_MD_fetch(nullptr, id, nullptr));
  if (!md) unsupported("不支持的散列算法 " + name);
  return md;
}

// Digest of the concatenation of parts.
std::string digest(const EVP_MD* md, std::initializer_list<std::string_view> parts) {
  std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!ctx || EVP_DigestInit_ex2(ctx.get(), md, nullptr) != 1) crypto_failure();
  for (std::string_view p : parts) EVP_DigestUpdate(ctx.get(), p.data(), p.size());
  if (EVP_DigestFinal_ex(ctx.get(), out, &len) != 1) crypto_failure();
  return std::string(reinterpret_cast<char*>(out), len);
}

// Cut to n bytes or pad with `pad`.
std::string fit(std::string s, std::size_t n, char pad) {
  s.resize(n, pad);
  return s;
}

std::string aes(bool encrypt, const std::string& mode, const std::string& key, std::string_view iv,
                std::string_view data) {
  if (data.size() % 16) crypto_failure();
  std::string name = "AES-" + std::to_string(key.size() * 8) + "-" + mode;
  std::unique_ptr<EVP_CIPHER, CipherDeleter> cipher(EVP_CIPHER_fetch(nullptr, name.c_str(), nullptr));
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter> ctx(EVP_CIPHER_CTX_new());
  if (!cipher || !ctx) crypto_failure();
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  const auto* v = iv.empty() ? nullptr : reinterpret_cast<const unsigned char*>(iv.data());
  if (EVP_CipherInit_ex2(ctx.get(), cipher.get(), k, v, encrypt ? 1 : 0, nullptr) != 1) crypto_failure();
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  std::string out(data.size() + 16, '\0');
  int n1 = 0, n2 = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_CipherUpdate(ctx.get(), o, &n1, reinterpret_cast<const unsigned char*>(data.data()),
                       static_cast<int>(data.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), o + n1, &n2) != 1) {
    crypto_failure();
  }
  out.resize(static_cast<std::size_t>(n1 + n2));
  return out;
}

std::string random_bytes(std::size_t n) {
  std::string out(n, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1) {
    throw SpreadsheetError(SpreadsheetErrorKind::Io, "无法取得随机数");
  }
  return out;
}

std::string base64_decode(std::string_view text) {
  std::string clean;
  for (char c : text) {
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') clean.push_back(c);
  }
  if (clean.size() % 4) damaged("Base64 长度不对");
  std::string out(clean.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(clean.data()),
                          static_cast<int>(clean.size()));
  if (n < 0) damaged("Base64 内容不对");
  std::size_t pad = 0;
  if (!clean.empty() && clean.back() == '=') ++pad;
  if (clean.size() > 1 && clean[clean.size() - 2] == '=') ++pad;
  out.resize(static_cast<std::size_t>(n) - pad);
  return out;
}

std::string base64_encode(std::string_view data) {
  std::string out((data.size() + 2) / 3 * 4 + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(data.data()),
                          static_cast<int>(data.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::uint32_t number_attr(pugi::xml_node n, const char* name, std::uint32_t lo, std::uint32_t hi) {
  pugi::xml_attribute a = n.attribute(name);
  if (!a) damaged(std::string("缺少 ") + name);
  std::string_view v = a.value();
  if (v.empty() || v.size() > 9 || v.find_first_not_of("0123456789") != std::string_view::npos) {
    damaged(std::string(name) + " 不是数");
  }
  std::uint32_t x = static_cast<std::uint32_t>(std::stoul(std::string(v)));
  if (x < lo || x > hi) damaged(std::string(name) + " 超出范围");
  return x;
}

AgileCipher parse_cipher(pugi::xml_node n) {
  AgileCipher c;
  c.salt_size = number_attr(n, "saltSize", 1, 64);
  c.block_size = number_attr(n, "blockSize", 2, 4096);
  c.key_bits = number_attr(n, "keyBits", 8, 512);
  c.hash_size = number_attr(n, "hashSize", 1, 64);
  c.cipher = n.attribute("cipherAlgorithm").value();
  c.chaining = n.attribute("cipherChaining").value();
  c.hash = n.attribute("hashAlgorithm").value();
  c.salt = base64_decode(n.attribute("saltValue").value());
  if (c.cipher != "AES") unsupported("不支持的加密算法 " + c.cipher);
  if (c.chaining != "ChainingModeCBC") unsupported("不支持的分组模式 " + c.chaining);
  if (c.key_bits != 128 && c.key_bits != 192 && c.key_bits != 256) damaged("密钥长度不对");
  if (c.block_size != 16) damaged("分组大小不对");
  if (c.salt.size() != c.salt_size) damaged("盐的长度不对");
  Md md = fetch_md(c.hash);
  if (static_cast<std::uint32_t>(EVP_MD_get_size(md.get())) != c.hash_size) damaged("散列长度不对");
  return c;
}

pugi::xml_node child_local(pugi::xml_node parent, std::string_view local) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && local_name(c.name()) == local) return c;
  }
  return {};
}

AgileInfo parse_agile(std::string_view xml) {
  pugi::xml_document doc;
  parse_xml(doc, std::string(xml), "加密信息");
  pugi::xml_node root = doc.document_element();
  if (local_name(root.name()) != "encryption") damaged("根元素不对");
  AgileInfo info;
  pugi::xml_node key_data = child_local(root, "keyData");
  if (!key_data) damaged("缺少 keyData");
  info.key_data = parse_cipher(key_data);
  if (pugi::xml_node di = child_local(root, "dataIntegrity")) {
    info.has_integrity = true;
    info.encrypted_hmac_key = base64_decode(di.attribute("encryptedHmacKey").value());
    info.encrypted_hmac_value = base64_decode(di.attribute("encryptedHmacValue").value());
  }
  pugi::xml_node encryptors = child_local(root, "keyEncryptors");
  pugi::xml_node password;
  for (pugi::xml_node e = encryptors.first_child(); e; e = e.next_sibling()) {
    if (local_name(e.name()) != "keyEncryptor") continue;
    if (std::string_view(e.attribute("uri").value()) !=
        "http://schemas.microsoft.com/office/2006/keyEncryptor/password") {
      continue;
    }
    password = child_local(e, "encryptedKey");
    break;
  }
  if (!password) unsupported("没有密码加密项（可能是证书加密）");
  info.password = parse_cipher(password);
  info.spin_count = number_attr(password, "spinCount", 0, kMaxSpinCount);
  info.encrypted_verifier_input = base64_decode(password.attribute("encryptedVerifierHashInput").value());
  info.encrypted_verifier_hash = base64_decode(password.attribute("encryptedVerifierHashValue").value());
  info.encrypted_key_value = base64_decode(password.attribute("encryptedKeyValue").value());
  auto whole_blocks = [](const std::string& s) { return !s.empty() && s.size() % 16 == 0 && s.size() <= 1024; };
  if (!whole_blocks(info.encrypted_verifier_input) || !whole_blocks(info.encrypted_verifier_hash) ||
      !whole_blocks(info.encrypted_key_value)) {
    damaged("密钥数据长度不对");
  }
  if (info.has_integrity && (!whole_blocks(info.encrypted_hmac_key) || !whole_blocks(info.encrypted_hmac_value))) {
    damaged("完整性数据长度不对");
  }
  return info;
}

StandardInfo parse_standard(std::string_view s) {
  StandardInfo info;
  info.flags = get32(s, 4);
  std::uint32_t header_size = get32(s, 8);
  if (header_size < 32 || header_size > 1024 || 12 + header_size > s.size()) damaged("头的长度不对");
  std::size_t h = 12;
  std::uint32_t flags = get32(s, h);
  info.alg_id = get32(s, h + 8);
  std::uint32_t hash_id = get32(s, h + 12);
  info.key_bits = get32(s, h + 16);
  if ((flags & 0x24) != 0x24 || (flags & 0x10)) unsupported("不支持的标准加密方式（只支持 AES）");
  if (info.alg_id == 0) info.alg_id = 0x660E;
  if (info.alg_id != 0x660E && info.alg_id != 0x660F && info.alg_id != 0x6610) unsupported("不支持的加密算法");
  std::uint32_t expect_bits = info.alg_id == 0x660E ? 128 : info.alg_id == 0x660F ? 192 : 256;
  if (info.key_bits == 0) info.key_bits = expect_bits;
  if (info.key_bits != expect_bits) damaged("密钥长度不对");
  if (hash_id != 0 && hash_id != 0x8004) unsupported("不支持的散列算法");
  std::size_t v = 12 + header_size;
  std::uint32_t salt_size = get32(s, v);
  if (salt_size != 16) damaged("盐的长度不对");
  if (v + 4 + 16 + 16 + 4 + 32 > s.size()) damaged("校验数据不完整");
  info.salt = std::string(s.substr(v + 4, 16));
  info.encrypted_verifier = std::string(s.substr(v + 20, 16));
  info.verifier_hash_size = get32(s, v + 36);
  if (info.verifier_hash_size != 20) damaged("校验散列长度不对");
  info.encrypted_verifier_hash = std::string(s.substr(v + 40, 32));
  return info;
}

std::string agile_password_hash(const AgileCipher& c, std::uint32_t spin, const std::string& password) {
  Md md = fetch_md(c.hash);
  std::string pw = utf8_to_utf16le(password);
  unsigned char h[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex2(ctx.get(), md.get(), nullptr) != 1) crypto_failure();
  EVP_DigestUpdate(ctx.get(), c.salt.data(), c.salt.size());
  EVP_DigestUpdate(ctx.get(), pw.data(), pw.size());
  EVP_DigestFinal_ex(ctx.get(), h, &len);
  OPENSSL_cleanse(pw.data(), pw.size());
  // One fetched digest and one context for all rounds: this loop is the
  // whole cost of opening a protected workbook.
  for (std::uint32_t i = 0; i < spin; ++i) {
    unsigned char iter[4] = {static_cast<unsigned char>(i), static_cast<unsigned char>(i >> 8),
                             static_cast<unsigned char>(i >> 16), static_cast<unsigned char>(i >> 24)};
    EVP_DigestInit_ex2(ctx.get(), nullptr, nullptr);
    EVP_DigestUpdate(ctx.get(), iter, 4);
    EVP_DigestUpdate(ctx.get(), h, len);
    EVP_DigestFinal_ex(ctx.get(), h, &len);
  }
  std::string out(reinterpret_cast<char*>(h), len);
  OPENSSL_cleanse(h, sizeof h);
  return out;
}

std::string agile_block_key(const AgileCipher& c, const std::string& h, const char* block) {
  Md md = fetch_md(c.hash);
  return fit(digest(md.get(), {h, std::string_view(block, 8)}), c.key_bits / 8, '\x36');
}

std::string agile_iv(const AgileCipher& c, std::string_view block) {
  Md md = fetch_md(c.hash);
  return fit(digest(md.get(), {c.salt, block}), c.block_size, '\x36');
}

std::string pad16(std::string_view s) {
  std::string out(s);
  out.resize((out.size() + 15) / 16 * 16, '\0');
  return out;
}

std::string hmac(const std::string& hash, std::string_view key, std::string_view data) {
  Md md = fetch_md(hash);
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!HMAC(md.get(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(data.data()), data.size(), out, &len)) {
    crypto_failure();
  }
  return std::string(reinterpret_cast<char*>(out), len);
}

// The package of an Agile EncryptedPackage stream, the integrity checked,
// handed to sink one segment at a time (truncated to the declared size).
void agile_decrypt(const AgileInfo& info, const std::string& key, std::string_view stream,
                   const std::function<void(std::string_view)>& sink) {
  if (stream.size() < 8) damaged("加密包太短");
  std::uint64_t size = get64(stream, 0);
  std::string_view data = stream.substr(8);
  if (size > data.size() || size > kMaxFileBytes) damaged("加密包的大小不对");
  if (data.size() % 16) damaged("加密包的长度不是分组的整数倍");
  if (info.has_integrity) {
    std::string hkey = aes(false, "CBC", key, agile_iv(info.key_data, {kBlockHmacKey, 8}),
                           info.encrypted_hmac_key);
    std::string hval = aes(false, "CBC", key, agile_iv(info.key_data, {kBlockHmacValue, 8}),
                           info.encrypted_hmac_value);
    if (hkey.size() < info.key_data.hash_size || hval.size() < info.key_data.hash_size) damaged("完整性数据太短");
    hkey.resize(info.key_data.hash_size);
    hval.resize(info.key_data.hash_size);
    std::string mac = hmac(info.key_data.hash, hkey, stream);
    OPENSSL_cleanse(hkey.data(), hkey.size());
    if (mac.size() != hval.size() || CRYPTO_memcmp(mac.data(), hval.data(), mac.size()) != 0) {
      throw SpreadsheetError(SpreadsheetErrorKind::Damaged, "加密包的完整性校验失败");
    }
  }
  Md md = fetch_md(info.key_data.hash);
  std::uint64_t done = 0;
  for (std::size_t off = 0, i = 0; off < data.size() && done < size; off += kSegment, ++i) {
    std::string_view seg = data.substr(off, std::min(kSegment, data.size() - off));
    std::string iv = fit(digest(md.get(), {info.key_data.salt, le32(static_cast<std::uint32_t>(i))}),
                         info.key_data.block_size, '\x36');
    std::string plain = aes(false, "CBC", key, iv, seg);
    std::size_t keep = static_cast<std::size_t>(std::min<std::uint64_t>(plain.size(), size - done));
    sink(std::string_view(plain).substr(0, keep));
    done += keep;
  }
}

std::string agile_decrypt(const AgileInfo& info, const std::string& key, std::string_view stream) {
  std::string out;
  out.reserve(stream.size());
  agile_decrypt(info, key, stream, [&](std::string_view seg) { out.append(seg); });
  return out;
}

std::string encryption_info_xml(const AgileInfo& i) {
  auto cipher_attrs = [](const AgileCipher& c) {
    return "saltSize=\"" + std::to_string(c.salt_size) + "\" blockSize=\"" + std::to_string(c.block_size) +
           "\" keyBits=\"" + std::to_string(c.key_bits) + "\" hashSize=\"" + std::to_string(c.hash_size) +
           "\" cipherAlgorithm=\"" + c.cipher + "\" cipherChaining=\"" + c.chaining +
           "\" hashAlgorithm=\"" + c.hash + "\" saltValue=\"" + base64_encode(c.salt) + "\"";
  };
  std::string x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
      "<encryption xmlns=\"http://schemas.microsoft.com/office/2006/encryption\" "
      "xmlns:p=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\" "
      "xmlns:c=\"http://schemas.microsoft.com/office/2006/keyEncryptor/certificate\">";
  x += "<keyData " + cipher_attrs(i.key_data) + "/>";
  x += "<dataIntegrity encryptedHmacKey=\"" + base64_encode(i.encrypted_hmac_key) +
       "\" encryptedHmacValue=\"" + base64_encode(i.encrypted_hmac_value) + "\"/>";
  x += "<keyEncryptors><keyEncryptor uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">";
  x += "<p:encryptedKey spinCount=\"" + std::to_string(i.spin_count) + "\" " + cipher_attrs(i.password) +
       " encryptedVerifierHashInput=\"" + base64_encode(i.encrypted_verifier_input) +
       "\" encryptedVerifierHashValue=\"" + base64_encode(i.encrypted_verifier_hash) +
       "\" encryptedKeyValue=\"" + base64_encode(i.encrypted_key_value) + "\"/>";
  x += "</keyEncryptor></keyEncryptors></encryption>";
  return x;
}

std::string lp_unicode(const std::string& utf8) {
  std::string u = utf8_to_utf16le(utf8);
  std::string out = le32(static_cast<std::uint32_t>(u.size())) + u;
  out.resize((out.size() + 3) / 4 * 4, '\0');
  return out;
}

std::vector<CompoundNode> data_spaces() {
  auto stream = [](const char* name, std::string data) {
    CompoundNode n;
    n.name = name;
    n.data = std::move(data);
    return n;
  };
  auto storage = [](const char* name, std::vector<CompoundNode> children) {
    CompoundNode n;
    n.name = name;
    n.is_storage = true;
    n.children = std::move(children);
    return n;
  };
  std::string version = lp_unicode("Microsoft.Container.DataSpaces") +
                        std::string("\x01\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00", 12);
  std::string entry = le32(1) + le32(0) + lp_unicode("EncryptedPackage") + lp_unicode("StrongEncryptionDataSpace");
  std::string map = le32(8) + le32(1) + le32(static_cast<std::uint32_t>(entry.size() + 4)) + entry;
  std::string info = le32(8) + le32(1) + lp_unicode("StrongEncryptionTransform");
  std::string id = lp_unicode("{FF9A3F03-56EF-4613-BDD5-5A41C1D07246}");
  std::string primary = le32(static_cast<std::uint32_t>(8 + id.size())) + le32(1) + id +
                        lp_unicode("Microsoft.Container.EncryptionTransform") +
                        std::string("\x01\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00", 12) +
                        le32(0) + le32(0) + le32(0) + le32(4);
  std::vector<CompoundNode> children;
  children.push_back(stream("Version", version));
  children.push_back(stream("DataSpaceMap", map));
  children.push_back(storage("DataSpaceInfo", {stream("StrongEncryptionDataSpace", info)}));
  children.push_back(storage("TransformInfo",
                             {storage("StrongEncryptionTransform", {stream("\x06Primary", primary)})}));
  std::vector<CompoundNode> out;
  out.push_back(storage("\x06" "DataSpaces", std::move(children)));
  return out;
}

}  // namespace

EncryptionInfo parse_encryption_info(std::string_view s) {
  if (s.size() < 8) damaged("太短");
  std::uint16_t major = static_cast<std::uint16_t>(static_cast<unsigned char>(s[0]) | (static_cast<unsigned char>(s[1]) << 8));
  std::uint16_t minor = static_cast<std::uint16_t>(static_cast<unsigned char>(s[2]) | (static_cast<unsigned char>(s[3]) << 8));
  if (major == 4 && minor == 4) {
    if (get32(s, 4) != 0x40) damaged("标志不对");
    if (s.size() > (1u << 20)) damaged("太长");
    return parse_agile(s.substr(8));
  }
  if ((major == 2 || major == 3 || major == 4) && minor == 2) return parse_standard(s);
  if ((major == 3 || major == 4) && minor == 3) unsupported("不支持可扩展加密方式");
  unsupported("不认识的加密版本");
}

AgileProtection::~AgileProtection() { OPENSSL_cleanse(package_key.data(), package_key.size()); }

std::string unlock_package(const EncryptionInfo& info, std::string_view stream, const std::string& password,
                           AgileProtection* reseal) {
  if (const auto* a = std::get_if<AgileInfo>(&info)) {
    std::string h = agile_password_hash(a->password, a->spin_count, password);
    std::string k_in = agile_block_key(a->password, h, kBlockVerifierInput);
    std::string k_hash = agile_block_key(a->password, h, kBlockVerifierHash);
    std::string k_key = agile_block_key(a->password, h, kBlockKeyValue);
    OPENSSL_cleanse(h.data(), h.size());
    std::string iv = fit(a->password.salt, a->password.block_size, '\x36');
    std::string input = aes(false, "CBC", k_in, iv, a->encrypted_verifier_input);
    std::string hash = aes(false, "CBC", k_hash, iv, a->encrypted_verifier_hash);
    input.resize(std::min<std::size_t>(input.size(), a->password.salt_size));
    Md md = fetch_md(a->password.hash);
    std::string expect = digest(md.get(), {input});
    if (hash.size() < expect.size() || CRYPTO_memcmp(hash.data(), expect.data(), expect.size()) != 0) {
      throw SpreadsheetError(SpreadsheetErrorKind::WrongPassword, "打开密码不正确");
    }
    std::string key = aes(false, "CBC", k_key, iv, a->encrypted_key_value);
    if (key.size() < a->key_data.key_bits / 8) damaged("包密钥太短");
    key.resize(a->key_data.key_bits / 8);
    std::string package = agile_decrypt(*a, key, stream);
    if (reseal) {
      reseal->info = *a;
      reseal->package_key = key;
    }
    OPENSSL_cleanse(key.data(), key.size());
    return package;
  }
  const auto& st = std::get<StandardInfo>(info);
  Md sha1 = fetch_md("SHA1");
  std::string pw = utf8_to_utf16le(password);
  std::string h = digest(sha1.get(), {st.salt, pw});
  OPENSSL_cleanse(pw.data(), pw.size());
  for (std::uint32_t i = 0; i < 50000; ++i) h = digest(sha1.get(), {le32(i), h});
  std::string hf = digest(sha1.get(), {h, le32(0)});
  std::string b1(64, '\x36'), b2(64, '\x5C');
  for (std::size_t i = 0; i < hf.size(); ++i) {
    b1[i] = static_cast<char>(b1[i] ^ hf[i]);
    b2[i] = static_cast<char>(b2[i] ^ hf[i]);
  }
  std::string key = (digest(sha1.get(), {b1}) + digest(sha1.get(), {b2})).substr(0, st.key_bits / 8);
  std::string verifier = aes(false, "ECB", key, {}, st.encrypted_verifier);
  std::string vhash = aes(false, "ECB", key, {}, st.encrypted_verifier_hash);
  std::string expect = digest(sha1.get(), {verifier});
  if (CRYPTO_memcmp(vhash.data(), expect.data(), 20) != 0) {
    throw SpreadsheetError(SpreadsheetErrorKind::WrongPassword, "打开密码不正确");
  }
  if (stream.size() < 8) damaged("加密包太短");
  std::uint64_t size = get64(stream, 0);
  std::string_view data = stream.substr(8);
  // Some writers leave a partial block at the end; only whole blocks count.
  data = data.substr(0, data.size() / 16 * 16);
  if (size > data.size()) damaged("加密包的大小不对");
  std::string package = aes(false, "ECB", key, {}, data);
  OPENSSL_cleanse(key.data(), key.size());
  package.resize(static_cast<std::size_t>(size));
  return package;
}

bool unlocks_to(const AgileProtection& p, std::string_view encryption_info, std::string_view encrypted_package,
                std::string_view package) {
  EncryptionInfo info = parse_encryption_info(encryption_info);
  const auto* a = std::get_if<AgileInfo>(&info);
  if (!a) damaged("不是 Agile 加密");
  std::size_t at = 0;
  bool same = true;
  agile_decrypt(*a, p.package_key, encrypted_package, [&](std::string_view seg) {
    same = same && package.substr(at, seg.size()) == seg;
    at += seg.size();
  });
  return same && at == package.size();
}

AgileProtection new_agile_protection(const std::string& password) {
  AgileProtection p;
  AgileInfo& i = p.info;
  i.key_data.salt = random_bytes(16);
  i.password.salt = random_bytes(16);
  i.spin_count = 100000;
  p.package_key = random_bytes(32);
  std::string h = agile_password_hash(i.password, i.spin_count, password);
  std::string iv = i.password.salt;
  std::string verifier = random_bytes(16);
  Md md = fetch_md(i.password.hash);
  i.encrypted_verifier_input = aes(true, "CBC", agile_block_key(i.password, h, kBlockVerifierInput), iv, verifier);
  i.encrypted_verifier_hash = aes(true, "CBC", agile_block_key(i.password, h, kBlockVerifierHash), iv,
                                  pad16(digest(md.get(), {verifier})));
  i.encrypted_key_value = aes(true, "CBC", agile_block_key(i.password, h, kBlockKeyValue), iv, p.package_key);
  OPENSSL_cleanse(h.data(), h.size());
  return p;
}

std::string seal_package(AgileProtection& p, std::string_view package) {
  AgileInfo& i = p.info;
  i.key_data.salt = random_bytes(i.key_data.salt_size);
  Md md = fetch_md(i.key_data.hash);
  std::string stream = le32(static_cast<std::uint32_t>(package.size())) +
                       le32(static_cast<std::uint32_t>(static_cast<std::uint64_t>(package.size()) >> 32));
  stream.reserve(8 + package.size() + 16);
  for (std::size_t off = 0, n = 0; off < package.size(); off += kSegment, ++n) {
    std::string seg = pad16(package.substr(off, std::min(kSegment, package.size() - off)));
    std::string iv = fit(digest(md.get(), {i.key_data.salt, le32(static_cast<std::uint32_t>(n))}),
                         i.key_data.block_size, '\x36');
    stream += aes(true, "CBC", p.package_key, iv, seg);
  }
  std::string hkey = random_bytes(i.key_data.hash_size);
  std::string mac = hmac(i.key_data.hash, hkey, stream);
  i.has_integrity = true;
  i.encrypted_hmac_key = aes(true, "CBC", p.package_key, agile_iv(i.key_data, {kBlockHmacKey, 8}), pad16(hkey));
  i.encrypted_hmac_value = aes(true, "CBC", p.package_key, agile_iv(i.key_data, {kBlockHmacValue, 8}), pad16(mac));
  OPENSSL_cleanse(hkey.data(), hkey.size());
  std::string info = std::string("\x04\x00\x04\x00\x40\x00\x00\x00", 8) + encryption_info_xml(i);

  std::vector<CompoundNode> root = data_spaces();
  CompoundNode ei;
  ei.name = "EncryptionInfo";
  ei.data = std::move(info);
  CompoundNode ep;
  ep.name = "EncryptedPackage";
  ep.data = std::move(stream);
  root.push_back(std::move(ei));
  root.push_back(std::move(ep));
  return write_compound_file(root);
}

}  // namespace office::xlsx
