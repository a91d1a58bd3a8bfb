#pragma once
// The record layer of a BIFF8 workbook stream: a 2-byte type, a 2-byte
// length and that many bytes of body, one after the other.  Records are
// walked in one place, every length checked against the end of the stream.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace office::xls {

// Record types used by this engine.
namespace rt {
inline constexpr std::uint16_t kFormula = 0x0006;
inline constexpr std::uint16_t kEof = 0x000A;
inline constexpr std::uint16_t kFilePass = 0x002F;
inline constexpr std::uint16_t kContinue = 0x003C;
inline constexpr std::uint16_t kDefColWidth = 0x0055;
inline constexpr std::uint16_t kUncalced = 0x005E;
inline constexpr std::uint16_t kColInfo = 0x007D;
inline constexpr std::uint16_t kBoundSheet = 0x0085;
inline constexpr std::uint16_t kMulRk = 0x00BD;
inline constexpr std::uint16_t kMulBlank = 0x00BE;
inline constexpr std::uint16_t kInterfaceHdr = 0x00E1;
inline constexpr std::uint16_t kRString = 0x00D6;
inline constexpr std::uint16_t kDbCell = 0x00D7;
inline constexpr std::uint16_t kSst = 0x00FC;
inline constexpr std::uint16_t kLabelSst = 0x00FD;
inline constexpr std::uint16_t kRrdHead = 0x0138;
inline constexpr std::uint16_t kUsrExcl = 0x0194;
inline constexpr std::uint16_t kFileLock = 0x0195;
inline constexpr std::uint16_t kRrdInfo = 0x0196;
inline constexpr std::uint16_t kRecalcId = 0x01C1;
inline constexpr std::uint16_t kDimensions = 0x0200;
inline constexpr std::uint16_t kBlank = 0x0201;
inline constexpr std::uint16_t kNumber = 0x0203;
inline constexpr std::uint16_t kLabel = 0x0204;
inline constexpr std::uint16_t kBoolErr = 0x0205;
inline constexpr std::uint16_t kString = 0x0207;
inline constexpr std::uint16_t kRow = 0x0208;
inline constexpr std::uint16_t kIndex = 0x020B;
inline constexpr std::uint16_t kArray = 0x0221;
inline constexpr std::uint16_t kDefaultRowHeight = 0x0225;
inline constexpr std::uint16_t kTable = 0x0236;
inline constexpr std::uint16_t kRk = 0x027E;
inline constexpr std::uint16_t kShrFmla = 0x04BC;
inline constexpr std::uint16_t kBof = 0x0809;
}  // namespace rt

// BOF fields: the BIFF version and the kind of substream.
inline constexpr std::uint16_t kBiff8 = 0x0600;
inline constexpr std::uint16_t kGlobalsSubstream = 0x0005;
inline constexpr std::uint16_t kWorksheetSubstream = 0x0010;

// The longest body a BIFF8 record may have; longer data goes on in
// CONTINUE records.
inline constexpr std::size_t kMaxRecordBody = 8224;

struct Record {
  std::uint16_t type = 0;
  std::size_t offset = 0;  // of the header, in the stream walked
  std::string_view body;
  std::size_t end() const { return offset + 4 + body.size(); }
};

// Walks the records of stream from `begin` to `end`.  A record that runs
// past `end` is Damaged; fewer than four bytes left at the end are a tail
// that next() leaves alone (tail_begin() says where it starts).
class RecordWalker {
 public:
  RecordWalker(std::string_view stream, std::size_t begin, std::size_t end);
  explicit RecordWalker(std::string_view stream) : RecordWalker(stream, 0, stream.size()) {}
  // The next record into `out`, or false at the end.
  bool next(Record& out);
  std::size_t position() const { return pos_; }

 private:
  std::string_view stream_;
  std::size_t pos_, end_;
};

// Appends one record.  The body must fit one record (a logic error
// otherwise: nothing this engine writes is that long).
void append_record(std::string& out, std::uint16_t type, std::string_view body);

}  // namespace office::xls
