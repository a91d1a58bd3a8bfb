// Pictures as the real backend loads and zooms them: what one may cost in
// memory, and that a zoom decodes what was opened, whatever became of the
// file since.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/qt/qt_picture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The 1366 x 768 screen of the real-window tests.
const QSize kScreen(1366, 768);

struct Folder {
  Folder() : path(fs::temp_directory_path() / ("chalkwise-pictures-" + std::to_string(::getpid()))) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() { fs::remove_all(path); }
  std::string file(const std::string& name) const { return (path / name).string(); }
  fs::path path;
};

bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// ImageMagick's picture of one colour.
bool convert(const std::string& colour, int width, int height, const std::string& path) {
  return shell("convert -size " + std::to_string(width) + "x" + std::to_string(height) + " xc:" + colour + " '" +
               path + "'");
}

bool make_large(const std::string& kind, int width, int height, const std::string& path) {
  return shell("/usr/bin/python3 '" LARGE_PICTURES_SCRIPT "' " + kind + " " + std::to_string(width) + " " +
               std::to_string(height) + " '" + path + "'");
}

// The colour at the corner of the picture painted at `target`.
QRgb corner_at(const platform_qt::QtPicture& picture, const QSize& target) {
  QImage canvas(16, 16, QImage::Format_RGB32);
  canvas.fill(Qt::black);
  QPainter painter(&canvas);
  painter.setClipRect(canvas.rect());
  picture.paint(painter, QRect(QPoint(0, 0), target));
  painter.end();
  return canvas.pixel(8, 8);
}

bool red(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }

TEST(Pictures, AZoomDecodesWhatWasOpenedThoughTheFileWasReplacedOrDeleted) {
  Folder folder;
  // JPEG decodes scaled by libjpeg, PNG whole by Qt and is then reduced.
  for (const char* ext : {"jpg", "png"}) {
    SCOPED_TRACE(ext);
    for (const bool replace : {true, false}) {
      const std::string path = folder.file(std::string("shown.") + ext);
      ASSERT_TRUE(convert("red", 4000, 3000, path));
      const auto picture = platform_qt::QtPicture::load(QString::fromStdString(path), kScreen);
      ASSERT_TRUE(picture);
      const QSize first = picture->decoded_size();
      ASSERT_LT(first.width(), 4000) << "decoded whole at once: nothing for a zoom to do";
      if (replace) {
        const std::string other = folder.file(std::string("other.") + ext);
        ASSERT_TRUE(convert("blue", 4000, 3000, other));
        fs::rename(other, path);
      } else {
        fs::remove(path);
      }
      // Zoomed to its natural size: decoded again, at that size, from what
      // was opened.
      EXPECT_TRUE(red(corner_at(*picture, QSize(4000, 3000)))) << (replace ? "replaced" : "deleted");
      EXPECT_EQ(picture->decoded_size(), QSize(4000, 3000)) << (replace ? "replaced" : "deleted");
      fs::remove(path);
    }
  }
}

TEST(Pictures, OnlyAPictureDecodedSmallerKeepsItsFileBytes) {
  Folder folder;
  for (const char* ext : {"jpg", "png"}) {
    SCOPED_TRACE(ext);
    const std::string small = folder.file(std::string("small.") + ext), large = folder.file(std::string("large.") + ext);
    ASSERT_TRUE(convert("red", 1200, 834, small));
    ASSERT_TRUE(convert("red", 4000, 3000, large));
    const auto whole = platform_qt::QtPicture::load(QString::fromStdString(small), kScreen);
    const auto reduced = platform_qt::QtPicture::load(QString::fromStdString(large), kScreen);
    ASSERT_TRUE(whole && reduced);
    EXPECT_EQ(whole->decoded_size(), QSize(1200, 834));
    EXPECT_EQ(whole->kept_file_bytes(), 0);
    EXPECT_EQ(reduced->kept_file_bytes(), static_cast<long long>(fs::file_size(large)));
    // The one at its natural size paints at any size from its copy alone.
    EXPECT_TRUE(red(corner_at(*whole, QSize(2400, 1668))));
    EXPECT_EQ(whole->decoded_size(), QSize(1200, 834));
  }
}

struct Probe {
  std::string output;  // what it decoded
  long peak_kib = -1;
  bool ended = false;
};

