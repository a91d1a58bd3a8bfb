#include "office/libreoffice/writer_application.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "office/libreoffice/writer_session.h"

namespace office::libreoffice {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The frame of the normal window size on a 1366-pixel screen, for a viewer
// that never says where its frame is.
constexpr FrameAreaTwips kDefaultFrameArea{3600, 3280, 10500, 4765};
// Writer keeps this much grey around the pages, twips; the first page's
// top-left corner stands there when the view is at the document's start.
constexpr long kDocumentBorderTwips = 284;
constexpr double kTwipsPerPx = 15.0;
constexpr double kPxPerPt = 96.0 / 72.0;

// The settings every profile starts with: no infobar over the page (they
// are not drawn while the chrome is hidden, but a stripped view is not the
// only thing that could show them), no tips, no recent-documents list (so a
// profile kept as the template holds no teacher's file names), no autosave,
// and no link of a document followed to where it points: a picture linked
// to a server would tell it when and where the document is read.  (The
// office takes a document's own folder for where its links come from, and
// no folder is trusted.)
const char* kProfileItems = R"(<item oor:path="/org.openoffice.Office.UI.Infobar/Enabled"><prop oor:name="Readonly" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.UI.Infobar/Enabled"><prop oor:name="Donate" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.UI.Infobar/Enabled"><prop oor:name="GetInvolved" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.UI.Infobar/Enabled"><prop oor:name="WhatsNew" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.UI.Infobar/Enabled"><prop oor:name="HyphenationMissing" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.UI.Infobar/Enabled"><prop oor:name="Signature" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.UI.Infobar/Enabled"><prop oor:name="HiddenTrackChanges" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/History"><prop oor:name="PickListSize" oor:op="fuse"><value>0</value></prop></item>
<item oor:path="/org.openoffice.Office.Recovery/AutoSave"><prop oor:name="Enabled" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="BlockUntrustedRefererLinks" oor:op="fuse"><value>true</value></prop></item>
)";

long round_px(double v) { return std::lround(v); }
// Rounded up: a part of the page hidden by a fraction of a pixel too much
// is never missed, a grey line of the office's background is.
long ceil_px(double v) { return static_cast<long>(std::ceil(v - 1e-6)); }

[[noreturn]] void raise(WordProcessorErrorKind kind, const std::string& what) { throw WordProcessorError(kind, what); }

// A file as it was when it was read: a document loaded in advance is shown
// only if the file has not changed since.
struct FileStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  long mtime_s = 0, mtime_ns = 0;
  bool operator==(const FileStamp&) const = default;

  static std::optional<FileStamp> of(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
  }
};

// A document loaded into a session and made ready to be shown: the view
// stripped and at the document's start.
struct Opened {
  std::string path;
  std::optional<FileStamp> stamp;
  WriterLoadResult result = WriterLoadResult::OfficeFailed;
  WriterPageGeometry page;
};

Opened open_in(WriterSession& session, const std::string& path) {
  Opened o;
  o.path = path;
  o.stamp = FileStamp::of(path);
  o.result = session.load(path);
  if (o.result != WriterLoadResult::Loaded) return o;
  std::optional<WriterPageGeometry> page;
  if (session.strip_chrome() && session.jump_to_first_page() && session.cursor_to_start()) page = session.first_page();
  if (!page) {
    o.result = session.alive() ? WriterLoadResult::Damaged : WriterLoadResult::OfficeFailed;
    if (session.alive()) session.close_document();
    return o;
  }
  o.page = *page;
  return o;
}

// What the launcher's thread has done for an office before it is handed
// out.  Written only by that thread, read only after its jobs are done.
struct Prepared {
  NativeWindowId hosted_in = 0;
  std::optional<Opened> document;
};

constexpr int slot_width_for(double width_pt) { return static_cast<int>(width_pt * kPxPerPt + 0.5); }
int slot_height_for(const FrameAreaTwips& area) {
  return static_cast<int>(std::max(1L, round_px(area.height / kTwipsPerPx) + ceil_px(kDocumentBorderTwips / kTwipsPerPx)));
}

