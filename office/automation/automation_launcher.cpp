#include "office/automation/automation_launcher.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

#include "office/automation/automation_server.h"
#include "office/automation/dispatch.h"
#include "office/automation/document_content.h"
#include "office/automation/main_window.h"
#include "office/automation/message_wait.h"
#include "platform/win32/wide.h"

namespace office::automation {
namespace {

using Kind = WordProcessorErrorKind;

// Quit's SaveChanges: wdDoNotSaveChanges.
constexpr std::int32_t kDoNotSaveChanges = 0;
// A collection counted by enumerating it stops here (the viewer keeps the
// count in 16 bits).
constexpr int kCountLimit = std::numeric_limits<std::int16_t>::max();
constexpr int kWindowPollMs = 25;

[[noreturn]] void raise(Kind kind, const std::string& text) { throw WordProcessorError(kind, text); }

// The word processor's error numbers of a failed opening (0x800A0000 + the
// number): 5174 the file could not be found, 5408 the password is
// incorrect.  Any other is a document it cannot read.
constexpr SCODE kFileNotFoundError = static_cast<SCODE>(0x800A1436);
constexpr SCODE kWrongPasswordError = static_cast<SCODE>(0x800A1520);
// The PasswordDocument of every opening: no teacher's document has it.
constexpr wchar_t kNoPassword[] = L"chalkwise-opens-no-protected-document";

Kind opening_failure(SCODE scode) {
  if (scode == kFileNotFoundError) return Kind::FileNotFound;
  if (scode == kWrongPasswordError) return Kind::PasswordProtected;
  return Kind::Damaged;
}

// A Long of the model from the viewer's points: nearest, halves to even.
std::int32_t whole(double v) {
  if (!std::isfinite(v)) return 0;
  const double r = std::nearbyint(v);
  return static_cast<std::int32_t>(std::clamp(r, -2147483648.0, 2147483647.0));
}

const wchar_t* display_member(WindowDisplay option) {
  switch (option) {
    case WindowDisplay::HorizontalScrollBar: return L"DisplayHorizontalScrollBar";
    case WindowDisplay::VerticalScrollBar: return L"DisplayVerticalScrollBar";
    case WindowDisplay::VerticalRuler: return L"DisplayVerticalRuler";
    case WindowDisplay::RightRuler: return L"DisplayRightRuler";
  }
  return L"DisplayVerticalRuler";
}

// The word processor answers "no document" to ActiveWindow and Selection
// when none is open.
Object active_window(const Session& s) { return get_object(s.application, L"ActiveWindow", Kind::NoDocument); }

void quit_without_saving(Session& s) {
  call(s.application, L"Quit", Arguments().i4(kDoNotSaveChanges), Kind::Refused);
}

}  // namespace

struct AutomationLauncher::Shared {
  AutomationOptions options;
  std::shared_ptr<AutomationServer> spare;
  // Every instance started, until its process has ended and nobody holds it.
  std::vector<std::shared_ptr<AutomationServer>> started;

  std::shared_ptr<AutomationServer> start() {
    started.erase(std::remove_if(started.begin(), started.end(),
                                 [](const std::shared_ptr<AutomationServer>& s) {
                                   return s.use_count() == 1 && (s->process().ended() || !s->process().known());
                                 }),
                  started.end());
    auto s = std::make_shared<AutomationServer>(options.prog_ids);
    started.push_back(s);
    return s;
  }
};

// ------------------------------------------------------------ one instance

namespace {

class AutomationWordProcessor : public WordProcessor {
 public:
  AutomationWordProcessor(const AutomationOptions& options, std::shared_ptr<AutomationServer> server)
      : options_(options), server_(std::move(server)) {}

  ~AutomationWordProcessor() override {
    // Let go without Quit (the viewer keeps no instance that still holds a
    // document): it is ended all the same, so no word processor of ours
    // stays behind, and nothing of it is saved.
    if (!quit_) server_->post(quit_without_saving);
    server_->finish();
  }

