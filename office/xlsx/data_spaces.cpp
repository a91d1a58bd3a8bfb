#include "office/xlsx/data_spaces.h"

#include "office/xlsx/bytes.h"
#include "office/xlsx/utf16.h"

namespace office::xlsx {
namespace {

constexpr char kTransformId[] = "{FF9A3F03-56EF-4613-BDD5-5A41C1D07246}";

// A length-prefixed UTF-16 string padded to four bytes.
std::string lp_unicode(const std::string& utf8) {
  std::string u = utf8_to_utf16le(utf8);
  std::string out = ByteWriter().u32(static_cast<std::uint32_t>(u.size())).bytes(u).take();
  out.resize((out.size() + 3) / 4 * 4, '\0');
  return out;
}

// Reader, updater and writer version 1.0 each.
std::string versions() { return ByteWriter().u16(1).u16(0).u16(1).u16(0).u16(1).u16(0).take(); }

CompoundNode stream(const char* name, std::string data) {
  CompoundNode n;
  n.name = name;
  n.data = std::move(data);
  return n;
}

CompoundNode storage(const char* name, std::vector<CompoundNode> children) {
  CompoundNode n;
  n.name = name;
  n.is_storage = true;
  n.children = std::move(children);
  return n;
}

}  // namespace

std::vector<CompoundNode> data_space_storage() {
  std::string version = lp_unicode("Microsoft.Container.DataSpaces") + versions();
  std::string entry = ByteWriter().u32(1).u32(0).take() + lp_unicode("EncryptedPackage") +
                      lp_unicode("StrongEncryptionDataSpace");
  std::string map = ByteWriter().u32(8).u32(1).u32(static_cast<std::uint32_t>(entry.size() + 4)).take() + entry;
  std::string info = ByteWriter().u32(8).u32(1).take() + lp_unicode("StrongEncryptionTransform");
  std::string id = lp_unicode(kTransformId);
  std::string primary = ByteWriter().u32(static_cast<std::uint32_t>(8 + id.size())).u32(1).take() + id +
                        lp_unicode("Microsoft.Container.EncryptionTransform") + versions() +
                        ByteWriter().u32(0).u32(0).u32(0).u32(4).take();
  std::vector<CompoundNode> children;
  children.push_back(stream("Version", version));
  children.push_back(stream("DataSpaceMap", map));
  children.push_back(storage("DataSpaceInfo", {stream("StrongEncryptionDataSpace", info)}));
  children.push_back(
      storage("TransformInfo", {storage("StrongEncryptionTransform", {stream("\x06Primary", primary)})}));
  std::vector<CompoundNode> out;
  out.push_back(storage("\x06" "DataSpaces", std::move(children)));
  return out;
}

}  // namespace office::xlsx
