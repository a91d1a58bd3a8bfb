#include "platform/qt/font_aliases.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace platform_qt {

bool use_font_aliases(const std::string& path) {
  struct Release {
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
  };
  std::unique_ptr<FcConfig, Release> config(FcConfigCreate());
  if (!config) return false;
  const auto* file = reinterpret_cast<const FcChar8*>(path.c_str());
  if (!FcConfigParseAndLoad(config.get(), file, FcTrue) || !FcConfigBuildFonts(config.get())) return false;
  // Current from now on: Qt's own FcInit() then finds it and loads nothing
  // else.  fontconfig keeps its own reference.
  return FcConfigSetCurrent(config.get()) == FcTrue;
}

}  // namespace platform_qt
