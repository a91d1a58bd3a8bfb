#pragma once
// The zip container's records as the engine reads and writes them itself
// (the package rewrite that keeps untouched entries byte for byte): their
// signatures, sizes and the offsets of their fields.
#include <cstddef>
#include <cstdint>

namespace office::xlsx::zipfmt {

// Local file header.
inline constexpr std::uint32_t kLocalSignature = 0x04034b50;
inline constexpr std::size_t kLocalSize = 30;
inline constexpr std::size_t kLocalVersion = 4;
inline constexpr std::size_t kLocalFlags = 6;
inline constexpr std::size_t kLocalMethod = 8;
inline constexpr std::size_t kLocalTime = 10;
inline constexpr std::size_t kLocalDate = 12;
inline constexpr std::size_t kLocalCrc = 14;
inline constexpr std::size_t kLocalCompressedSize = 18;
inline constexpr std::size_t kLocalSize32 = 22;
inline constexpr std::size_t kLocalNameLength = 26;
inline constexpr std::size_t kLocalExtraLength = 28;

// Data descriptor after an entry's data (flag bit 3), signature optional.
inline constexpr std::uint32_t kDescriptorSignature = 0x08074b50;
inline constexpr std::size_t kDescriptorSize = 12;  // crc and both sizes

// Central directory header.
inline constexpr std::uint32_t kCentralSignature = 0x02014b50;
inline constexpr std::size_t kCentralSize = 46;
inline constexpr std::size_t kCentralVersionNeeded = 6;
inline constexpr std::size_t kCentralFlags = 8;
inline constexpr std::size_t kCentralMethod = 10;
inline constexpr std::size_t kCentralTime = 12;
inline constexpr std::size_t kCentralDate = 14;
inline constexpr std::size_t kCentralCrc = 16;
inline constexpr std::size_t kCentralCompressedSize = 20;
inline constexpr std::size_t kCentralSize32 = 24;
inline constexpr std::size_t kCentralNameLength = 28;
inline constexpr std::size_t kCentralExtraLength = 30;
inline constexpr std::size_t kCentralCommentLength = 32;
inline constexpr std::size_t kCentralLocalOffset = 42;

// End of central directory record (the last 22 bytes, before a comment of
// up to 65535 bytes).
inline constexpr std::uint32_t kEndSignature = 0x06054b50;
inline constexpr std::size_t kEndSize = 22;
inline constexpr std::size_t kMaxCommentLength = 65535;
inline constexpr std::size_t kEndDisk = 4;
inline constexpr std::size_t kEndDirectoryDisk = 6;
inline constexpr std::size_t kEndEntriesOnDisk = 8;
inline constexpr std::size_t kEndEntries = 10;
inline constexpr std::size_t kEndDirectorySize = 12;
inline constexpr std::size_t kEndDirectoryOffset = 16;

// What a package can start with: a local header, an end record (an empty
// archive) or the split-archive marker, which has the descriptor's value.
inline constexpr std::uint32_t kSplitMarker = kDescriptorSignature;

inline constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
inline constexpr std::uint16_t kFlagUtf8Name = 0x0800;
inline constexpr std::uint16_t kMethodDeflate = 8;
inline constexpr std::uint16_t kVersionDeflate = 20;  // 2.0: what deflate needs
// Values that say the real one is in a zip64 record.
inline constexpr std::uint32_t kZip64Size = 0xFFFFFFFF;
inline constexpr std::uint16_t kZip64Count = 0xFFFF;
// The most the 32-bit fields can carry with room left for the records.
inline constexpr std::uint32_t kMaxOffset = 0xFFFFFFF0u;

}  // namespace office::xlsx::zipfmt
