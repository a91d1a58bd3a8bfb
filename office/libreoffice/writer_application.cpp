#include "office/libreoffice/writer_application.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "office/libreoffice/writer_session.h"

namespace office::libreoffice {
namespace {

namespace fs = std::filesystem;

// Where the page begins in the window the viewer's numbers were made for,
// px from the window's top-left corner: the viewer hides 3100 twips of it
// above its frame, whose upper 180 twips its title strip covers (3280 twips
// in all), and shifts the window 3600 twips left on a 1366-pixel screen.
constexpr int kDocumentTopPx = 219;
constexpr int kPageLeftPx = 240;
// Writer keeps this much grey around the pages, twips.
constexpr long kDocumentBorderTwips = 285;
constexpr double kTwipsPerPx = 15.0;
constexpr double kPxPerPt = 96.0 / 72.0;

// The settings every profile starts with: no infobar over the page (they
// are not drawn while the chrome is hidden, but a stripped view is not the
// only thing that could show them), no tips, no recent-documents list (so a
// profile kept as the template holds no teacher's file names), no autosave.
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
)";

long round_px(double v) { return std::lround(v); }

[[noreturn]] void raise(WordProcessorErrorKind kind, const std::string& what) { throw WordProcessorError(kind, what); }

}  // namespace

struct WriterLauncher::Shared {
  std::optional<ProfileTemplate> profile;
  std::shared_ptr<WriterSession> spare;
  bool spare_from_seed = false;
  // Every instance handed out, until its office has gone and the viewer has
  // let it go.
  std::vector<std::shared_ptr<WriterSession>> handed_out;

  // Finishes the ends of offices that have gone meanwhile.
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
    WriterTimeouts timeouts;
    timeouts.connect_ms = kWordStartDeadlineMs;
    timeouts.load_limit_ms = kWordOpenDeadlineMs;
    auto session = std::make_shared<WriterSession>(options, timeouts);
    reap();
    handed_out.push_back(session);
    return session;
  }

  // The office started in advance if it still runs, else a new one.
  std::shared_ptr<WriterSession> take(bool& from_seed) {
    reap();
    std::shared_ptr<WriterSession> session;
    if (spare && spare->alive()) {
      session = std::move(spare);
      from_seed = spare_from_seed;
    } else {
      if (spare) spare->kill();
      session = start(from_seed);
    }
    spare.reset();
    return session;
  }
};

// ------------------------------------------------------------ one instance

namespace {

class WriterApplication : public WordProcessor {
 public:
  WriterApplication(std::shared_ptr<WriterLauncher::Shared> launcher, std::shared_ptr<WriterSession> session,
                    std::optional<ProfileTemplate> keep_profile_as)
      : launcher_(std::move(launcher)), session_(std::move(session)), keep_profile_as_(std::move(keep_profile_as)) {}
  ~WriterApplication() override {
    if (!quit_) session_->terminate();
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
    if (!session_->host(parent, slot_width_px(), slot_height_px()) && (session_->alive() || !recover(parent)))
      failed("放入窗口");
    hosted_in_ = parent;
  }

  // ---- documents
  WordDocument open_document(const std::string& path, ConfirmConversions) override {
    // An office that died since it was hosted is replaced first (see recover()).
    if (!quit_ && hosted_in_ != 0 && !session_->alive()) recover(hosted_in_);
    check_running();
    if (doc_) raise(WordProcessorErrorKind::Refused, "已经打开了一个文档");
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) raise(WordProcessorErrorKind::CannotOpen, "文件不存在：" + path);
    if (hosted_in_ == 0) raise(WordProcessorErrorKind::Refused, "文字处理程序的窗口没有放入查阅窗口");
    Opening result = try_open(path);
    if (result == Opening::OfficeDied && recover(hosted_in_)) result = try_open(path);
    if (result == Opening::NotADocument) raise(WordProcessorErrorKind::CannotOpen, "无法打开文档：" + path);
    if (result == Opening::OfficeDied) failed("打开文档");
    opened_once_ = true;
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
    // Told to end, and gone within moments; the launcher reaps it.  The next
    // opening need not wait for that.
    session_->terminate_soon();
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

  enum class Opening { Done, NotADocument, OfficeDied };

