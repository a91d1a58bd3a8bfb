#include "office/automation/document_content.h"

#include <windows.h>

#include <string_view>

namespace office::automation {
namespace {

constexpr std::string_view kZipMagic{"PK\x03\x04", 4};
constexpr std::string_view kCompoundMagic{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8};
constexpr std::string_view kRtfMagic{"{\\rtf"};

}  // namespace

DocumentContent document_content(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? DocumentContent::Missing
                                                                   : DocumentContent::Unreadable;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return DocumentContent::Unreadable;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return DocumentContent::Unreadable;
  char head[8] = {};
  DWORD got = 0;
  const BOOL read = ReadFile(file, head, sizeof head, &got, nullptr);
  CloseHandle(file);
  if (!read) return DocumentContent::Unreadable;
  const std::string_view start(head, got);
  if (start.empty()) return DocumentContent::Empty;
  if (start.substr(0, kZipMagic.size()) == kZipMagic) return DocumentContent::Package;
  if (start == kCompoundMagic) return DocumentContent::CompoundFile;
  if (start.substr(0, kRtfMagic.size()) == kRtfMagic) return DocumentContent::Rtf;
  return DocumentContent::NotADocument;
}

}  // namespace office::automation
