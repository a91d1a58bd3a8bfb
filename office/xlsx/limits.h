#pragma once
// Sizes the embedded engine accepts.  A class roster is a few kilobytes; the
// caps keep any file, however hostile, within kMemoryCeilingBytes of memory
// (what a workbook costs on top of the program itself): the file, one large
// part in its text form and, while saving, one new copy of each.
#include <cstddef>
#include <cstdint>

namespace office::xlsx {

inline constexpr std::size_t kMemoryCeilingBytes = 64u << 20;
inline constexpr std::size_t kMaxFileBytes = 8u << 20;          // the file on disk
// A legacy binary workbook costs about eight times its size at a save: its
// decrypted stream, its cells, the new stream and file, and those read
// back and checked.
inline constexpr std::size_t kMaxBinaryFileBytes = 6u << 20;
inline constexpr std::size_t kMaxPartBytes = 8u << 20;          // one inflated package part
inline constexpr std::size_t kMaxPackageBytes = 16u << 20;      // all inflated parts we read
inline constexpr std::uint64_t kMaxEntries = 10000;             // entries in a package
inline constexpr std::size_t kMaxSharedStrings = 1u << 20;      // items in sharedStrings
inline constexpr std::size_t kMaxSharedStringBytes = kMaxPartBytes;
inline constexpr std::size_t kMaxIndexedRows = 100000;          // rows of one sheet found so far
inline constexpr std::size_t kMaxXmlNodes = 100000;             // elements and attributes of a part read as a tree
inline constexpr std::uint32_t kMaxSpinCount = 10'000'000;      // password hashing rounds
inline constexpr int kMaxRow = 1048576;
inline constexpr int kMaxColumn = 16384;

}  // namespace office::xlsx
