#include "office/xlsx/agile_encryption.h"

#include <pugixml.hpp>

#include <algorithm>

#include "office/spreadsheet_error.h"
#include "office/xlsx/bytes.h"
#include "office/xlsx/crypto.h"
#include "office/xlsx/errors.h"
#include "office/xlsx/limits.h"
#include "office/xlsx/utf16.h"
#include "office/xlsx/xml.h"

namespace office::xlsx {
namespace {

constexpr char kWhat[] = "加密信息";
constexpr char kPasswordEncryptor[] = "http://schemas.microsoft.com/office/2006/keyEncryptor/password";

// The fixed "block keys" that make one derived key per field.
constexpr std::string_view kBlockVerifierInput{"\xFE\xA7\xD2\x76\x3B\x4B\x9E\x79", 8};
constexpr std::string_view kBlockVerifierHash{"\xD7\xAA\x0F\x6D\x30\x61\x34\x4E", 8};
constexpr std::string_view kBlockKeyValue{"\x14\x6E\x0B\xE7\xAB\xAC\xD0\xD6", 8};
constexpr std::string_view kBlockHmacKey{"\x5F\xB2\xAD\x01\x0C\xB9\xE1\xF6", 8};
constexpr std::string_view kBlockHmacValue{"\xA0\x67\x7F\x02\xB2\x2C\x84\x33", 8};
constexpr std::size_t kSegment = 4096;

std::uint32_t number_attr(pugi::xml_node n, const char* name, std::uint32_t lo, std::uint32_t hi) {
  pugi::xml_attribute a = n.attribute(name);
  if (!a) damaged(kWhat, std::string("缺少 ") + name);
  std::string_view v = a.value();
  if (v.empty() || v.size() > 9 || v.find_first_not_of("0123456789") != std::string_view::npos) {
    damaged(kWhat, std::string(name) + " 不是数");
  }
  auto x = static_cast<std::uint32_t>(std::stoul(std::string(v)));
  if (x < lo || x > hi) damaged(kWhat, std::string(name) + " 超出范围");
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
  if (c.key_bits != 128 && c.key_bits != 192 && c.key_bits != 256) damaged(kWhat, "密钥长度不对");
  if (c.block_size != 16) damaged(kWhat, "分组大小不对");
  if (c.salt.size() != c.salt_size) damaged(kWhat, "盐的长度不对");
  if (Hash(c.hash).size() != c.hash_size) damaged(kWhat, "散列长度不对");
  return c;
}

pugi::xml_node child_local(pugi::xml_node parent, std::string_view local) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && local_name(c.name()) == local) return c;
  }
  return {};
}

// Cut to n bytes or padded with 0x36, as the scheme sizes keys and IVs.
SecretBytes fit(SecretBytes s, std::size_t n) {
  s.fit(n, 0x36);
  return s;
}

// The key for one field: H(h || block key), sized to the cipher.
SecretBytes block_key(const AgileCipher& c, const Hash& hash, const SecretBytes& h, std::string_view block) {
  return fit(hash.digest({h.view(), block}), c.key_bits / 8);
}

// The IV of a field or of a segment: H(salt || block), sized to the block.
SecretBytes derived_iv(const AgileCipher& c, const Hash& hash, std::string_view block) {
  return fit(hash.digest({c.salt, block}), c.block_size);
}

SecretBytes password_hash(const AgileCipher& c, const Hash& hash, std::uint32_t spin, const std::string& password) {
  std::string utf16 = utf8_to_utf16le(password);
  SecretBytes pw = SecretBytes::adopt(utf16);
  return hash.stretch(hash.digest({c.salt, pw.view()}), spin);
}

std::string pad16(std::string_view s) {
  std::string out(s);
  out.resize((out.size() + 15) / 16 * 16, '\0');
  return out;
}

std::string cipher_attrs(const AgileCipher& c) {
  return "saltSize=\"" + std::to_string(c.salt_size) + "\" blockSize=\"" + std::to_string(c.block_size) +
         "\" keyBits=\"" + std::to_string(c.key_bits) + "\" hashSize=\"" + std::to_string(c.hash_size) +
         "\" cipherAlgorithm=\"" + c.cipher + "\" cipherChaining=\"" + c.chaining + "\" hashAlgorithm=\"" + c.hash +
         "\" saltValue=\"" + base64_encode(c.salt) + "\"";
}

}  // namespace

