#include "office/xlsx/compound_file.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "office/spreadsheet_error.h"
#include "office/xlsx/bytes.h"
#include "office/xlsx/errors.h"
#include "office/xlsx/utf16.h"
#include "office/xlsx/zip_package.h"

namespace office::xlsx {
namespace {

constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kEnd = 0xFFFFFFFE;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::size_t kMaxDirectoryEntries = 1u << 16;

constexpr char kWhat[] = "复合文件";


}  // namespace

bool looks_like_compound_file(std::string_view bytes) {
  return bytes.size() >= 8 && std::memcmp(bytes.data(), kCompoundSignature, 8) == 0;
}

CompoundFileReader::CompoundFileReader(std::string_view bytes) : bytes_(bytes) {
  ByteReader in(bytes, kWhat);
  if (bytes.size() < 512 || !looks_like_compound_file(bytes)) damaged(kWhat, "文件头不对");
  std::uint16_t major = in.u16(26);
  std::uint16_t shift = in.u16(30);
  if (!((major == 3 && shift == 9) || (major == 4 && shift == 12))) damaged(kWhat, "版本或扇区大小不对");
  if (in.u16(32) != 6) damaged(kWhat, "小扇区大小不对");
  sector_size_ = 1u << shift;
  if (bytes.size() < sector_size_) damaged(kWhat, "文件太短");
  sector_count_ = (bytes.size() - sector_size_ + sector_size_ - 1) / sector_size_;
  std::uint32_t fat_sectors = in.u32(44);
  std::uint32_t first_dir = in.u32(48);
  mini_cutoff_ = in.u32(56);
  if (mini_cutoff_ != 4096) damaged(kWhat, "小流界限不对");
  std::uint32_t first_mini_fat = in.u32(60);
  std::uint32_t first_difat = in.u32(68);
  std::uint32_t difat_sectors = in.u32(72);
  if (fat_sectors > sector_count_ || difat_sectors > sector_count_) damaged(kWhat, "分配表大小不对");

  std::vector<std::uint32_t> fat_list;
  for (std::uint32_t i = 0; i < 109 && fat_list.size() < fat_sectors; ++i) {
    fat_list.push_back(in.u32(76 + 4 * i));
  }
  std::vector<bool> seen(sector_count_, false);
  std::uint32_t next = first_difat;
  const std::uint32_t per_difat = sector_size_ / 4 - 1;
  for (std::uint32_t k = 0; k < difat_sectors && fat_list.size() < fat_sectors; ++k) {
    if (next >= sector_count_ || seen[next]) damaged(kWhat, "DIFAT 链损坏");
    seen[next] = true;
    std::size_t base = static_cast<std::size_t>(next + 1) * sector_size_;
    for (std::uint32_t i = 0; i < per_difat && fat_list.size() < fat_sectors; ++i) {
      fat_list.push_back(in.u32(base + 4 * i));
    }
    next = in.u32(base + 4 * per_difat);
  }
  if (fat_list.size() != fat_sectors) damaged(kWhat, "分配表不完整");
  fat_.reserve(static_cast<std::size_t>(fat_sectors) * sector_size_ / 4);
  for (std::uint32_t s : fat_list) {
    if (s >= sector_count_) damaged(kWhat, "分配表扇区越界");
    std::size_t base = static_cast<std::size_t>(s + 1) * sector_size_;
    if (base + sector_size_ > bytes.size()) damaged(kWhat, "分配表扇区不完整");
    for (std::uint32_t i = 0; i < sector_size_ / 4; ++i) fat_.push_back(in.u32(base + 4 * i));
  }

  std::vector<std::uint32_t> dir_chain = chain(first_dir, fat_, sector_count_);
  if (dir_chain.empty()) damaged(kWhat, "没有目录");
  std::size_t per_sector = sector_size_ / 128;
  if (dir_chain.size() * per_sector > kMaxDirectoryEntries) damaged(kWhat, "目录太大");
  for (std::uint32_t s : dir_chain) {
    std::size_t base = static_cast<std::size_t>(s + 1) * sector_size_;
    for (std::size_t e = 0; e < per_sector; ++e) {
      std::size_t at = base + e * 128;
      if (at + 128 > bytes.size()) damaged(kWhat, "目录扇区不完整");
      Entry entry;
      std::uint16_t name_len = in.u16(at + 64);
      if (name_len > 64 || name_len % 2) name_len = 0;
      if (name_len >= 2) entry.name = utf16le_to_utf8(bytes.substr(at, name_len - 2));
      entry.type = in.u8(at + 66);
      entry.left = in.u32(at + 68);
      entry.right = in.u32(at + 72);
      entry.child = in.u32(at + 76);
      entry.clsid = std::string(in.bytes(at + 80, 16));
      entry.state_bits = in.u32(at + 96);
      entry.created = in.u64(at + 100);
      entry.modified = in.u64(at + 108);
      entry.start = in.u32(at + 116);
      entry.size = in.u32(at + 120);
      if (major == 4) entry.size |= static_cast<std::uint64_t>(in.u32(at + 124)) << 32;
      entries_.push_back(std::move(entry));
    }
  }
  if (entries_[0].type != 5) damaged(kWhat, "没有根目录");

  if (first_mini_fat != kEnd && first_mini_fat != kFree) {
    for (std::uint32_t s : chain(first_mini_fat, fat_, sector_count_)) {
      std::size_t base = static_cast<std::size_t>(s + 1) * sector_size_;
      for (std::uint32_t i = 0; i < sector_size_ / 4; ++i) mini_fat_.push_back(in.u32(base + 4 * i));
    }
  }
  if (entries_[0].size > 0) mini_stream_ = read_regular(entries_[0].start, entries_[0].size);
}

std::vector<std::uint32_t> CompoundFileReader::chain(std::uint32_t start,
                                                     const std::vector<std::uint32_t>& table,
                                                     std::size_t limit) const {
  std::vector<std::uint32_t> out;
  std::vector<bool> seen(std::min(limit, table.size()), false);
  for (std::uint32_t cur = start; cur != kEnd;) {
    if (cur >= table.size() || cur >= limit) damaged(kWhat, "扇区链越界");
    if (seen[cur]) damaged(kWhat, "扇区链成环");
    seen[cur] = true;
    out.push_back(cur);
    cur = table[cur];
  }
  return out;
}

namespace {

// The first size bytes of the sectors of a chain, sector s at first + s *
// sector_size of source; a file cut inside its last sector reads as zeros.
std::string read_sectors(std::string_view source, std::size_t first, std::size_t sector_size,
                         const std::vector<std::uint32_t>& sectors, std::uint64_t size) {
  ByteReader in(source, kWhat);
  std::string out;
  out.reserve(static_cast<std::size_t>(size));
  for (std::uint32_t s : sectors) {
    if (out.size() >= size) break;
    std::size_t base = first + static_cast<std::size_t>(s) * sector_size;
    std::size_t want = std::min<std::size_t>(sector_size, static_cast<std::size_t>(size) - out.size());
    if (base >= source.size()) damaged(kWhat, "扇区超出文件");
    std::size_t have = std::min(want, source.size() - base);
    out.append(in.bytes(base, have));
    out.append(want - have, '\0');
  }
  return out;
}

}  // namespace

std::string CompoundFileReader::read_regular(std::uint32_t start, std::uint64_t size) const {
  if (size > bytes_.size()) damaged(kWhat, "流的大小超出文件");
  std::vector<std::uint32_t> sectors = chain(start, fat_, sector_count_);
  if (static_cast<std::uint64_t>(sectors.size()) * sector_size_ < size) damaged(kWhat, "流的扇区不够");
  return read_sectors(bytes_, sector_size_, sector_size_, sectors, size);  // sector 0 follows the header
}

std::string CompoundFileReader::read_mini(std::uint32_t start, std::uint64_t size) const {
  if (size > mini_stream_.size()) damaged(kWhat, "小流的大小超出小流区");
  std::vector<std::uint32_t> sectors = chain(start, mini_fat_, mini_stream_.size() / 64);
  if (sectors.size() * 64 < size) damaged(kWhat, "小流的扇区不够");
  return read_sectors(mini_stream_, 0, 64, sectors, size);
}

std::vector<std::uint32_t> CompoundFileReader::children(std::uint32_t storage) const {
  std::vector<std::uint32_t> out;
  std::vector<bool> seen(entries_.size(), false);
  std::vector<std::uint32_t> stack;
  if (entries_[storage].child != kNoStream) stack.push_back(entries_[storage].child);
  while (!stack.empty()) {
    std::uint32_t id = stack.back();
    stack.pop_back();
    if (id >= entries_.size()) damaged(kWhat, "目录项编号越界");
    if (seen[id]) damaged(kWhat, "目录树成环");
    seen[id] = true;
    out.push_back(id);
    if (entries_[id].left != kNoStream) stack.push_back(entries_[id].left);
    if (entries_[id].right != kNoStream) stack.push_back(entries_[id].right);
  }
  return out;
}

std::optional<std::uint32_t> CompoundFileReader::find(const std::vector<std::string>& path) const {
  std::uint32_t cur = 0;
  for (const std::string& name : path) {
    std::string want = ascii_lower(name);
    std::optional<std::uint32_t> hit;
    for (std::uint32_t id : children(cur)) {
      if (ascii_lower(entries_[id].name) == want) {
        hit = id;
        break;
      }
    }
    if (!hit) return std::nullopt;
    cur = *hit;
  }
  return cur;
}

bool CompoundFileReader::has_stream(const std::vector<std::string>& path) const {
  auto id = find(path);
  return id && entries_[*id].type == 2;
}

std::string CompoundFileReader::read_entry(const Entry& e) const {
  if (e.size < mini_cutoff_) return read_mini(e.start, e.size);
  return read_regular(e.start, e.size);
}

std::optional<std::string> CompoundFileReader::read_stream(const std::vector<std::string>& path) const {
  auto id = find(path);
  if (!id || entries_[*id].type != 2) return std::nullopt;
  return read_entry(entries_[*id]);
}

CompoundNode CompoundFileReader::tree() const {
  std::vector<bool> placed(entries_.size(), false);
  std::uint64_t total = 0;
  auto node_of = [&](const Entry& e) {
    CompoundNode n;
    n.name = e.name;
    n.is_storage = e.type != 2;
    n.clsid = e.clsid;
    n.state_bits = e.state_bits;
    n.created = e.created;
    n.modified = e.modified;
    return n;
  };
  std::function<void(std::uint32_t, CompoundNode&)> fill = [&](std::uint32_t storage, CompoundNode& out) {
    for (std::uint32_t id : children(storage)) {
      const Entry& e = entries_[id];
      if (e.type != 1 && e.type != 2) continue;  // unused entries
      if (placed[id]) damaged(kWhat, "目录项出现了两次");
      placed[id] = true;
      CompoundNode n = node_of(e);
      if (e.type == 2) {
        total += e.size;
        if (total > bytes_.size()) damaged(kWhat, "流的总大小超出文件");
        n.data = read_entry(e);
      } else {
        fill(id, n);
      }
      out.children.push_back(std::move(n));
    }
  };
  placed[0] = true;
  CompoundNode root = node_of(entries_[0]);
  fill(0, root);
  return root;
}

CompoundNode* find_stream(CompoundNode& root, const std::vector<std::string>& path) {
  CompoundNode* cur = &root;
  for (const std::string& name : path) {
    std::string want = ascii_lower(name);
    CompoundNode* hit = nullptr;
    for (CompoundNode& c : cur->children) {
      if (ascii_lower(c.name) == want) {
        hit = &c;
        break;
      }
    }
    if (!hit) return nullptr;
    cur = hit;
  }
  return cur != &root && !cur->is_storage ? cur : nullptr;
}

std::vector<std::string> CompoundFileReader::root_names() const {
  std::vector<std::string> out;
  for (std::uint32_t id : children(0)) out.push_back(entries_[id].name);
  return out;
}

// ------------------------------------------------------------------ writer

namespace {

struct FlatEntry {
  const CompoundNode* node = nullptr;  // for the fields kept as read
  std::u16string name;
  std::uint8_t type = 0;  // 1 storage, 2 stream, 5 root
  std::uint8_t colour = 1;  // 0 red, 1 black
  std::uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
  std::uint32_t start = kEnd;
  std::uint64_t size = 0;
  const std::string* data = nullptr;
};

std::u16string to_u16(const std::string& utf8) {
  std::string le = utf8_to_utf16le(utf8);
  ByteReader in(le, kWhat);
  std::u16string out(le.size() / 2, u'\0');
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char16_t>(in.u16(2 * i));
  return out;
}

// The directory's sibling order: shorter names first, then by upper-cased
// code units.
bool sibling_less(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return a.size() < b.size();
  for (std::size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
    if (x != y) return x < y;
  }
  return false;
}

}  // namespace

std::string write_compound_file(const std::vector<CompoundNode>& root) {
  CompoundNode top;
  top.name = "Root Entry";
  top.is_storage = true;
  top.children = root;
  return write_compound_file(top);
}

std::string write_compound_file(const CompoundNode& top) {
  const std::vector<CompoundNode>& root = top.children;
  std::vector<FlatEntry> flat(1);
  flat[0].node = &top;
  flat[0].name = u"Root Entry";
  flat[0].type = 5;

  // Flatten depth-first; each storage's children become a balanced red-black
  // tree (the last, incomplete level red, everything else black).
  std::function<std::uint32_t(const std::vector<CompoundNode>&)> place =
      [&](const std::vector<CompoundNode>& nodes) -> std::uint32_t {
    if (nodes.empty()) return kNoStream;
    std::vector<std::uint32_t> ids;
    for (const CompoundNode& n : nodes) {
      FlatEntry e;
      e.node = &n;
      e.name = to_u16(n.name);
      if (e.name.size() > 31) {
        throw SpreadsheetError(SpreadsheetErrorKind::UnsupportedFormat, "复合文件条目名太长");
      }
      e.type = n.is_storage ? 1 : 2;
      if (!n.is_storage) {
        e.data = &n.data;
        e.size = n.data.size();
      }
      ids.push_back(static_cast<std::uint32_t>(flat.size()));
      flat.push_back(std::move(e));
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i].is_storage) {
        std::uint32_t c = place(nodes[i].children);
        flat[ids[i]].child = c;
      }
    }
    std::sort(ids.begin(), ids.end(),
              [&](std::uint32_t a, std::uint32_t b) { return sibling_less(flat[a].name, flat[b].name); });
    int levels = 0;
    while ((std::size_t(1) << levels) - 1 < ids.size()) ++levels;
    bool perfect = ((std::size_t(1) << levels) - 1) == ids.size();
    std::function<std::uint32_t(std::size_t, std::size_t, int)> build =
        [&](std::size_t lo, std::size_t hi, int depth) -> std::uint32_t {
      if (lo >= hi) return kNoStream;
      std::size_t mid = lo + (hi - lo) / 2;
      std::uint32_t id = ids[mid];
      flat[id].left = build(lo, mid, depth + 1);
      flat[id].right = build(mid + 1, hi, depth + 1);
      flat[id].colour = (!perfect && depth == levels - 1) ? 0 : 1;
      return id;
    };
    return build(0, ids.size(), 0);
  };
  flat[0].child = place(root);

  // Mini stream for the small streams.
  std::string mini;
  std::vector<std::uint32_t> mini_fat;
  for (FlatEntry& e : flat) {
    if (e.type != 2 || e.size == 0 || e.size >= 4096) continue;
    std::uint32_t first = static_cast<std::uint32_t>(mini.size() / 64);
    std::size_t count = (e.size + 63) / 64;
    for (std::size_t i = 0; i < count; ++i) {
      mini_fat.push_back(i + 1 < count ? first + static_cast<std::uint32_t>(i) + 1 : kEnd);
    }
    mini.append(*e.data);
    mini.append(count * 64 - e.size, '\0');
    e.start = first;
  }

  // Regular sectors in order: large streams, mini stream, mini FAT,
  // directory, then FAT and DIFAT.
  // The header's sector comes first and is filled in at the end, so the
  // file is built in one buffer.
  std::vector<std::uint32_t> fat;
  std::size_t expected = 512;
  for (const FlatEntry& e : flat) expected += e.type == 2 ? (e.size + 511) / 512 * 512 : 0;
  std::string body(512, '\0');
  body.reserve(expected + expected / 64 + 4096);
  auto add_chain = [&](const std::string& data) -> std::uint32_t {
    if (data.empty()) return kEnd;
    std::uint32_t first = static_cast<std::uint32_t>(fat.size());
    std::size_t count = (data.size() + 511) / 512;
    for (std::size_t i = 0; i < count; ++i) {
      fat.push_back(i + 1 < count ? first + static_cast<std::uint32_t>(i) + 1 : kEnd);
    }
    body.append(data);
    body.append(count * 512 - data.size(), '\0');
    return first;
  };
  for (FlatEntry& e : flat) {
    if (e.type == 2 && e.size >= 4096) e.start = add_chain(*e.data);
  }
  flat[0].start = add_chain(mini);
  flat[0].size = mini.size();
  ByteWriter mini_fat_writer;
  for (std::uint32_t v : mini_fat) mini_fat_writer.u32(v);
  std::string mini_fat_bytes = mini_fat_writer.take();
  if (!mini_fat_bytes.empty()) mini_fat_bytes.resize((mini_fat_bytes.size() + 511) / 512 * 512, '\xFF');
  std::uint32_t first_mini_fat = add_chain(mini_fat_bytes);
  std::uint32_t mini_fat_sectors = static_cast<std::uint32_t>(mini_fat_bytes.size() / 512);

  // Directory entries of 128 bytes, four to a sector; unused ones point
  // nowhere.
  std::size_t dir_count = (flat.size() + 3) / 4 * 4;
  ByteWriter dir;
  for (std::size_t i = 0; i < dir_count; ++i) {
    if (i >= flat.size()) {
      dir.zeros(68).u32(kNoStream).u32(kNoStream).u32(kNoStream).zeros(48);
      continue;
    }
    const FlatEntry& e = flat[i];
    for (char16_t unit : e.name) dir.u16(unit);
    dir.zeros(64 - 2 * e.name.size())
        .u16(static_cast<std::uint16_t>((e.name.size() + 1) * 2))
        .u8(e.type)
        .u8(e.colour)
        .u32(e.left)
        .u32(e.right)
        .u32(e.child);
    const std::string& clsid = e.node->clsid;
    if (clsid.size() == 16) {
      dir.bytes(clsid);
    } else {
      dir.zeros(16);
    }
    dir.u32(e.node->state_bits)
        .u64(e.node->created)
        .u64(e.node->modified)
        .u32(e.type == 1 ? 0 : e.start)
        .u32(static_cast<std::uint32_t>(e.size))
        .u32(0);
  }
  std::uint32_t first_dir = add_chain(dir.str());

  std::size_t data_sectors = fat.size();
  std::size_t fat_sectors = 0, difat_sectors = 0;
  for (;;) {
    std::size_t total = data_sectors + fat_sectors + difat_sectors;
    std::size_t need_fat = (total + 127) / 128;
    std::size_t need_difat = need_fat > 109 ? (need_fat - 109 + 126) / 127 : 0;
    if (need_fat == fat_sectors && need_difat == difat_sectors) break;
    fat_sectors = need_fat;
    difat_sectors = need_difat;
  }
  std::vector<std::uint32_t> fat_ids, difat_ids;
  for (std::size_t i = 0; i < fat_sectors; ++i) {
    fat_ids.push_back(static_cast<std::uint32_t>(fat.size()));
    fat.push_back(kFatSector);
  }
  for (std::size_t i = 0; i < difat_sectors; ++i) {
    difat_ids.push_back(static_cast<std::uint32_t>(fat.size()));
    fat.push_back(kDifatSector);
  }
  fat.resize(fat_sectors * 128, kFree);
  ByteWriter fat_bytes;
  for (std::uint32_t v : fat) fat_bytes.u32(v);
  body.append(fat_bytes.str());
  ByteWriter difat;
  for (std::size_t d = 0; d < difat_sectors; ++d) {
    for (std::size_t i = 0; i < 127; ++i) {
      std::size_t k = 109 + d * 127 + i;
      difat.u32(k < fat_ids.size() ? fat_ids[k] : kFree);
    }
    difat.u32(d + 1 < difat_sectors ? difat_ids[d + 1] : kEnd);
  }
  body.append(difat.str());

  ByteWriter header;
  header.bytes(std::string_view(kCompoundSignature, 8))
      .zeros(16)       // class id
      .u16(0x003E)     // minor version
      .u16(3)          // major version: 512-byte sectors
      .u16(0xFFFE)     // byte order
      .u16(9)          // sector shift
      .u16(6)          // mini sector shift
      .zeros(6 + 4)    // reserved, directory sectors (none in version 3)
      .u32(static_cast<std::uint32_t>(fat_sectors))
      .u32(first_dir)
      .u32(0)          // transaction signature
      .u32(4096)       // mini stream cutoff
      .u32(mini_fat_sectors ? first_mini_fat : kEnd)
      .u32(mini_fat_sectors)
      .u32(difat_sectors ? difat_ids[0] : kEnd)
      .u32(static_cast<std::uint32_t>(difat_sectors));
  for (std::size_t i = 0; i < 109; ++i) header.u32(i < fat_ids.size() ? fat_ids[i] : kFree);
  body.replace(0, 512, header.str());
  return body;
}

}  // namespace office::xlsx
