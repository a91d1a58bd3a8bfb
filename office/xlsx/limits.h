#pragma once
// Sizes the embedded engine accepts.  A class roster is a few kilobytes; the
// caps only keep hostile or broken files from exhausting memory.
#include <cstddef>
#include <cstdint>

namespace office::xlsx {

inline constexpr std::size_t kMaxFileBytes = 128u << 20;        // the file on disk
inline constexpr std::size_t kMaxPartBytes = 64u << 20;         // one inflated package part
inline constexpr std::size_t kMaxPackageBytes = 256u << 20;     // all inflated parts we read
inline constexpr std::uint64_t kMaxEntries = 10000;             // entries in a package
inline constexpr std::size_t kMaxSharedStrings = 1u << 20;      // items in sharedStrings
inline constexpr std::size_t kMaxSharedStringBytes = 32u << 20;
inline constexpr std::uint32_t kMaxSpinCount = 10'000'000;      // password hashing rounds
inline constexpr int kMaxRow = 1048576;
inline constexpr int kMaxColumn = 16384;

}  // namespace office::xlsx