AgileInfo parse_agile_info(std::string_view xml) {
  pugi::xml_document doc;
  parse_xml(doc, std::string(xml), kWhat);
  pugi::xml_node root = doc.document_element();
  if (local_name(root.name()) != "encryption") damaged(kWhat, "根元素不对");
  AgileInfo info;
  pugi::xml_node key_data = child_local(root, "keyData");
  if (!key_data) damaged(kWhat, "缺少 keyData");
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
    if (std::string_view(e.attribute("uri").value()) != kPasswordEncryptor) continue;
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
    damaged(kWhat, "密钥数据长度不对");
  }
  if (info.has_integrity && (!whole_blocks(info.encrypted_hmac_key) || !whole_blocks(info.encrypted_hmac_value))) {
    damaged(kWhat, "完整性数据长度不对");
  }
  return info;
}

std::string agile_info_stream(const AgileInfo& i) {
  std::string x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
      "<encryption xmlns=\"http://schemas.microsoft.com/office/2006/encryption\" "
      "xmlns:p=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\" "
      "xmlns:c=\"http://schemas.microsoft.com/office/2006/keyEncryptor/certificate\">";
  x += "<keyData " + cipher_attrs(i.key_data) + "/>";
  x += "<dataIntegrity encryptedHmacKey=\"" + base64_encode(i.encrypted_hmac_key) + "\" encryptedHmacValue=\"" +
       base64_encode(i.encrypted_hmac_value) + "\"/>";
  x += "<keyEncryptors><keyEncryptor uri=\"" + std::string(kPasswordEncryptor) + "\">";
  x += "<p:encryptedKey spinCount=\"" + std::to_string(i.spin_count) + "\" " + cipher_attrs(i.password) +
       " encryptedVerifierHashInput=\"" + base64_encode(i.encrypted_verifier_input) +
       "\" encryptedVerifierHashValue=\"" + base64_encode(i.encrypted_verifier_hash) + "\" encryptedKeyValue=\"" +
       base64_encode(i.encrypted_key_value) + "\"/>";
  x += "</keyEncryptor></keyEncryptors></encryption>";
  // Version 4.4, flags 0x40 (Agile).
  return ByteWriter().u16(4).u16(4).u32(0x40).bytes(x).take();
}

SecretBytes agile_package_key(const AgileInfo& a, const std::string& password) {
  Hash hash(a.password.hash);
  SecretBytes h = password_hash(a.password, hash, a.spin_count, password);
  SecretBytes k_in = block_key(a.password, hash, h, kBlockVerifierInput);
  SecretBytes k_hash = block_key(a.password, hash, h, kBlockVerifierHash);
  SecretBytes k_key = block_key(a.password, hash, h, kBlockKeyValue);
  SecretBytes iv = fit(SecretBytes(a.password.salt), a.password.block_size);
  SecretBytes input = aes_secret(Direction::Decrypt, CipherMode::Cbc, k_in, iv.view(), a.encrypted_verifier_input);
  SecretBytes verifier_hash =
      aes_secret(Direction::Decrypt, CipherMode::Cbc, k_hash, iv.view(), a.encrypted_verifier_hash);
  input.fit(std::min<std::size_t>(input.size(), a.password.salt_size), 0);
  SecretBytes expect = hash.digest({input.view()});
  if (verifier_hash.size() < expect.size() ||
      !equal_in_constant_time(verifier_hash.view().substr(0, expect.size()), expect.view())) {
    throw SpreadsheetError(SpreadsheetErrorKind::WrongPassword, "打开密码不正确");
  }
  SecretBytes key = aes_secret(Direction::Decrypt, CipherMode::Cbc, k_key, iv.view(), a.encrypted_key_value);
  if (key.size() < a.key_data.key_bits / 8) damaged(kWhat, "包密钥太短");
  key.fit(a.key_data.key_bits / 8, 0);
  return key;
}