  // ---- the application window
  void set_visible(bool visible) override {
    run("显示文字处理程序", [visible](Session& s) {
      put(s.application, L"Visible", Arguments().boolean(visible), Kind::Refused);
    });
  }
  void set_window_state(WordWindowState state) override {
    const auto v = static_cast<std::int32_t>(state);
    run("设置窗口状态", [v](Session& s) { put(s.application, L"WindowState", Arguments().i4(v), Kind::Refused); });
  }
  void set_display_alerts(WordAlerts alerts) override {
    const auto v = static_cast<std::int32_t>(alerts);
    run("关闭提示", [v](Session& s) { put(s.application, L"DisplayAlerts", Arguments().i4(v), Kind::Refused); });
  }
  void set_navigation_pane_visible(bool visible) override {
    run("隐藏导航窗格", [visible](Session& s) {
      Object bars = get_object(s.application, L"CommandBars", Kind::Refused);
      Object bar = get_object(bars, L"Item", Kind::Refused, Arguments().text(L"Navigation"));
      put(bar, L"Visible", Arguments().boolean(visible), Kind::Refused);
    });
  }
  void set_width_pt(double v) override { set_length(L"Width", v); }
  void set_height_pt(double v) override { set_length(L"Height", v); }
  void set_top_pt(double v) override {
    set_length(L"Top", v);
    top_pt_ = v;
  }
  void set_left_pt(double v) override {
    set_length(L"Left", v);
    left_pt_ = v;
  }
  std::int32_t left_pt() override {
    check_running();
    return server_->call_for<std::int32_t>("读取窗口位置", options_.call_ms, [](Session& s) {
      return get_i4(s.application, L"Left", Kind::Refused);
    });
  }

  // ---- hosting
  NativeWindowId find_main_window(WindowSearch) override {
    check_running();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.window_search_ms);
    const std::set<DWORD> before = server_->processes_before();
    for (;;) {
      const MainWindow w = find_main_window_of(server_->process().pid(), before);
      if (w.hwnd) {
        // Found by a process that was new: from now on that process is the
        // instance's (to be ended if it hangs).
        if (!server_->process().known()) server_->process().adopt(w.pid);
        main_window_ = w.hwnd;
        return reinterpret_cast<NativeWindowId>(w.hwnd);
      }
      if (server_->process().ended()) raise(Kind::Gone, "查找窗口：文字处理程序已经退出");
      if (std::chrono::steady_clock::now() >= end) return 0;
      wait_answering_sent_messages(nullptr, kWindowPollMs);
    }
  }

  // The viewer's numbers were made for this word processor's own window:
  // placed where they put it, its page is where the viewer expects it (its
  // title bar and toolbars above the frame).  Nothing to move.
  void set_frame_area(const FrameAreaTwips&) override { check_running(); }

