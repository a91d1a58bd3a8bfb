#include "platform/win32/win32_picture.h"

// windows.h (from the header) first: the codec and COM headers need it.
#include <wincodec.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/win32/wide.h"

namespace platform_win32 {
namespace {

template <typename T>
struct ComPtr {
  T* p = nullptr;
  ~ComPtr() {
    if (p) p->Release();
  }
  T** out() { return &p; }
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

// Pictures beyond this many pixels are refused, as on the other backend.
constexpr std::uint64_t kMaxPixels = 32ull * 1000 * 1000;

HBITMAP make_dib(int width, int height, void** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

std::string read_all(const std::string& path) {
  std::ifstream in(std::filesystem::path(widen_path(path)), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint16_t u16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

}  // namespace

Win32Picture::~Win32Picture() {
  if (bitmap_) DeleteObject(bitmap_);
  if (metafile_) DeleteEnhMetaFile(metafile_);
}

std::shared_ptr<Win32Picture> Win32Picture::load(const std::string& path) {
  // A Windows metafile: with the placeable header (its size in inches) or
  // without (its own frame then gives the size).
  {
    const std::string bytes = read_all(path);
    if (bytes.size() >= 22 + 18) {
      const bool placeable = u16(bytes, 0) == 0xCDD7 && u16(bytes, 2) == 0x9AC6;
      const std::size_t at = placeable ? 22 : 0;
      const std::uint16_t type = u16(bytes, at), header_words = u16(bytes, at + 2);
      if ((type == 1 || type == 2) && header_words == 9) {
        METAFILEPICT pict{};
        pict.mm = MM_ANISOTROPIC;
        int w = 0, h = 0;
        if (placeable) {
          const int inch = u16(bytes, 14) ? u16(bytes, 14) : 1440;
          const int left = static_cast<std::int16_t>(u16(bytes, 6)), top = static_cast<std::int16_t>(u16(bytes, 8));
          const int right = static_cast<std::int16_t>(u16(bytes, 10)), bottom = static_cast<std::int16_t>(u16(bytes, 12));
          w = MulDiv(right - left, 96, inch);
          h = MulDiv(bottom - top, 96, inch);
          pict.xExt = MulDiv(right - left, 2540, inch);  // 0.01 mm
          pict.yExt = MulDiv(bottom - top, 2540, inch);
        }
        HENHMETAFILE emf = SetWinMetaFileBits(static_cast<UINT>(bytes.size() - at),
                                              reinterpret_cast<const BYTE*>(bytes.data() + at), nullptr,
                                              placeable ? &pict : nullptr);
        if (!emf) return nullptr;
        if (!placeable) {
          ENHMETAHEADER header{};
          GetEnhMetaFileHeader(emf, sizeof header, &header);
          w = MulDiv(header.rclFrame.right - header.rclFrame.left, 96, 2540);
          h = MulDiv(header.rclFrame.bottom - header.rclFrame.top, 96, 2540);
        }
        if (w <= 0 || h <= 0) {
          DeleteEnhMetaFile(emf);
          return nullptr;
        }
        auto picture = std::shared_ptr<Win32Picture>(new Win32Picture());
        picture->metafile_ = emf;
        picture->width_ = w;
        picture->height_ = h;
        return picture;
      }
    }
  }

  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(factory.out())))) {
    return nullptr;
  }
  ComPtr<IWICBitmapDecoder> decoder;
  const std::wstring wide = widen_path(path);
  if (FAILED(factory->CreateDecoderFromFilename(wide.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                decoder.out()))) {
    return nullptr;
  }
  ComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(0, frame.out()))) return nullptr;
  UINT w = 0, h = 0;
  if (FAILED(frame->GetSize(&w, &h)) || w == 0 || h == 0) return nullptr;
  if (static_cast<std::uint64_t>(w) * h > kMaxPixels) return nullptr;
  ComPtr<IWICFormatConverter> converter;
  if (FAILED(factory->CreateFormatConverter(converter.out())) ||
      FAILED(converter->Initialize(frame.p, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom))) {
    return nullptr;
  }
  void* bits = nullptr;
  HBITMAP dib = make_dib(static_cast<int>(w), static_cast<int>(h), &bits);
  if (!dib) return nullptr;
  // The whole picture decodes now, to its end: a file that breaks off fails
  // here, not when it is painted.
  if (FAILED(converter->CopyPixels(nullptr, w * 4, w * h * 4, static_cast<BYTE*>(bits)))) {
    DeleteObject(dib);
    return nullptr;
  }
  auto picture = std::shared_ptr<Win32Picture>(new Win32Picture());
  picture->bitmap_ = dib;
  picture->width_ = static_cast<int>(w);
  picture->height_ = static_cast<int>(h);
  return picture;
}

void Win32Picture::paint(HDC dc, const RECT& target) const {
  const int tw = target.right - target.left, th = target.bottom - target.top;
  if (tw <= 0 || th <= 0) return;
  if (metafile_) {
    PlayEnhMetaFile(dc, metafile_, &target);
    return;
  }
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, bitmap_);
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // Stretched pictures take the nearest pixel, as the runtime always did.
  SetStretchBltMode(dc, COLORONCOLOR);
  AlphaBlend(dc, target.left, target.top, tw, th, source, 0, 0, width_, height_, blend);
  SelectObject(source, old);
  DeleteDC(source);
}

HICON Win32Picture::make_icon(bool is_cursor, int hot_x, int hot_y) const {
  if (!bitmap_) return nullptr;
  // The mask is unused with a 32-bit colour bitmap, but must be there.
  std::vector<BYTE> mask_bits(((width_ + 15) / 16) * 2 * height_, 0);
  HBITMAP mask = CreateBitmap(width_, height_, 1, 1, mask_bits.data());
  ICONINFO info{};
  info.fIcon = is_cursor ? FALSE : TRUE;
  info.xHotspot = static_cast<DWORD>(hot_x);
  info.yHotspot = static_cast<DWORD>(hot_y);
  info.hbmMask = mask;
  info.hbmColor = bitmap_;
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(mask);
  return icon;
}

}  // namespace platform_win32
