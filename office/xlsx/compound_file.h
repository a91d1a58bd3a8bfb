#pragma once
// The compound file container (sectors, allocation tables, a directory tree
// of storages and streams) in which protected workbooks and legacy binary
// workbooks travel: a reader that never trusts a chain or a size, and a
// writer of version 3 files.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace office::xlsx {

inline constexpr char kCompoundSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
bool looks_like_compound_file(std::string_view bytes);

struct CompoundNode;

class CompoundFileReader {
 public:
  // Parses header, allocation tables and directory (Damaged on any
  // inconsistency: chains that loop or leave the file, sizes beyond it).
  explicit CompoundFileReader(std::string_view bytes);

  // The stream at path (storage names then the stream name, compared without
  // regard to ASCII case), or nothing when there is none.
  std::optional<std::string> read_stream(const std::vector<std::string>& path) const;
  bool has_stream(const std::vector<std::string>& path) const;
  // Names of the root storage's children (UTF-8).
  std::vector<std::string> root_names() const;
  // The whole tree, every stream read, for writing the file again with some
  // streams replaced: the root entry (its directory fields and children).
  // Damaged when an entry is reached twice or the streams together are
  // larger than the file (they would share sectors).
  CompoundNode tree() const;

 private:
  struct Entry {
    std::string name;  // UTF-8
    std::uint8_t type = 0;
    std::uint32_t left = 0, right = 0, child = 0, start = 0;
    std::uint64_t size = 0;
    std::string clsid;  // 16 bytes
    std::uint32_t state_bits = 0;
    std::uint64_t created = 0, modified = 0;
  };
  std::string read_entry(const Entry& e) const;
  std::vector<std::uint32_t> chain(std::uint32_t start, const std::vector<std::uint32_t>& table,
                                   std::size_t limit) const;
  std::string read_regular(std::uint32_t start, std::uint64_t size) const;
  std::string read_mini(std::uint32_t start, std::uint64_t size) const;
  std::vector<std::uint32_t> children(std::uint32_t storage) const;
  std::optional<std::uint32_t> find(const std::vector<std::string>& path) const;

  std::string_view bytes_;
  std::uint32_t sector_size_ = 512;
  std::uint32_t mini_cutoff_ = 4096;
  std::size_t sector_count_ = 0;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> mini_fat_;
  std::vector<Entry> entries_;
  std::string mini_stream_;
};

// A tree to write: storages hold children, streams hold bytes.  The other
// directory fields are kept from a file that was read (zeros for new
// entries): a class id names the application of a storage, and some
// readers look at it.
struct CompoundNode {
  std::string name;  // UTF-8, at most 31 UTF-16 units
  bool is_storage = false;
  std::string data;
  std::vector<CompoundNode> children;
  std::string clsid;  // 16 bytes, or empty for none
  std::uint32_t state_bits = 0;
  std::uint64_t created = 0, modified = 0;  // FILETIME values
};

// A version 3 compound file (512-byte sectors, 64-byte mini sectors, mini
// stream cutoff 4096) whose root storage holds `root`.
std::string write_compound_file(const std::vector<CompoundNode>& root);
// The same for a whole tree as tree() returns it (the root's own fields
// kept too).
std::string write_compound_file(const CompoundNode& root);

// The stream of a tree at path (storage names, then the stream's; compared
// without regard to ASCII case), or null.
CompoundNode* find_stream(CompoundNode& root, const std::vector<std::string>& path);

}  // namespace office::xlsx