// The probe on `path`: what it decoded and the peak of its resident memory.
Probe probe(const std::string& path, const QSize& zoom) {
  std::vector<std::string> args{PICTURE_PROBE, path, std::to_string(kScreen.width()), std::to_string(kScreen.height())};
  if (zoom.isValid()) {
    args.push_back(std::to_string(zoom.width()));
    args.push_back(std::to_string(zoom.height()));
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  Probe result;
  if (::pipe2(out, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    return result;
  }
  char buf[256];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) result.output.append(buf, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  if (::waitpid(pid, &status, 0) == pid) result.ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  const auto at = result.output.rfind("peak ");
  if (at != std::string::npos) {
    result.peak_kib = std::stol(result.output.substr(at + 5));
    result.output.erase(at);
  }
  return result;
}

TEST(Pictures, NoPictureTakesMoreThan256MBToOpenOrToZoom) {
  constexpr long kCeilingKib = 256 * 1024;
  constexpr long long kPadding = 3LL << 30;
  struct Case {
    const char* what;
    const char* kind;
    int width, height;
    long long padded_to;  // bytes of nothing after the picture, in a sparse file
    QSize zoom;           // painted at this size after opening
    bool opens;
  };
  const Case cases[] = {
      {"a progressive JPEG of 20000 x 20000 (its coefficients 1.2 GB)", "jpeg-progressive", 20000, 20000, 0, {}, false},
      {"a progressive JPEG of 30000 x 30000 (2.7 GB)", "jpeg-progressive", 30000, 30000, 0, {}, false},
      {"a baseline JPEG of 20000 x 20000, zoomed to 4000 x 4000", "jpeg-baseline", 20000, 20000, 0, {4000, 4000}, true},
      {"a progressive JPEG of 6000 x 4000, zoomed to its size", "jpeg-progressive", 6000, 4000, 0, {6000, 4000}, true},
      {"a JPEG followed by 3 GB", "jpeg-baseline", 1600, 1200, kPadding, {}, true},
      {"a PNG followed by 3 GB", "png", 1600, 1200, kPadding, {}, true},
      {"a PNG of 20000 x 20000 in 0.4 MB", "png", 20000, 20000, 0, {}, false},
      {"a bitmap of 4000 x 3000 (36 MB), zoomed to its size", "bmp", 4000, 3000, 0, {4000, 3000}, true},
      {"a bitmap of 8000 x 5000 (120 MB, more than is read of a file)", "bmp", 8000, 5000, 0, {}, false},
  };
  Folder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder.file("picture");
    ASSERT_TRUE(make_large(c.kind, c.width, c.height, path));
    if (c.padded_to) fs::resize_file(path, static_cast<std::uintmax_t>(c.padded_to));
    const Probe p = probe(path, c.zoom);
    ASSERT_TRUE(p.ended && p.peak_kib > 0) << p.output;
    std::printf("%-66s %7.1f MB  %s", c.what, p.peak_kib / 1024.0, p.output.c_str());
    if (SUITE_MEASURES_MEMORY) EXPECT_LT(p.peak_kib, kCeilingKib) << p.output;
    const std::string opened = "loaded " + std::to_string(c.width) + " " + std::to_string(c.height) + " ";
    if (c.opens)
      EXPECT_EQ(p.output.rfind(opened, 0), 0u) << p.output;
    else
      EXPECT_EQ(p.output, "refused\n");
    fs::remove(path);
  }
}

// Files that claim to be pictures but do not decode to the end, or whose
// header claims far more than the budget: refused, cheaply, when opened and
// when decoded ahead (as the viewer does with its command line's picture).
// The real viewer meets one such picture in its own test.
struct Damaged {
  const char* name;
  const char* what;
};
const Damaged kDamaged[] = {
    {"broken.JPG", "a fifth of a PNG under a JPEG's name"},
    {"half.png", "half a PNG"},
    {"half.jpg", "half a JPEG"},
    {"huge.jpg", "a JPEG whose header claims 65000 x 65000"},
    {"bomb.png", "a 30000 x 30000 PNG of 0.9 MB"},
    {"grey16k.png", "a 16000 x 16000 grey PNG"},
};

bool make_damaged(const Folder& folder) {
  const std::string png = folder.file("good.png"), jpeg = folder.file("good.jpg");
  return convert("'rgb(40,160,60)'", 320, 200, png) && convert("'rgb(230,200,20)'", 320, 200, jpeg) &&
         shell("/usr/bin/python3 '" BAD_PICTURES_SCRIPT "' '" + folder.path.string() + "' '" + png + "' '" + jpeg + "'");
}

TEST(Pictures, WhatDoesNotDecodeToTheEndOrClaimsTooMuchIsRefusedCheaply) {
  constexpr long kCeilingKib = 256 * 1024;
  Folder folder;
  ASSERT_TRUE(make_damaged(folder));
  for (const Damaged& d : kDamaged) {
    SCOPED_TRACE(d.what);
    const Probe p = probe(folder.file(d.name), {});
    ASSERT_TRUE(p.ended && p.peak_kib > 0) << p.output;
    EXPECT_EQ(p.output, "refused\n");
    if (SUITE_MEASURES_MEMORY) EXPECT_LT(p.peak_kib, kCeilingKib);
    const QString path = QString::fromStdString(folder.file(d.name));
    platform_qt::decode_ahead(path, kScreen);
    const auto ahead = platform_qt::take_decoded_ahead(path);
    if (ahead) EXPECT_EQ(*ahead, nullptr) << "decoded ahead";
  }
}

}  // namespace
