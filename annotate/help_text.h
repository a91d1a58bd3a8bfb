#pragma once
// The annotation's usage text, shown by its own H hotkey, at start-up, and by
// the toolbar's 屏幕标注 button while the annotation is already running.
#include <string>

namespace annotate {

// Two wordings exist; they differ only in the exit line and the closing line.
enum class HelpWording {
  Caption,  // "退出标注" ... "退出标注功能": the annotation's own and the caption label's
  Picture,  // "退出程序" ... "退出本程序": the toolbar picture's
};

// Fourteen lines, each indented with ASCII blanks and ideographic spaces and
// followed by two line feeds (the last one too).
std::string help_text(HelpWording wording);

// Title of every box the annotation shows.
inline constexpr const char* kHelpTitle = "屏幕标注程序";

}  // namespace annotate
