// The picture loader's metafile decoder on real metafiles that LibreOffice
// Draw writes at test time, and on broken ones.
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "platform/qt/picture_decoders.h"
#include "platform/qt/qt_picture.h"

namespace {

std::string temp_folder() {
  static std::string dir = [] {
    char tmpl[] = "/tmp/lumenpane-wmf-XXXXXX";
    const char* d = mkdtemp(tmpl);
    return std::string(d ? d : "/tmp");
  }();
  return dir;
}

// Red left half, blue right half, a green disc in the middle.
const char* kDrawing =
    "<svg xmlns='http://www.w3.org/2000/svg' width='400' height='300' viewBox='0 0 400 300'>"
    "<rect x='0' y='0' width='200' height='300' fill='#ff0000'/>"
    "<rect x='200' y='0' width='200' height='300' fill='#0000ff'/>"
    "<circle cx='200' cy='150' r='60' fill='#00ff00'/></svg>";

// The metafile LibreOffice Draw makes of the drawing (made once).
const std::string& drawing_wmf() {
  static const std::string path = [] {
    const std::string dir = temp_folder();
    std::ofstream(dir + "/drawing.svg") << kDrawing;
    const std::string cmd = "cd '" + dir + "' && soffice -env:UserInstallation=file://" + dir +
                            "/profile --headless --convert-to wmf drawing.svg >/dev/null 2>&1";
    for (int attempt = 0; attempt < 2; ++attempt) {  // a fresh profile may end the first start early
      // Its status says little: whether the metafile is there does.
      [[maybe_unused]] const int status = std::system(cmd.c_str());
      if (QFile::exists(QString::fromStdString(dir + "/drawing.wmf"))) break;
    }
    return dir + "/drawing.wmf";
  }();
  return path;
}

// A file's bytes, as the loader hands them to a decoder.
std::unique_ptr<platform_qt::PictureBytes> bytes_of(const std::string& path) {
  QFile f(QString::fromStdString(path));
  return std::make_unique<platform_qt::PictureBytes>(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
}

const platform_qt::PictureDecoder* wmf_decoder() {
  for (const auto& d : platform_qt::picture_decoders())
    if (std::string(d.name) == "wmf") return &d;
  return nullptr;
}

bool near(QRgb got, QColor want) {
  return std::abs(qRed(got) - want.red()) < 40 && std::abs(qGreen(got) - want.green()) < 40 &&
         std::abs(qBlue(got) - want.blue()) < 40;
}

void expect_drawing(const QImage& img) {
  ASSERT_FALSE(img.isNull());
  const int w = img.width(), h = img.height();
  EXPECT_TRUE(near(img.pixel(w / 4, h / 2), Qt::red)) << std::hex << img.pixel(w / 4, h / 2);
  EXPECT_TRUE(near(img.pixel(3 * w / 4, h / 2), Qt::blue)) << std::hex << img.pixel(3 * w / 4, h / 2);
  EXPECT_TRUE(near(img.pixel(w / 2, h / 2), Qt::green)) << std::hex << img.pixel(w / 2, h / 2);
}

// The size the placeable header states, in pixels at 96 dpi.
QSize header_size(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char h[22] = {};
  in.read(reinterpret_cast<char*>(h), sizeof h);
  auto s16 = [&](int at) { return static_cast<std::int16_t>(h[at] | (h[at + 1] << 8)); };
  const double inch = static_cast<std::uint16_t>(h[14] | (h[15] << 8));
  return QSize(static_cast<int>((s16(10) - s16(6)) * 96 / inch), static_cast<int>((s16(12) - s16(8)) * 96 / inch));
}

TEST(WmfDecoder, ReadsAMetafileFromLibreOffice) {
  const std::string& path = drawing_wmf();
  ASSERT_TRUE(QFile::exists(QString::fromStdString(path))) << "LibreOffice Draw made no metafile";
  const auto* dec = wmf_decoder();
  ASSERT_NE(dec, nullptr);
  const auto natural = dec->probe(*bytes_of(path));
  ASSERT_TRUE(natural.has_value());
  const QSize stated = header_size(path);
  EXPECT_LE(std::abs(natural->width() - stated.width()), 1) << natural->width() << " vs " << stated.width();
  EXPECT_LE(std::abs(natural->height() - stated.height()), 1) << natural->height() << " vs " << stated.height();

  const QImage full = dec->decode(*bytes_of(path), *natural, platform_qt::kMaxPictureBytes);
  EXPECT_EQ(full.size(), *natural);
  expect_drawing(full);
  // Played at a smaller size rather than scaled down afterwards.
  const QSize half = *natural / 2;
  const QImage small = dec->decode(*bytes_of(path), half, platform_qt::kMaxPictureBytes);
  EXPECT_EQ(small.size(), half);
  expect_drawing(small);
}

TEST(WmfDecoder, TheLoaderPicksItAndPaintsStretched) {
  const std::string& path = drawing_wmf();
  ASSERT_TRUE(QFile::exists(QString::fromStdString(path)));
  auto pic = platform_qt::QtPicture::load(QString::fromStdString(path), QSize());
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(QSize(pic->width_px(), pic->height_px()), *wmf_decoder()->probe(*bytes_of(path)));
  QImage canvas(600, 200, QImage::Format_RGB32);
  canvas.fill(Qt::black);
  {
    QPainter p(&canvas);
    pic->paint(p, canvas.rect());
  }
  expect_drawing(canvas);
}

TEST(WmfDecoder, OtherPicturesAndBrokenMetafilesAreRefusedSafely) {
  const std::string dir = temp_folder();
  const auto* dec = wmf_decoder();
  ASSERT_NE(dec, nullptr);
  // A JPEG named .wmf: not a metafile, but the loader still reads it by content.
  const std::string jpeg = dir + "/photo.wmf";
  ASSERT_EQ(std::system(("convert -size 64x48 xc:orange jpeg:'" + jpeg + "'").c_str()), 0);
  EXPECT_FALSE(dec->probe(*bytes_of(jpeg)).has_value());
  auto photo = platform_qt::QtPicture::load(QString::fromStdString(jpeg), QSize());
  ASSERT_NE(photo, nullptr);
  EXPECT_EQ(photo->width_px(), 64);

  // A real metafile cut short, and one whose records are noise.
  const std::string& good = drawing_wmf();
  ASSERT_TRUE(QFile::exists(QString::fromStdString(good)));
  std::string bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(bytes.size(), 200u);
  const std::string cut = dir + "/cut.wmf";
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, 120);
  std::string noisy = bytes;
  unsigned seed = 12345;
  for (std::size_t i = 40 + 22; i < noisy.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    noisy[i] = static_cast<char>(seed >> 16);
  }
  const std::string noise = dir + "/noise.wmf";
  std::ofstream(noise, std::ios::binary) << noisy;
  const std::string empty = dir + "/empty.wmf";
  std::ofstream(empty, std::ios::binary) << "";
  for (const std::string& bad : {cut, noise, empty}) {
    const auto size = dec->probe(*bytes_of(bad));
    if (size) {
      // Whatever the player makes of it, it returns.
      (void)dec->decode(*bytes_of(bad), *size, platform_qt::kMaxPictureBytes);
    }
    auto pic = platform_qt::QtPicture::load(QString::fromStdString(bad), QSize());
    if (pic) {
      QImage canvas(100, 100, QImage::Format_RGB32);
      QPainter p(&canvas);
      pic->paint(p, canvas.rect());
    }
  }
  EXPECT_EQ(platform_qt::QtPicture::load(QString::fromStdString(cut), QSize()), nullptr);
  EXPECT_EQ(platform_qt::QtPicture::load(QString::fromStdString(empty), QSize()), nullptr);
}

}  // namespace
