#pragma once
// What a file handed to the word processor holds, told by its first bytes
// before the word processor sees it: anything but a document (a web page,
// plain text, a picture) it would load through a converter, with its
// "Convert File" question, or show as text.  Zip packages and compound
// files are the word processor's to judge (it refuses workbooks in them
// without a question).
#include <string>

namespace office::automation {

enum class DocumentContent {
  Missing,       // no such file
  Unreadable,    // there, but it cannot be read (rights, a folder)
  Empty,         // no bytes at all
  Package,       // a zip package (.docx, .docm, .odt)
  CompoundFile,  // the binary Word format (.doc), or an encrypted package
  Rtf,           // Rich Text Format, under whatever name
  NotADocument,  // anything else
};

DocumentContent document_content(const std::wstring& path);

}  // namespace office::automation
