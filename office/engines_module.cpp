// The programs' office engines, built as a module of their own and loaded
// on first use (engines_loader.cpp): the embedded workbook engine with the
// legacy one behind it, and the real word processor of this build.  The
// module's only entry points are these two factories; everything they make
// is used through the interfaces of office/, and its failures arrive as
// the usual SpreadsheetError and WordProcessorError.
#include "office/spreadsheet.h"
#include "office/word_engine.h"
#include "office/word_processor.h"

extern "C" {

office::Application* chalkwise_office_create_application() { return office::create_application().release(); }

// Null when this build has no word processor.
office::WordProcessorLauncher* chalkwise_office_create_word_engine() {
  return office::detail::create_word_engine().release();
}

}  // extern "C"
