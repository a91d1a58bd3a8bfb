#include "annotate/help_text.h"

#include <array>

namespace annotate {

namespace {

struct HelpLine {
  int blanks;        // leading ASCII blanks
  int wide_spaces;   // ideographic spaces (U+3000) after them
  const char* caption_text;
  const char* picture_text;  // nullptr: same as the caption wording
  bool trailing_blanks;      // the hotkey list ends each line with five blanks
};

constexpr std::array<HelpLine, 14> kLines{{
    {6, 11, "屏幕绘图程序使用说明", nullptr, false},
    {5, 2, "本程序可以在任意程序界面上（例如Word、Excel、PPT等)动态绘制矩", nullptr, false},
    {5, 0, "形、直线和任意曲线，可以用于在屏幕上标注、突出相应位置的内容。程序", nullptr, false},
    {5, 0, "运行后自动隐藏，可通过热键激活相应的功能。本程序的热键为键盘左下角", nullptr, false},
    {5, 0, "的CTRL键＋ALT键＋相应“功能名称”中带双引号的字的拼音首字母：", nullptr, false},
    {5, 4, "1. 画矩形“框”： 左CTRL + 左ALT + K", nullptr, true},
    {5, 4, "2. 绘制直“线”： 左CTRL + 左ALT + X", nullptr, true},
    {5, 4, "3. “任”意曲线： 左CTRL + 左ALT + R", nullptr, true},
    {5, 4, "4. “清”除图形： 左CTRL + 左ALT + Q", nullptr, true},
    {5, 4, "5. “隐”藏图形： 左CTRL + 左ALT + Y", nullptr, true},
    {5, 4, "6. “退”出标注： 左CTRL + 左ALT + T", "6. “退”出程序： 左CTRL + 左ALT + T", true},
    {5, 4, "7. 使用“Help”： 左CTRL + 左ALT + H", nullptr, true},
    {5, 2, "特别说明：在屏幕绘图时，本程序将自动屏蔽其它窗口。屏幕绘图结束", nullptr, false},
    {5, 0, "后，只有先清除所画图形或退出标注功能，然后才能够操作其它窗口！",
     "后，只有先清除所画图形或退出本程序，然后才能够操作其它窗口！", false},
}};

constexpr const char* kIdeographicSpace = "\u3000";

}  // namespace

std::string help_text(HelpWording wording) {
  std::string out;
  for (const HelpLine& line : kLines) {
    out.append(static_cast<std::size_t>(line.blanks), ' ');
    for (int i = 0; i < line.wide_spaces; ++i) out += kIdeographicSpace;
    const char* text = wording == HelpWording::Picture && line.picture_text ? line.picture_text : line.caption_text;
    out += text;
    if (line.trailing_blanks) out += "     ";
    out += "\n\n";
  }
  return out;
}

}  // namespace annotate
