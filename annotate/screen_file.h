#pragma once
// The annotated screen kept as a picture file, and what the teacher is told.
#include <stdexcept>
#include <string>

#include "platform/platform.h"
#include "runtime/datetime.h"

namespace annotate {

// The picture's file name for the moment `when`; from the second attempt on
// " (2)", " (3)" ... stands before the extension.
std::string screen_picture_name(const runtime::DateTime& when, int attempt);

// Why the picture was not written, in words for the notice.
struct SaveRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Writes the picture into `folder` (UTF-8) under the first free name and
// returns its path; a file already there is never replaced.  The bytes go
// to a temporary file first, so no half-written picture ever carries the
// name.  Throws SaveRefused.
std::string save_screen_picture(const platform::ScreenPixels& picture, const std::string& folder,
                                const runtime::DateTime& when);

std::string saved_notice(const std::string& path);
std::string not_saved_notice(const std::string& reason);
// The reason when the screen could not be read at all.
inline constexpr const char* kScreenUnreadable = "无法读取屏幕画面";

}  // namespace annotate
