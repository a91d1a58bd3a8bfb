#pragma once
// Pictures through the system's own decoders: WIC for BMP, GIF (its first
// frame), JPEG, PNG and ICO, GDI for Windows metafiles.  Raster pictures are
// kept as 32-bit premultiplied DIB sections and painted with AlphaBlend;
// metafiles are played at the size they are shown.
#include <windows.h>

#include <memory>
#include <string>

#include "platform/platform.h"

namespace platform_win32 {

class Win32Picture : public platform::Picture {
 public:
  ~Win32Picture() override;
  int width_px() const override { return width_; }
  int height_px() const override { return height_; }
  // Draws the picture into target (stretched to it).
  void paint(HDC dc, const RECT& target) const;
  // The picture as an icon or cursor (hot spot x, y; a cursor when is_cursor).
  HICON make_icon(bool is_cursor, int hot_x, int hot_y) const;

  // Nothing when the file cannot be read or decoded.
  static std::shared_ptr<Win32Picture> load(const std::string& path);

 private:
  Win32Picture() = default;
  int width_ = 0, height_ = 0;
  HBITMAP bitmap_ = nullptr;  // 32-bit premultiplied, top-down
  HENHMETAFILE metafile_ = nullptr;
};

}  // namespace platform_win32
