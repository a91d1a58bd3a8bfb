#pragma once
// A loaded picture as the runtime passes it around; empty when nothing is
// loaded.  The natural size is in pixels; forms convert it to twips.
#include <memory>

#include "platform/platform.h"

namespace runtime {

class StdPicture {
 public:
  StdPicture() = default;
  explicit StdPicture(std::shared_ptr<platform::Picture> p) : picture_(std::move(p)) {}
  bool empty() const { return !picture_; }
  explicit operator bool() const { return static_cast<bool>(picture_); }
  int width_px() const { return picture_ ? picture_->width_px() : 0; }
  int height_px() const { return picture_ ? picture_->height_px() : 0; }
  const std::shared_ptr<platform::Picture>& get() const { return picture_; }
  bool operator==(const StdPicture& o) const { return picture_ == o.picture_; }

 private:
  std::shared_ptr<platform::Picture> picture_;
};

}  // namespace runtime