void agile_decrypt(const AgileInfo& info, const SecretBytes& key, std::string_view stream,
                   const std::function<void(std::string_view)>& sink) {
  ByteReader in(stream, kWhat);
  if (stream.size() < 8) damaged(kWhat, "加密包太短");
  std::uint64_t size = in.u64(0);
  std::string_view data = stream.substr(8);
  if (size > data.size() || size > kMaxFileBytes) damaged(kWhat, "加密包的大小不对");
  if (data.size() % 16) damaged(kWhat, "加密包的长度不是分组的整数倍");
  Hash hash(info.key_data.hash);
  if (info.has_integrity) {
    SecretBytes hkey = aes_secret(Direction::Decrypt, CipherMode::Cbc, key,
                                  derived_iv(info.key_data, hash, kBlockHmacKey).view(), info.encrypted_hmac_key);
    SecretBytes hval = aes_secret(Direction::Decrypt, CipherMode::Cbc, key,
                                  derived_iv(info.key_data, hash, kBlockHmacValue).view(), info.encrypted_hmac_value);
    if (hkey.size() < info.key_data.hash_size || hval.size() < info.key_data.hash_size) {
      damaged(kWhat, "完整性数据太短");
    }
    hkey.fit(info.key_data.hash_size, 0);
    hval.fit(info.key_data.hash_size, 0);
    if (!equal_in_constant_time(hash.hmac(hkey.view(), stream).view(), hval.view())) {
      damaged("加密包的完整性校验失败");
    }
  }
  std::uint64_t done = 0;
  for (std::size_t off = 0, i = 0; off < data.size() && done < size; off += kSegment, ++i) {
    std::string_view seg = data.substr(off, std::min(kSegment, data.size() - off));
    SecretBytes iv = derived_iv(info.key_data, hash, le32(static_cast<std::uint32_t>(i)));
    std::string plain = aes(Direction::Decrypt, CipherMode::Cbc, key, iv.view(), seg);
    std::size_t keep = static_cast<std::size_t>(std::min<std::uint64_t>(plain.size(), size - done));
    sink(std::string_view(plain).substr(0, keep));
    done += keep;
  }
}

std::string agile_encrypt(AgileInfo& i, const SecretBytes& key, std::string_view package) {
  i.key_data.salt = random_bytes(i.key_data.salt_size);
  Hash hash(i.key_data.hash);
  ByteWriter stream;
  stream.reserve(8 + package.size() + 16);
  stream.u64(package.size());
  for (std::size_t off = 0, n = 0; off < package.size(); off += kSegment, ++n) {
    std::string seg = pad16(package.substr(off, std::min(kSegment, package.size() - off)));
    SecretBytes iv = derived_iv(i.key_data, hash, le32(static_cast<std::uint32_t>(n)));
    stream.bytes(aes(Direction::Encrypt, CipherMode::Cbc, key, iv.view(), seg));
  }
  SecretBytes hkey = random_secret(i.key_data.hash_size);
  SecretBytes mac = hash.hmac(hkey.view(), stream.str());
  i.has_integrity = true;
  std::string padded_key = pad16(hkey.view()), padded_mac = pad16(mac.view());
  i.encrypted_hmac_key = aes(Direction::Encrypt, CipherMode::Cbc, key,
                             derived_iv(i.key_data, hash, kBlockHmacKey).view(), padded_key);
  i.encrypted_hmac_value = aes(Direction::Encrypt, CipherMode::Cbc, key,
                               derived_iv(i.key_data, hash, kBlockHmacValue).view(), padded_mac);
  wipe(padded_key);
  return stream.take();
}

AgileInfo new_agile_info(const std::string& password, SecretBytes& package_key) {
  AgileInfo i;
  i.key_data.salt = random_bytes(16);
  i.password.salt = random_bytes(16);
  i.spin_count = 100000;
  package_key = random_secret(32);
  Hash hash(i.password.hash);
  SecretBytes h = password_hash(i.password, hash, i.spin_count, password);
  std::string_view iv = i.password.salt;
  SecretBytes verifier = random_secret(16);
  std::string verifier_hash = pad16(hash.digest({verifier.view()}).view());
  i.encrypted_verifier_input = aes(Direction::Encrypt, CipherMode::Cbc,
                                   block_key(i.password, hash, h, kBlockVerifierInput), iv, verifier.view());
  i.encrypted_verifier_hash =
      aes(Direction::Encrypt, CipherMode::Cbc, block_key(i.password, hash, h, kBlockVerifierHash), iv, verifier_hash);
  i.encrypted_key_value =
      aes(Direction::Encrypt, CipherMode::Cbc, block_key(i.password, hash, h, kBlockKeyValue), iv, package_key.view());
  wipe(verifier_hash);
  return i;
}

}  // namespace office::xlsx
