// create_application() and the real word processor for the programs: the
// engines live in a module in the program's folder (engines_module.cpp), loaded
// when a roll call or an opening first needs them, so that a start-up does
// not load the workbook engine's and the office's libraries.  A module that
// is missing or does not load fails like an engine that cannot start.
#include <dlfcn.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "base/process/process.h"
#include "office/spreadsheet.h"
#include "office/spreadsheet_error.h"
#include "office/word_engine.h"
#include "office/word_processor.h"

namespace office {
namespace {

std::string program_folder() {
  const std::string folder = base::process::program_folder();
  return folder.empty() ? "." : folder;
}

struct Module {
  void* handle = nullptr;
  std::string error;
};

// Loaded once and never unloaded: what it makes may live as long as the
// program.  Its symbols stay local to it (it carries its own copies of
// libraries the program has too).
const Module& engines() {
  static Module module;
  static std::once_flag once;
  std::call_once(once, [] {
    const std::string path = program_folder() + "/" CHALKWISE_OFFICE_MODULE;
    module.handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module.handle) {
      const char* why = ::dlerror();
      module.error = why ? why : path;
    }
  });
  return module;
}

// The module's factory `name`, or null with the reason in `error`.
template <typename Factory>
Factory engine_factory(const char* name, std::string& error) {
  const Module& m = engines();
  if (!m.handle) {
    error = m.error;
    return nullptr;
  }
  void* symbol = ::dlsym(m.handle, name);
  if (!symbol) error = std::string("缺少 ") + name;
  return reinterpret_cast<Factory>(symbol);
}

// Stands for the real word processor until the first instance (or the hint
// that one comes soon) asks for the module.  Without the module, or in a
// build without a word processor, every start fails, and the viewer says
// so as it does for an office that does not start.
class DeferredWordEngine : public WordProcessorLauncher {
 public:
  std::unique_ptr<WordProcessor> new_instance() override {
    if (WordProcessorLauncher* real = engine()) return real->new_instance();
    throw WordProcessorError(WordProcessorErrorKind::CannotStart, why_);
  }
  void expect_instance_soon() override {
    if (WordProcessorLauncher* real = engine()) real->expect_instance_soon();
  }
  void expect_document_soon(const std::string& path, NativeWindowId parent) override {
    if (WordProcessorLauncher* real = engine()) real->expect_document_soon(path, parent);
  }
  void expect_no_instance() override {
    // Nothing started yet needs no module to be stopped.
    if (real_) real_->expect_no_instance();
  }

 private:
  WordProcessorLauncher* engine() {
    if (!asked_) {
      asked_ = true;
      std::string error;
      if (auto make = engine_factory<WordProcessorLauncher* (*)()>("chalkwise_office_create_word_engine", error)) {
        real_.reset(make());
        if (!real_) why_ = "没有安装文字处理程序";
      } else {
        why_ = "无法载入文字处理引擎：" + error;
      }
    }
    return real_.get();
  }

  bool asked_ = false;
  std::string why_;
  std::unique_ptr<WordProcessorLauncher> real_;
};

}  // namespace

std::unique_ptr<Application> create_application() {
  std::string error;
  auto make = engine_factory<Application* (*)()>("chalkwise_office_create_application", error);
  if (!make) throw SpreadsheetError(SpreadsheetErrorKind::Io, "无法载入表格引擎：" + error);
  return std::unique_ptr<Application>(make());
}

namespace detail {

std::unique_ptr<WordProcessorLauncher> create_word_engine() { return std::make_unique<DeferredWordEngine>(); }

}  // namespace detail
}  // namespace office