// One thread of the launcher's own for the slow steps of offices that are
// not the viewer's yet, or no longer: waiting for a new one to answer,
// hosting it and loading its document out of sight, waiting for one that
// was told to end to be gone.  Jobs run one after another in the order they
// were posted.  Offices it starts again (a fresh profile makes one exit
// once) are bound to it for their life (they are killed when the thread
// that started them ends), so it lives as long as the launcher.
class Worker {
 public:
  Worker() : thread_([this] { run(); }) {}
  ~Worker() { stop(); }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  std::shared_future<void> post(std::function<void()> job) {
    std::packaged_task<void()> task(std::move(job));
    std::shared_future<void> done = task.get_future().share();
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(task));
    }
    wake_.notify_one();
    return done;
  }
  // Set once the launcher ends: preparations give up at their next step.
  bool stopping() const { return stopping_; }
  // Runs what is queued and ends the thread.
  void stop() {
    stopping_ = true;
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      std::packaged_task<void()> task = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      task();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<void()>> queue_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;  // last: it starts at construction
};

}  // namespace

struct WriterLauncher::Shared {
  std::optional<ProfileTemplate> profile;
  WriterTimeouts timeouts;
  // The office started for an opening that is coming.
  struct Spare {
    std::shared_ptr<WriterSession> session;
    bool from_seed = false;
    NativeWindowId parent = 0;
    std::string path;
    std::shared_ptr<Prepared> prepared = std::make_shared<Prepared>();
    std::shared_future<void> ready;  // its last job
  };
  std::optional<Spare> spare;
  // Every instance started and not handed to the worker to end, until its
  // office has gone and the viewer has let it go.
  std::vector<std::shared_ptr<WriterSession>> handed_out;
  Worker worker;

  Shared() {
    timeouts.connect_ms = kWordStartDeadlineMs;
    timeouts.load_limit_ms = kWordOpenDeadlineMs;
  }

  // Finishes the ends of offices that have gone meanwhile; only offices
  // that nothing else holds are looked at, so never one the worker uses.
  void reap() {
    handed_out.erase(std::remove_if(handed_out.begin(), handed_out.end(),
                                    [](auto& s) { return s.use_count() == 1 && s->reap(); }),
                     handed_out.end());
  }

  std::shared_ptr<WriterSession> start(bool& from_seed) {
    OfficeOptions options;
    options.screen = OfficeScreen::X11;
    from_seed = !profile->sound();
    if (!from_seed) options.profile_template = profile->dir();
    options.profile_settings = profile->settings();
    auto session = std::make_shared<WriterSession>(options, timeouts);
    reap();
    handed_out.push_back(session);
    return session;
  }

  // Starts the spare if there is none, and has the worker make it ready:
  // answering, hosted in `parent` (0: not known), with `path` loaded
  // (empty: not known).
  void prepare(NativeWindowId parent, const std::string& path) {
    reap();
    if (!spare) {
      Spare s;
      try {
        s.session = start(s.from_seed);
      } catch (const OfficeStartError&) {
        return;  // new_instance() will say so when it comes
      }
      spare = std::move(s);
    } else if (spare->ready.valid() && (parent == 0 || parent == spare->parent) &&
               (path.empty() || path == spare->path)) {
      return;  // under way already
    }
    if (parent != 0) spare->parent = parent;
    if (!path.empty()) spare->path = path;
    auto session = spare->session;
    auto prepared = spare->prepared;
    const NativeWindowId host_in = spare->parent;
    const std::string load = spare->path;
    Worker& w = worker;
    spare->ready = worker.post([session, prepared, host_in, load, &w] {
      if (w.stopping() || !session->connect()) return;
      if (host_in != 0 && prepared->hosted_in == 0 && !w.stopping() &&
          session->host(host_in, slot_width_for(1024), slot_height_for(kDefaultFrameArea)))
        prepared->hosted_in = host_in;
      if (load.empty() || prepared->hosted_in == 0 || w.stopping()) return;
      if (prepared->document && prepared->document->path == load) return;
      if (!session->loaded_path().empty()) session->close_document();
      prepared->document = open_in(*session, load);
    });
  }

