#include "annotate/help_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find("\n\n", start);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  EXPECT_EQ(start, text.size()) << "text must end with two line feeds";
  return lines;
}

const std::string kIde = "\u3000";

std::string indent(int blanks, int ide) {
  std::string s(static_cast<std::size_t>(blanks), ' ');
  for (int i = 0; i < ide; ++i) s += kIde;
  return s;
}

TEST(HelpText, CaptionWordingLineByLine) {
  const std::vector<std::string> want{
      indent(6, 11) + "屏幕绘图程序使用说明",
      indent(5, 2) + "本程序可以在任意程序界面上（例如Word、Excel、PPT等)动态绘制矩",
      indent(5, 0) + "形、直线和任意曲线，可以用于在屏幕上标注、突出相应位置的内容。程序",
      indent(5, 0) + "运行后自动隐藏，可通过热键激活相应的功能。本程序的热键为键盘左下角",
      indent(5, 0) + "的CTRL键＋ALT键＋相应“功能名称”中带双引号的字的拼音首字母：",
      indent(5, 4) + "1. 画矩形“框”： 左CTRL + 左ALT + K     ",
      indent(5, 4) + "2. 绘制直“线”： 左CTRL + 左ALT + X     ",
      indent(5, 4) + "3. “任”意曲线： 左CTRL + 左ALT + R     ",
      indent(5, 4) + "4. “清”除图形： 左CTRL + 左ALT + Q     ",
      indent(5, 4) + "5. “隐”藏图形： 左CTRL + 左ALT + Y     ",
      indent(5, 4) + "6. “退”出标注： 左CTRL + 左ALT + T     ",
      indent(5, 4) + "7. 使用“Help”： 左CTRL + 左ALT + H     ",
      indent(5, 2) + "特别说明：在屏幕绘图时，本程序将自动屏蔽其它窗口。屏幕绘图结束",
      indent(5, 0) + "后，只有先清除所画图形或退出标注功能，然后才能够操作其它窗口！",
  };
  EXPECT_EQ(split_lines(annotate::help_text(annotate::HelpWording::Caption)), want);
}

TEST(HelpText, PictureWordingDiffersInExitAndClosingLinesOnly) {
  const auto caption = split_lines(annotate::help_text(annotate::HelpWording::Caption));
  const auto picture = split_lines(annotate::help_text(annotate::HelpWording::Picture));
  ASSERT_EQ(picture.size(), 14u);
  for (std::size_t i = 0; i < 14; ++i) {
    if (i == 10 || i == 13) continue;
    EXPECT_EQ(picture[i], caption[i]) << "line " << i + 1;
  }
  EXPECT_EQ(picture[10], indent(5, 4) + "6. “退”出程序： 左CTRL + 左ALT + T     ");
  EXPECT_EQ(picture[13], indent(5, 0) + "后，只有先清除所画图形或退出本程序，然后才能够操作其它窗口！");
}

}  // namespace
