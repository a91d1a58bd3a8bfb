#include "office/xlsx/encryption.h"

#include "office/xlsx/bytes.h"
#include "office/xlsx/compound_file.h"
#include "office/xlsx/data_spaces.h"
#include "office/xlsx/errors.h"

namespace office::xlsx {
namespace {

constexpr char kWhat[] = "加密信息";

}  // namespace

EncryptionInfo parse_encryption_info(std::string_view s) {
  if (s.size() < 8) damaged(kWhat, "太短");
  ByteReader in(s, kWhat);
  std::uint16_t major = in.u16(0), minor = in.u16(2);
  if (major == 4 && minor == 4) {
    if (in.u32(4) != 0x40) damaged(kWhat, "标志不对");
    if (s.size() > (1u << 20)) damaged(kWhat, "太长");
    return parse_agile_info(s.substr(8));
  }
  if ((major == 2 || major == 3 || major == 4) && minor == 2) return parse_standard_info(s);
  if ((major == 3 || major == 4) && minor == 3) unsupported("不支持可扩展加密方式");
  unsupported("不认识的加密版本");
}

std::string unlock_package(const EncryptionInfo& info, std::string_view stream, const std::string& password,
                           AgileProtection* reseal) {
  if (const auto* standard = std::get_if<StandardInfo>(&info)) return standard_decrypt(*standard, password, stream);
  const auto& agile = std::get<AgileInfo>(info);
  SecretBytes key = agile_package_key(agile, password);
  std::string package;
  package.reserve(stream.size());
  agile_decrypt(agile, key, stream, [&](std::string_view seg) { package.append(seg); });
  if (reseal) {
    reseal->info = agile;
    reseal->package_key = std::move(key);
  }
  return package;
}

bool unlocks_to(const AgileProtection& p, std::string_view encryption_info, std::string_view encrypted_package,
                std::string_view package) {
  EncryptionInfo info = parse_encryption_info(encryption_info);
  const auto* a = std::get_if<AgileInfo>(&info);
  if (!a) damaged(kWhat, "不是 Agile 加密");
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
  p.info = new_agile_info(password, p.package_key);
  return p;
}

std::string seal_package(AgileProtection& p, std::string_view package) {
  CompoundNode ep;
  ep.name = "EncryptedPackage";
  ep.data = agile_encrypt(p.info, p.package_key, package);
  CompoundNode ei;
  ei.name = "EncryptionInfo";
  ei.data = agile_info_stream(p.info);
  std::vector<CompoundNode> root = data_space_storage();
  root.push_back(std::move(ei));
  root.push_back(std::move(ep));
  return write_compound_file(root);
}

}  // namespace office::xlsx
