#include "platform/html_text.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* what;
  const char* html;
  const char* text;
};

const Case kCases[] = {
    {"head, style and script say nothing",
     "<!DOCTYPE html><html><head><title>标题</title><style>p { color: red; }</style></head>"
     "<body><script>var a = '<p>';</script><p>正文</p></body></html>",
     "正文\n"},
    {"white space runs are one blank; none at a line's ends",
     "<p>  一行\n   接着\t写  </p>", "一行 接着 写\n"},
    {"inline markup joins its text", "<p>按住<strong>左边的 Ctrl 键</strong>和 <kbd>Alt</kbd> 键</p>",
     "按住左边的 Ctrl 键和 Alt 键\n"},
    {"headings and paragraphs apart by one blank line", "<h2>一、工具条</h2><p>第一段</p><p>第二段</p><h3>小节</h3>",
     "一、工具条\n\n第一段\n\n第二段\n\n小节\n"},
    {"list items on lines of their own, marked",
     "<ul><li>甲</li><li>乙</li></ul><ol><li>一</li><li>二</li><li>三</li></ol>",
     "\xE2\x80\xA2 甲\n\xE2\x80\xA2 乙\n\n1. 一\n2. 二\n3. 三\n"},
    {"a list inside an item is indented, without a blank line",
     "<ul><li>外<ol><li>内</li></ol></li><li>外二</li></ul>", "\xE2\x80\xA2 外\n  1. 内\n\xE2\x80\xA2 外二\n"},
    {"table rows on lines, cells apart by tabs, empty cells kept",
     "<table><tr><th></th><th>A</th><th>B</th></tr><tr><th>2</th><td></td><td>总人数</td></tr></table>",
     "\tA\tB\n2\t\t总人数\n"},
    {"references decoded", "<p>a &amp; b &lt;c&gt; &#x4E2D;&#25991; &quot;q&quot;&nbsp;!</p>",
     "a & b <c> 中文 \"q\"\xC2\xA0!\n"},
    {"what is no reference or tag stays text", "<p>1 < 2 &unknown; & 3 <> 4</p>", "1 < 2 &unknown; & 3 <> 4\n"},
    {"a line break of its own, even twice", "<p>一<br>二<br/><br>三</p>", "一\n二\n\n三\n"},
    {"comments and attributes with '>' inside", "<p title=\"a > b\">甲<!-- <p>注释</p> -->乙</p>", "甲乙\n"},
    {"an unclosed tag or hidden element ends quietly", "<p>甲</p><style>p {", "甲\n"},
    {"a tag cut off at the end is text", "<p>甲<strong", "甲<strong\n"},
    {"nothing at all", "", ""},
};

TEST(HtmlText, ReadsTheTextOfADocument) {
  for (const Case& c : kCases) EXPECT_EQ(platform::html_text(c.html), c.text) << c.what;
}

}  // namespace
