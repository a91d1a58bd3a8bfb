#include "office/xls/biff_records.h"

#include <stdexcept>

#include "office/xlsx/bytes.h"
#include "office/xlsx/errors.h"

namespace office::xls {

RecordWalker::RecordWalker(std::string_view stream, std::size_t begin, std::size_t end)
    : stream_(stream), pos_(begin), end_(end) {
  if (end_ > stream_.size() || pos_ > end_) throw std::logic_error("records outside the stream");
}

bool RecordWalker::next(Record& out) {
  if (end_ - pos_ < 4) return false;
  xlsx::ByteReader in(stream_.substr(0, end_), "工作簿流");
  out.type = in.u16(pos_);
  std::size_t length = in.u16(pos_ + 2);
  if (length > end_ - pos_ - 4) xlsx::damaged("工作簿流", "记录超出流的末尾");
  out.offset = pos_;
  out.body = stream_.substr(pos_ + 4, length);
  pos_ += 4 + length;
  return true;
}

void append_record(std::string& out, std::uint16_t type, std::string_view body) {
  if (body.size() > 0xFFFF) throw std::logic_error("record body too long");
  xlsx::ByteWriter w(std::move(out));
  w.u16(type).u16(static_cast<std::uint16_t>(body.size())).bytes(body);
  out = w.take();
}

}  // namespace office::xls
