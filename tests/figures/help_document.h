#pragma once
// The help document as the real-window tests of both builds read it: the
// lines of its visible text, tags removed, each of which a help window of
// ours must show.
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace figures {

inline std::vector<std::string> help_document_lines(const std::string& html) {
  const std::size_t body_at = html.find("<body");
  const std::string body = body_at == std::string::npos ? html : html.substr(body_at);
  const std::string text = std::regex_replace(body, std::regex("<[^>]*>"), "\n");
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const auto b = line.find_first_not_of(" \t\r");
    if (b == std::string::npos) continue;
    line = line.substr(b, line.find_last_not_of(" \t\r") - b + 1);
    if (line.find('&') == std::string::npos) lines.push_back(line);  // entities aside
  }
  return lines;
}

}  // namespace figures
