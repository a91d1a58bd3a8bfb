#include "platform/qt/font_aliases.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <future>
#include <optional>

namespace platform_qt {

namespace {

struct Loading {
  std::string path;
  std::future<FcConfig*> config;  // nullptr when it could not be loaded
};
// Main thread only.
std::optional<Loading> g_loading;

// fontconfig alone, no Qt: safe on any thread.
FcConfig* load(const std::string& path) {
  FcConfig* config = FcConfigCreate();
  if (!config) return nullptr;
  const auto* file = reinterpret_cast<const FcChar8*>(path.c_str());
  if (!FcConfigParseAndLoad(config, file, FcTrue) || !FcConfigBuildFonts(config)) {
    FcConfigDestroy(config);
    return nullptr;
  }
  return config;
}

}  // namespace

void load_font_aliases_ahead(const std::string& path) {
  if (g_loading) return;
  g_loading = Loading{path, std::async(std::launch::async, [path] { return load(path); })};
}

void use_font_aliases() {
  if (!g_loading) return;
  FcConfig* config = g_loading->config.get();
  const std::string path = g_loading->path;
  g_loading.reset();
  // Current from now on: Qt's own FcInit() then finds it and loads nothing
  // else.  fontconfig keeps its own reference.
  const bool current = config && FcConfigSetCurrent(config) == FcTrue;
  if (config) FcConfigDestroy(config);
  if (!current) std::fprintf(stderr, "chalkwise: 无法读取字体别名文件 %s，使用系统字体设置\n", path.c_str());
}

}  // namespace platform_qt
