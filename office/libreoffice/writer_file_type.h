#pragma once
// What a file given to the word processor is, told by its content and not
// by its name: documents saved by web pages and mail programs are often
// RTF or HTML under a .doc name, and a type left to the office to guess
// loads a web page with its remote pictures and style sheets, or random
// bytes as text.  Only the kinds below are shown; each with the filter
// that must load it, so that a file of the wrong kind fails instead of
// being shown as something else.
#include <string>

namespace office::libreoffice {

enum class WriterFileKind {
  Missing,       // no such file
  Unreadable,    // there, but it cannot be read (rights, a folder)
  Empty,         // no bytes at all
  WordXml,       // Office Open XML text (.docx, .docm), also when encrypted
  Word97,        // the binary Word format (.doc)
  OpenDocument,  // OpenDocument text (.odt)
  Rtf,           // Rich Text Format, under whatever name
  NotADocument,  // anything else: web pages, plain text, workbooks, pictures, ...
};

struct WriterFileType {
  WriterFileKind kind = WriterFileKind::NotADocument;
  // The office's filter for the kinds that load; empty for the others.
  std::string filter;
};

WriterFileType writer_file_type(const std::string& path);

}  // namespace office::libreoffice