  void host_main_window(NativeWindowId window, NativeWindowId parent) override {
    check_running();
    if (window == 0) return;
    HWND child = reinterpret_cast<HWND>(window);
    HWND host = reinterpret_cast<HWND>(parent);
    if (child != main_window_) raise(Kind::Refused, "不是这个文字处理程序的窗口");
    if (!IsWindow(host)) raise(Kind::Refused, "没有可以放入的窗口");
    // Where the viewer put the window (points), inside the host from now on:
    // a window manager or the word processor itself may have moved the
    // top-level window meanwhile (away from a task bar, say).
    HDC screen = GetDC(nullptr);
    const double px_per_pt = (screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96) / 72.0;
    if (screen) ReleaseDC(nullptr, screen);
    const int x = static_cast<int>(std::lround(left_pt_ * px_per_pt));
    const int y = static_cast<int>(std::lround(top_pt_ * px_per_pt));
    // On the automation thread: SetParent waits for the word processor's
    // window thread, which may hang like any call.
    run("放入查阅窗口", [child, host, x, y](Session&) {
      SetParent(child, host);
      if (GetAncestor(child, GA_PARENT) != host)
        throw DispatchFault{Kind::Refused, HRESULT_FROM_WIN32(GetLastError()), 0, "SetParent"};
      SetWindowPos(child, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    });
  }

  // ---- documents
  WordDocument open_document(const std::string& path, ConfirmConversions confirm) override {
    check_running();
    const std::wstring file = platform_win32::widen_path(path);
    // What the word processor would only convert or show as text is
    // refused before it sees it (its conversion question would show).
    switch (document_content(file)) {
      case DocumentContent::Missing: raise(Kind::FileNotFound, "文件不存在：" + path);
      case DocumentContent::Unreadable: raise(Kind::Damaged, "无法读取文件：" + path);
      case DocumentContent::Empty: raise(Kind::Damaged, "文档是空的：" + path);
      case DocumentContent::NotADocument: raise(Kind::NotADocument, "不是文字处理文档：" + path);
      default: break;
    }
    const auto c = static_cast<std::int32_t>(confirm);
    try {
      server_->call("打开文档", options_.open_ms, [file, c](Session& s) {
        Object documents = get_object(s.application, L"Documents", Kind::Refused);
        Value document;
        // Read-only (the teacher's file is never written, and a file open
        // elsewhere asks nothing), not among the recent files, and with a
        // password that opens nothing: a protected document then fails
        // instead of asking for its password.
        Arguments args;
        args.text_by_reference(file).i4(c).boolean(true).boolean(false).text(kNoPassword);
        try {
          call(documents, L"Open", args, Kind::Damaged, &document);
        } catch (DispatchFault& f) {
          if (f.kind != Kind::Gone) f.kind = opening_failure(f.scode);
          throw;
        }
      });
    } catch (const WordProcessorError& e) {
      switch (e.kind()) {
        case Kind::FileNotFound: raise(e.kind(), "文件不存在：" + path);
        case Kind::PasswordProtected: raise(e.kind(), "文档设有打开密码：" + path);
        case Kind::Damaged: raise(e.kind(), "文档已损坏或无法打开：" + path);
        default: throw;
      }
    }
    return WordDocument{next_document_++, path};
  }

  void close_document(const std::string& path, SaveChanges) override {
    // Never saved, whatever the caller asks: the teacher's file is only read.
    const std::wstring file = platform_win32::widen_path(path);
    run("关闭文档", [file](Session& s) {
      Object documents = get_object(s.application, L"Documents", Kind::Refused);
      Object document = get_object(documents, L"Item", Kind::NoDocument, Arguments().text(file));
      call(document, L"Close", Arguments().boolean(false), Kind::Refused);
    });
  }

  int document_count() override {
    check_running();
    return server_->call_for<int>("统计文档", options_.call_ms, [](Session& s) {
      Object documents = get_object(s.application, L"Documents", Kind::Refused);
      return count_by_enumerating(documents, Kind::Refused, kCountLimit);
    });
  }

  void quit() override {
    check_running();
    quit_ = true;
    // The instance ends with its answer; the launcher ends its process if
    // it stays.
    try {
      server_->call("退出文字处理程序", options_.call_ms,
                    [](Session& s) { call(s.application, L"Quit", Arguments(), Kind::Refused); });
    } catch (...) {
      server_->finish();
      throw;
    }
    server_->finish();
  }

  // ---- the active document window
  void set_window_display(WindowDisplay option, bool on) override {
    const wchar_t* member = display_member(option);
    run("设置显示选项", [member, on](Session& s) {
      put(active_window(s), member, Arguments().boolean(on), Kind::Refused);
    });
  }

  void set_zoom_percent(int percent) override {
    const auto v = static_cast<std::int32_t>(percent);
    run("设置显示比例", [v](Session& s) {
      Object pane = get_object(active_window(s), L"ActivePane", Kind::Refused);
      Object view = get_object(pane, L"View", Kind::Refused);
      Object zoom = get_object(view, L"Zoom", Kind::Refused);
      put(zoom, L"Percentage", Arguments().i4(v), Kind::Refused);
    });
  }

  void go_to(SelectionOf, GoToWhat what, GoToWhich which, std::optional<std::int16_t> count,
             const std::string& name) override {
    // The global object's selection is the active instance's: here it is
    // always this instance's own, never another word processor's.
    const auto w = static_cast<std::int32_t>(what);
    const auto h = static_cast<std::int32_t>(which);
    const std::wstring n = platform_win32::widen(name);
    run("移动插入点", [w, h, count, n](Session& s) {
      Object selection = get_object(s.application, L"Selection", Kind::NoDocument);
      Arguments args;
      args.i4(w).i4(h);
      if (count) {
        args.i2(*count);
      } else {
        args.missing();
      }
      args.text(n);
      call(selection, L"GoTo", args, Kind::Refused);
    });
  }

  void screen_refresh() override {
    run("刷新屏幕", [](Session& s) { call(s.application, L"ScreenRefresh", Arguments(), Kind::Refused); });
  }

  void activate() override {
    run("激活文档窗口", [](Session& s) { call(active_window(s), L"Activate", Arguments(), Kind::Refused); });
  }

 private:
  void check_running() {
    if (quit_) raise(Kind::Gone, "文字处理程序已经退出");
    if (server_->lost()) raise(Kind::Gone, "文字处理程序已经停止");
  }
  void run(const std::string& what, std::function<void(Session&)> job) {
    check_running();
    server_->call(what, options_.call_ms, std::move(job));
  }
  void set_length(const wchar_t* member, double points) {
    const std::int32_t v = whole(points);
    run("设置窗口大小", [member, v](Session& s) { put(s.application, member, Arguments().i4(v), Kind::Refused); });
  }

  AutomationOptions options_;
  std::shared_ptr<AutomationServer> server_;
  HWND main_window_ = nullptr;
  double left_pt_ = 0, top_pt_ = 0;  // where the viewer put the window
  bool quit_ = false;
  std::uint64_t next_document_ = 1;
};

}  // namespace

// ------------------------------------------------------------ the launcher

AutomationLauncher::AutomationLauncher(AutomationOptions options) : shared_(std::make_shared<Shared>()) {
  shared_->options = std::move(options);
}

AutomationLauncher::~AutomationLauncher() {
  // No word processor of ours outlives the viewer: each is asked to quit
  // without saving, all at once, and what has not gone when quit_ms have
  // passed is ended.
  shared_->spare.reset();
  for (auto& s : shared_->started) {
    s->post(quit_without_saving);
    s->finish();
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(shared_->options.quit_ms);
  for (auto& s : shared_->started) s->wait_ended_or_kill(end);
}

std::unique_ptr<WordProcessor> AutomationLauncher::new_instance() {
  auto& sh = *shared_;
  std::shared_ptr<AutomationServer> server = std::move(sh.spare);
  sh.spare.reset();
  // A spare that has gone meanwhile (ended from outside) is replaced.
  if (server && (server->lost() || server->process().ended())) server.reset();
  if (!server) server = sh.start();
  server->wait_started(sh.options.start_ms);
  return std::make_unique<AutomationWordProcessor>(sh.options, std::move(server));
}

void AutomationLauncher::expect_instance_soon() {
  auto& sh = *shared_;
  if (sh.spare && !sh.spare->lost() && !sh.spare->process().ended()) return;
  sh.spare = sh.start();
}

void AutomationLauncher::expect_no_instance() {
  // The instance started for an opening that is not coming quits; the end
  // of the launcher makes sure of it.
  auto& sh = *shared_;
  if (!sh.spare) return;
  sh.spare->post(quit_without_saving);
  sh.spare->finish();
  sh.spare.reset();
}

}  // namespace office::automation