  struct Taken {
    std::shared_ptr<WriterSession> session;
    bool from_seed = false;
    std::shared_ptr<Prepared> prepared;
  };

  // The spare once the worker has made it ready, if its office still runs;
  // else a new office.
  Taken take() {
    reap();
    Taken t;
    if (spare) {
      if (spare->ready.valid()) spare->ready.wait();
      if (spare->session->alive()) {
        t.session = spare->session;
        t.from_seed = spare->from_seed;
        t.prepared = spare->prepared;
      } else {
        spare->session->kill();
      }
      spare.reset();
    }
    if (!t.session) {
      t.session = start(t.from_seed);
      t.prepared = std::make_shared<Prepared>();
    }
    return t;
  }

  void drop_spare() {
    if (!spare) return;
    auto session = spare->session;
    spare.reset();
    release(session);
    worker.post([session] { session->terminate(); });
  }

  // An office told to end (terminate_soon): finished on the worker the
  // moment it has gone, so neither it nor its watchdog lingers.
  void finish(const std::shared_ptr<WriterSession>& session) {
    release(session);
    const int quit_ms = timeouts.quit_ms;
    worker.post([session, quit_ms] {
      const auto until = Clock::now() + std::chrono::milliseconds(quit_ms);
      while (!session->reap()) {
        if (Clock::now() >= until) {
          session->kill();
          session->terminate();
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }

  void release(const std::shared_ptr<WriterSession>& session) {
    handed_out.erase(std::remove(handed_out.begin(), handed_out.end(), session), handed_out.end());
  }
};

// ------------------------------------------------------------ one instance

namespace {

class WriterApplication : public WordProcessor {
 public:
  WriterApplication(std::shared_ptr<WriterLauncher::Shared> launcher, WriterLauncher::Shared::Taken taken,
                    std::optional<ProfileTemplate> keep_profile_as)
      : launcher_(std::move(launcher)),
        session_(std::move(taken.session)),
        prepared_(std::move(taken.prepared)),
        keep_profile_as_(std::move(keep_profile_as)) {
    if (prepared_ && session_->hosted()) hosted_in_ = prepared_->hosted_in;
  }
  ~WriterApplication() override {
    if (!quit_) {
      session_->terminate_soon();
      launcher_->finish(session_);
    }
  }

  // ---- the application window
  void set_visible(bool visible) override {
    check_running();
    visible_ = visible;
    if (doc_) place();
  }
  void set_window_state(WordWindowState) override { check_running(); }
  void set_display_alerts(WordAlerts) override {
    // Nothing to switch: every question of the office is answered by us.
    check_running();
  }
  void set_navigation_pane_visible(bool) override {
    // Writer's navigator is not part of the hosted view.
    check_running();
  }
  void set_width_pt(double v) override { set_geometry(width_pt_, v); }
  void set_height_pt(double v) override { set_geometry(height_pt_, v); }
  void set_top_pt(double v) override { set_geometry(top_pt_, v); }
  void set_left_pt(double v) override { set_geometry(left_pt_, v); }
  std::int32_t left_pt() override {
    check_running();
    return static_cast<std::int32_t>(std::lround(left_pt_));
  }

  // ---- hosting
  NativeWindowId find_main_window(WindowSearch) override {
    check_running();
    if (!session_->connect()) {
      lost_ = true;
      return 0;
    }
    // The office's window is made inside the picture box when it is hosted;
    // until then the instance stands for it.
    return window_token();
  }

  void host_main_window(NativeWindowId window, NativeWindowId parent) override {
    check_running();
    if (window == 0) return;
    if (window != window_token()) raise(WordProcessorErrorKind::Refused, "不是这个文字处理程序的窗口");
    if (parent == 0) raise(WordProcessorErrorKind::Refused, "没有可以放入的窗口");
    if (hosted_in_ == parent) return;
    if (hosted_in_ != 0) raise(WordProcessorErrorKind::Refused, "文字处理程序的窗口已经放入别处");
    if (!session_->host(parent, slot_width_px(), slot_height_for(area_)) && (session_->alive() || !recover(parent)))
      failed("放入窗口");
    hosted_in_ = parent;
  }

  void set_frame_area(const FrameAreaTwips& area) override {
    check_running();
    if (area.width <= 0 || area.height <= 0) raise(WordProcessorErrorKind::Refused, "框架区域为空");
    if (area == area_) return;
    area_ = area;
    if (doc_) place();
  }

  // ---- documents
  WordDocument open_document(const std::string& path, ConfirmConversions) override {
    // An office that died since it was hosted is replaced first (see recover()).
    if (!quit_ && hosted_in_ != 0 && !session_->alive()) recover(hosted_in_);
    check_running();
    if (doc_) raise(WordProcessorErrorKind::Refused, "已经打开了一个文档");
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) raise(WordProcessorErrorKind::FileNotFound, "文件不存在：" + path);
    if (hosted_in_ == 0) raise(WordProcessorErrorKind::Refused, "文字处理程序的窗口没有放入查阅窗口");
    Opened opened = ready_or_open(path);
    if (opened.result == WriterLoadResult::OfficeFailed && recover(hosted_in_)) opened = open_in(*session_, path);
    switch (opened.result) {
      case WriterLoadResult::Loaded: break;
      case WriterLoadResult::Missing: raise(WordProcessorErrorKind::FileNotFound, "文件不存在：" + path);
      case WriterLoadResult::PasswordProtected:
        raise(WordProcessorErrorKind::PasswordProtected, "文档设有打开密码：" + path);
      case WriterLoadResult::Damaged: raise(WordProcessorErrorKind::Damaged, "文档已损坏：" + path);
      case WriterLoadResult::NotADocument: raise(WordProcessorErrorKind::NotADocument, "不是文字处理文档：" + path);
      case WriterLoadResult::Unreadable: raise(WordProcessorErrorKind::Refused, "无法读取文件：" + path);
      case WriterLoadResult::OfficeFailed: failed("打开文档");
    }
    opened_once_ = true;
    page_ = opened.page;
    doc_ = WordDocument{next_id_++, path};
    place();
    return *doc_;
  }

  void close_document(const std::string& path, SaveChanges) override {
    // Never saved, whatever the caller asks: the teacher's file is only read.
    check_running();
    if (!doc_ || doc_->path != path) raise(WordProcessorErrorKind::NoDocument, "没有打开这个文档：" + path);
    doc_.reset();
    if (!session_->close_document()) failed("关闭文档");
  }

  int document_count() override {
    check_running();
    auto n = session_->document_count();
    if (!n) failed("统计文档");
    return *n;
  }

  void quit() override {
    check_running();
    quit_ = true;
    doc_.reset();
    // The first instance that has shown a document and ends cleanly leaves
    // its profile as the template that later instances start from.
    if (opened_once_ && keep_profile_as_ && session_->alive()) {
      session_->keep_profile_as(*keep_profile_as_);
      session_->terminate();
      return;
    }
    // Told to end, and gone within moments; the launcher finishes it then.
    // The next opening need not wait for that.
    session_->terminate_soon();
    launcher_->finish(session_);
  }

  // ---- the active document window
  void set_window_display(WindowDisplay option, bool on) override {
    check_document();
    WriterViewOption o = WriterViewOption::VerticalRuler;
    switch (option) {
      case WindowDisplay::HorizontalScrollBar: o = WriterViewOption::HorizontalScrollBar; break;
      case WindowDisplay::VerticalScrollBar: o = WriterViewOption::VerticalScrollBar; break;
      case WindowDisplay::VerticalRuler: o = WriterViewOption::VerticalRuler; break;
      case WindowDisplay::RightRuler: o = WriterViewOption::RightRuler; break;
    }
    if (!session_->set_view_option(o, on)) failed("设置显示选项");
  }

  void set_zoom_percent(int percent) override {
    check_document();
    if (percent < 10 || percent > 500) raise(WordProcessorErrorKind::Refused, "缩放比例超出范围");
    if (!session_->set_zoom(percent)) failed("设置缩放比例");
    place();
  }

  void go_to(SelectionOf, GoToWhat what, GoToWhich which, std::optional<std::int16_t> count,
             const std::string& name) override {
    // The instance's selection and the global one are the same here.
    check_document();
    std::optional<int> number;
    if (count) number = *count;
    else if (!name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      number = std::atoi(name.c_str());
    bool ok = false;
    if (what == GoToWhat::Page) {
      if (number && *number >= 1) ok = session_->jump_to_page(*number);  // a page by its number
      else if (which == GoToWhich::Next) ok = session_->jump_to_next_page();
      else ok = session_->jump_to_first_page();  // first (absolute 0: the first)
    } else {
      int line = number.value_or(1);
      ok = which == GoToWhich::Next ? session_->cursor_down(line) : session_->cursor_to_line(line);
    }
    if (!ok) failed("移动插入点");
  }

  void screen_refresh() override {
    check_running();
    if (!session_->refresh() && doc_) failed("刷新屏幕");
  }

  void activate() override {
    check_document();
    if (!session_->focus_view()) failed("激活窗口");
  }

 private:
  void check_running() {
    if (quit_) raise(WordProcessorErrorKind::Gone, "文字处理程序已经退出");
    if (lost_ || !session_->alive()) {
      lost_ = true;
      raise(WordProcessorErrorKind::Gone, "文字处理程序已经停止");
    }
  }
  void check_document() {
    check_running();
    if (!doc_) raise(WordProcessorErrorKind::NoDocument, "没有打开的文档");
  }

  // The document the launcher loaded in advance, if it is this file as it
  // is now; else the file loaded now.
  Opened ready_or_open(const std::string& path) {
    std::optional<Opened> ready;
    if (prepared_ && prepared_->document) ready = std::move(prepared_->document);
    prepared_.reset();
    if (ready && ready->path == path && ready->stamp && ready->stamp == FileStamp::of(path) &&
        (ready->result != WriterLoadResult::Loaded || session_->loaded_path() == path))
      return *ready;
    if (!session_->loaded_path().empty()) session_->close_document();
    return open_in(*session_, path);
  }

  // LibreOffice now and then aborts while a frame is being made in a
  // window of ours or a document loaded into it (a null window in the
  // toolkit; seen about once in fifteen openings on a loaded machine).  An
  // office that dies during the opening is replaced, once, by a fresh one
  // hosted in the same window, so the teacher still gets the page.
  bool recover(NativeWindowId parent) {
    if (recovered_ || quit_) return false;
    recovered_ = true;
    session_->kill();
    try {
      WriterLauncher::Shared::Taken taken = launcher_->take();
      session_ = std::move(taken.session);
      if (!taken.from_seed) keep_profile_as_.reset();
      prepared_.reset();
      // One the launcher has already hosted in this window keeps its place.
      if (taken.prepared && taken.prepared->hosted_in != 0 && taken.prepared->hosted_in != parent) return false;
    } catch (const OfficeStartError&) {
      return false;
    }
    if (!session_->connect() || (!session_->hosted() && !session_->host(parent, slot_width_px(), slot_height_for(area_))))
      return false;
    lost_ = false;
    return true;
  }

  // A call the office did not carry out: it hung or died (it is gone from
  // now on), or it refused.
  [[noreturn]] void failed(const std::string& what) {
    if (!session_->alive()) {
      bool first = !lost_;
      lost_ = true;
      if (first) raise(WordProcessorErrorKind::NotAnswering, what + "：文字处理程序没有响应");
      raise(WordProcessorErrorKind::Gone, what + "：文字处理程序已经停止");
    }
    raise(WordProcessorErrorKind::Refused, what + "：文字处理程序拒绝了操作");
  }

  NativeWindowId window_token() const { return static_cast<NativeWindowId>(session_->office_pid()); }
  int slot_width_px() const { return std::max(1, slot_width_for(width_pt_)); }

  void set_geometry(double& field, double value_pt) {
    check_running();
    field = value_pt;
    if (doc_) place();
  }

  // The slot where the first page's top-left corner meets the frame's, as
  // high as the frame (see the header).
  void place() {
    if (!visible_) {
      if (!session_->hide_slot()) failed("隐藏窗口");
      return;
    }
    auto view = session_->view_data();
    if (!view) failed("读取视图");
    const double scale = view->zoom_percent / 100.0 / kTwipsPerPx;
    // Writer centres the page in a view wider than it, else keeps it at
    // the border: the page's left edge in document twips.
    const long view_width = view->visible_right_twips - view->visible_left_twips;
    const long page_left = std::max(kDocumentBorderTwips, (view_width - page_.width_twips) / 2);
    // The grey beside and above the first page lies outside the frame.
    const long hidden_left = ceil_px((page_left - view->visible_left_twips) * scale);
    const long hidden_top = ceil_px(kDocumentBorderTwips * scale);
    const long x = round_px(area_.left / kTwipsPerPx) - hidden_left;
    const long y = round_px(area_.top / kTwipsPerPx) - hidden_top;
    const long height = std::max(1L, round_px(area_.height / kTwipsPerPx) + hidden_top);
    if (!session_->show_slot(static_cast<int>(x), static_cast<int>(y), slot_width_px(), static_cast<int>(height)))
      failed("放置窗口");
  }

  std::shared_ptr<WriterLauncher::Shared> launcher_;
  std::shared_ptr<WriterSession> session_;
  std::shared_ptr<Prepared> prepared_;
  std::optional<ProfileTemplate> keep_profile_as_;
  bool quit_ = false;
  bool recovered_ = false;
  bool lost_ = false;
  bool visible_ = false;
  bool opened_once_ = false;
  double width_pt_ = 1024, height_pt_ = 620, top_pt_ = 0, left_pt_ = 0;
  FrameAreaTwips area_ = kDefaultFrameArea;
  NativeWindowId hosted_in_ = 0;
  std::optional<WordDocument> doc_;
  std::uint64_t next_id_ = 1;
  WriterPageGeometry page_;
};

}  // namespace

// ------------------------------------------------------------ the launcher

WriterLauncher::WriterLauncher(std::string cache_dir) : shared_(std::make_shared<Shared>()) {
  if (cache_dir.empty()) cache_dir = default_cache_dir();
  shared_->profile.emplace(cache_dir, "writer-profile", office_profile_settings(kProfileItems));
}

WriterLauncher::~WriterLauncher() {
  // What the worker is doing first (it may be using the spare), then no
  // office outlives the viewer, quit or not.
  shared_->worker.stop();
  if (shared_->spare) shared_->spare->session->kill();
  shared_->spare.reset();
  for (auto& s : shared_->handed_out) s->terminate();
  shared_->handed_out.clear();
}

std::unique_ptr<WordProcessor> WriterLauncher::new_instance() {
  Shared::Taken taken;
  try {
    taken = shared_->take();
  } catch (const OfficeStartError& e) {
    raise(WordProcessorErrorKind::CannotStart, e.what());
  }
  const bool from_seed = taken.from_seed;
  return std::make_unique<WriterApplication>(shared_, std::move(taken), from_seed ? shared_->profile : std::nullopt);
}

void WriterLauncher::expect_instance_soon() { shared_->prepare(0, ""); }

void WriterLauncher::expect_document_soon(const std::string& path, NativeWindowId parent) {
  shared_->prepare(parent, path);
}

void WriterLauncher::expect_no_instance() { shared_->drop_spare(); }

}  // namespace office::libreoffice
