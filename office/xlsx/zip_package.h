#pragma once
// A zip package held in memory.  Reading is guarded against entries that lie
// about their size; rewriting keeps every entry that is not replaced or
// removed with its original compressed bytes.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace office::xlsx {

class ZipPackage {
 public:
  // Opens the package over a copy of bytes.  Damaged when it is not a
  // readable zip, has duplicate names or too many entries.
  explicit ZipPackage(std::string bytes);
  // Over bytes that the caller keeps alive and unchanged (no copy).
  static ZipPackage over(std::string_view bytes) { return ZipPackage(bytes, 0); }
  ~ZipPackage();
  ZipPackage(const ZipPackage&) = delete;
  ZipPackage& operator=(const ZipPackage&) = delete;

  // Entry names as stored, in archive order.
  const std::vector<std::string>& names() const { return names_; }
  // The stored name matching part (package part names ignore ASCII case).
  std::optional<std::string> find(std::string_view part) const;
  bool contains(std::string_view part) const { return find(part).has_value(); }
  // The inflated bytes of an entry (TooLarge / Damaged on guard failures).
  std::string read(std::string_view part);
  std::string read(std::string_view part, std::size_t max_bytes);

  std::string_view bytes() const { return bytes_; }

  // A new package: replaced entries get the new content (deflated), removed
  // ones are left out, every other entry is copied byte for byte.
  std::string rewrite(const std::map<std::string, std::string>& replace,
                      const std::set<std::string>& remove) const;

 private:
  std::optional<std::string> rewrite_directly(const std::map<std::string, std::string>& replace,
                                              const std::set<std::string>& remove) const;
  std::string rewrite_with_libzip(const std::map<std::string, std::string>& replace,
                                  const std::set<std::string>& remove) const;
  struct ArchiveDiscard {
    void operator()(zip* archive) const noexcept;
  };
  using Archive = std::unique_ptr<zip, ArchiveDiscard>;
  ZipPackage(std::string_view bytes, int);
  void open_archive();
  std::string owned_;
  std::string_view bytes_;
  Archive archive_;  // owns the source over bytes_
  std::vector<std::string> names_;
  std::map<std::string, std::uint64_t> index_;  // lower-cased name -> entry index
  std::size_t read_total_ = 0;
};

// Lower-cases ASCII letters only, the way package part names compare.
std::string ascii_lower(std::string_view s);

// Whether bytes start like a zip package.
bool looks_like_zip(std::string_view bytes);

}  // namespace office::xlsx