  // Loads the document and sets the view: no chrome, the cursor (and the
  // view) at the top, whatever view the file keeps.
  Opening try_open(const std::string& path) {
    if (!session_->load(path)) return session_->alive() ? Opening::NotADocument : Opening::OfficeDied;
    if (!session_->strip_chrome() || !session_->jump_to_first_page() || !session_->cursor_to_start())
      return session_->alive() ? Opening::NotADocument : Opening::OfficeDied;
    auto page = session_->first_page();
    auto view = session_->view_data();
    if (!page || !view) return session_->alive() ? Opening::NotADocument : Opening::OfficeDied;
    page_ = *page;
    first_line_twips_ = view->cursor_top_twips - view->visible_top_twips;
    return Opening::Done;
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
      bool from_seed = false;
      session_ = launcher_->take(from_seed);
      if (!from_seed) keep_profile_as_.reset();
    } catch (const OfficeStartError&) {
      return false;
    }
    if (!session_->connect() || !session_->host(parent, slot_width_px(), slot_height_px())) return false;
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
  int slot_width_px() const { return static_cast<int>(std::max(1L, round_px(width_pt_ * kPxPerPt))); }
  int slot_height_px() const { return static_cast<int>(std::max(1L, round_px(height_pt_ * kPxPerPt))); }

  void set_geometry(double& field, double value_pt) {
    check_running();
    field = value_pt;
    if (hosted_in_ == 0) return;
    if (!session_->set_slot_size(slot_width_px(), slot_height_px())) failed("设置窗口大小");
    if (doc_) place();
  }

  // The slot where the page meets the viewer's lines (see the header).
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
    const long x = round_px(left_pt_ * kPxPerPt) + kPageLeftPx - round_px((page_left - view->visible_left_twips) * scale);
    const long y = round_px(top_pt_ * kPxPerPt) + kDocumentTopPx - round_px(first_line_twips_ * scale);
    if (!session_->show_slot(static_cast<int>(x), static_cast<int>(y))) failed("放置窗口");
  }

  std::shared_ptr<WriterLauncher::Shared> launcher_;
  std::shared_ptr<WriterSession> session_;
  std::optional<ProfileTemplate> keep_profile_as_;
  bool quit_ = false;
  bool recovered_ = false;
  bool lost_ = false;
  bool visible_ = false;
  bool opened_once_ = false;
  double width_pt_ = 1024, height_pt_ = 620, top_pt_ = 0, left_pt_ = 0;
  NativeWindowId hosted_in_ = 0;
  std::optional<WordDocument> doc_;
  std::uint64_t next_id_ = 1;
  WriterPageGeometry page_;
  long first_line_twips_ = 0;  // the first text line below the view's top
};

}  // namespace

// ------------------------------------------------------------ the launcher

WriterLauncher::WriterLauncher(std::string cache_dir) : shared_(std::make_shared<Shared>()) {
  if (cache_dir.empty()) cache_dir = default_cache_dir();
  shared_->profile.emplace(cache_dir, "writer-profile", office_profile_settings(kProfileItems));
}

WriterLauncher::~WriterLauncher() {
  // No office outlives the viewer, quit or not.
  if (shared_->spare) shared_->spare->kill();
  for (auto& s : shared_->handed_out) s->terminate();
}

std::unique_ptr<WordProcessor> WriterLauncher::new_instance() {
  bool from_seed = false;
  std::shared_ptr<WriterSession> session;
  try {
    session = shared_->take(from_seed);
  } catch (const OfficeStartError& e) {
    raise(WordProcessorErrorKind::CannotStart, e.what());
  }
  return std::make_unique<WriterApplication>(shared_, std::move(session),
                                             from_seed ? shared_->profile : std::nullopt);
}

void WriterLauncher::expect_instance_soon() {
  auto& sh = *shared_;
  sh.reap();
  if (sh.spare && sh.spare->alive()) return;
  try {
    if (sh.spare) sh.spare->kill();
    sh.spare = sh.start(sh.spare_from_seed);
  } catch (const OfficeStartError&) {
    // new_instance() will say so when it comes
    sh.spare.reset();
  }
}

}  // namespace office::libreoffice
