#include "office/simulated_word_processor.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace office {
namespace {

std::string num(double v) {
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  std::ostringstream out;
  out << v;
  return out.str();
}
std::string quoted(const std::string& s) { return "\"" + s + "\""; }
std::string flag(bool b) { return b ? "true" : "false"; }
const char* display_name(WindowDisplay d) {
  switch (d) {
    case WindowDisplay::HorizontalScrollBar: return "HorizontalScrollBar";
    case WindowDisplay::VerticalScrollBar: return "VerticalScrollBar";
    case WindowDisplay::VerticalRuler: return "VerticalRuler";
    case WindowDisplay::RightRuler: return "RightRuler";
  }
  return "?";
}

// One simulated instance; it lives no longer than the launcher that made it.
class SimulatedWordProcessor : public WordProcessor {
 public:
  SimulatedWordProcessor(SimulatedWordProcessors& all, int number) : all_(all), n_(number) {}

  void set_visible(bool visible) override {
    call("set_visible", flag(visible));
    st().visible = visible;
  }
  void set_window_state(WordWindowState state) override {
    call("set_window_state", num(static_cast<int>(state)));
  }
  void set_display_alerts(WordAlerts alerts) override {
    call("set_display_alerts", num(static_cast<int>(alerts)));
  }
  void set_navigation_pane_visible(bool visible) override { call("set_navigation_pane_visible", flag(visible)); }
  void set_width_pt(double v) override {
    call("set_width_pt", num(v));
    st().width_pt = v;
  }
  void set_height_pt(double v) override {
    call("set_height_pt", num(v));
    st().height_pt = v;
  }
  void set_top_pt(double v) override {
    call("set_top_pt", num(v));
    st().top_pt = v;
  }
  void set_left_pt(double v) override {
    call("set_left_pt", num(v));
    st().left_pt = v;
  }
  std::int32_t left_pt() override {
    call("left_pt", "");
    return all_.reported_left(n_);
  }
  NativeWindowId find_main_window(WindowSearch attempt) override {
    const bool second = attempt == WindowSearch::Second;
    call("find_main_window", second ? "Second" : "First", kWordStartDeadlineMs);
    if (all_.no_window() || (all_.window_on_second() && !second)) return 0;
    st().main_window = 0x5000000 + static_cast<NativeWindowId>(n_);
    return st().main_window;
  }
  void host_main_window(NativeWindowId window, NativeWindowId parent) override {
    call("host_main_window", num(static_cast<double>(window)) + "," + num(static_cast<double>(parent)));
    if (window != 0 && window == st().main_window) st().hosted_in = parent;
  }
  void set_frame_area(const FrameAreaTwips& a) override {
    call("set_frame_area", num(a.left) + "," + num(a.top) + "," + num(a.width) + "," + num(a.height));
    st().frame_area = a;
  }
  WordDocument open_document(const std::string& path, ConfirmConversions confirm) override {
    call("open_document", quoted(path) + "," + num(static_cast<int>(confirm)), kWordOpenDeadlineMs);
    if (auto why = all_.unopenable(path)) throw WordProcessorError(*why, "无法打开文档：" + path);
    WordDocument d{all_.next_document_id(), path};
    st().documents.push_back(d);
    return d;
  }
  void close_document(const std::string& path, SaveChanges save) override {
    call("close_document", quoted(path) + "," + flag(save == SaveChanges::Yes));
    auto& docs = st().documents;
    for (auto it = docs.begin(); it != docs.end(); ++it) {
      if (it->path == path) {
        docs.erase(it);
        return;
      }
    }
    throw WordProcessorError(WordProcessorErrorKind::NoDocument, "没有打开这个文档：" + path);
  }
  int document_count() override {
    call("document_count", "");
    return static_cast<int>(st().documents.size());
  }
  void quit() override {
    call("quit", "");
    st().running = false;
    st().documents.clear();
  }
  void set_window_display(WindowDisplay option, bool on) override {
    call("set_window_display", std::string(display_name(option)) + "," + flag(on));
    need_document();
    st().display[option] = on;
  }
  void set_zoom_percent(int percent) override {
    call("set_zoom_percent", num(percent));
    need_document();
    st().zoom_percent = percent;
  }
  void go_to(SelectionOf selection, GoToWhat what, GoToWhich which, std::optional<std::int16_t> count,
             const std::string& name) override {
    call("go_to", std::string(selection == SelectionOf::Global ? "Global" : "Instance") + "," +
                      num(static_cast<int>(what)) + "," + num(static_cast<int>(which)) + "," +
                      (count ? num(*count) : std::string("omitted")) + "," + quoted(name));
    need_document();
  }
  void screen_refresh() override { call("screen_refresh", ""); }
  void activate() override {
    call("activate", "");
    need_document();
  }

 private:
  SimulatedWordProcessors::InstanceState& st() { return all_.state(n_); }
  void call(const std::string& op, const std::string& args, int deadline_ms = kWordCallDeadlineMs) {
    all_.record(n_, op, args);
    all_.check(n_, op, deadline_ms);
  }
  void need_document() {
    if (st().documents.empty()) throw WordProcessorError(WordProcessorErrorKind::NoDocument, "没有活动的文档窗口");
  }

  SimulatedWordProcessors& all_;
  int n_;
};

}  // namespace

SimulatedWordProcessors::SimulatedWordProcessors() = default;
SimulatedWordProcessors::~SimulatedWordProcessors() = default;

std::unique_ptr<WordProcessor> SimulatedWordProcessors::new_instance() {
  record(0, "new_instance", "");
  if (fail_all_ || failing_.count("new_instance") != 0)
    throw WordProcessorError(WordProcessorErrorKind::CannotStart, "无法启动文字处理程序");
  instances_.emplace_back();
  ++started_;
  calls_.back().instance = started_;
  return std::make_unique<SimulatedWordProcessor>(*this, started_);
}

void SimulatedWordProcessors::expect_instance_soon() { hint_log_.push_back("instance"); }

void SimulatedWordProcessors::expect_document_soon(const std::string& path, NativeWindowId parent) {
  hint_log_.push_back("document " + path + " " + num(static_cast<double>(parent)));
}

void SimulatedWordProcessors::expect_no_instance() { hint_log_.push_back("none"); }

std::optional<WordProcessorErrorKind> SimulatedWordProcessors::unopenable(const std::string& path) const {
  auto it = unopenable_.find(path);
  if (it == unopenable_.end()) return std::nullopt;
  return it->second;
}

void SimulatedWordProcessors::stop_answering() {
  for (auto& s : instances_) {
    if (s.running && !s.gone) s.hung = true;
  }
}

std::vector<std::string> SimulatedWordProcessors::call_texts(int instance) const {
  std::vector<std::string> out;
  for (const auto& c : calls_) {
    if (instance == 0 || c.instance == instance) out.push_back(c.text());
  }
  return out;
}

std::vector<std::string> SimulatedWordProcessors::ops() const {
  std::vector<std::string> out;
  for (const auto& c : calls_) out.push_back(c.op);
  return out;
}

int SimulatedWordProcessors::instances_running() const {
  int n = 0;
  for (const auto& s : instances_) n += (s.running && !s.gone) ? 1 : 0;
  return n;
}

const SimulatedWordProcessors::InstanceState& SimulatedWordProcessors::instance(int number) const {
  return instances_.at(static_cast<std::size_t>(number - 1));
}

SimulatedWordProcessors::InstanceState& SimulatedWordProcessors::state(int number) {
  return instances_.at(static_cast<std::size_t>(number - 1));
}

void SimulatedWordProcessors::set_reported_left_pt(int number, std::int32_t left_pt) { reported_left_[number] = left_pt; }

std::int32_t SimulatedWordProcessors::reported_left(int number) const {
  auto it = reported_left_.find(number);
  if (it != reported_left_.end()) return it->second;
  return static_cast<std::int32_t>(std::lround(instance(number).left_pt));
}

void SimulatedWordProcessors::record(int instance, const std::string& op, const std::string& args) {
  calls_.push_back(WordCall{instance, op, args});
  if (!log_file_.empty()) {
    std::ofstream out(log_file_, std::ios::app);
    out << instance << ' ' << calls_.back().text() << '\n';
  }
}

void SimulatedWordProcessors::check(int instance, const std::string& op, int deadline_ms) {
  InstanceState& s = state(instance);
  if (!s.running || s.gone) throw WordProcessorError(WordProcessorErrorKind::Gone, "文字处理程序已经退出");
  if (s.hung) {
    s.gone = true;
    waited_ms_ += deadline_ms;
    throw WordProcessorError(WordProcessorErrorKind::NotAnswering, "文字处理程序没有响应");
  }
  if (fail_all_ || failing_.count(op) != 0)
    throw WordProcessorError(WordProcessorErrorKind::Refused, "文字处理程序拒绝了操作：" + op);
}

}  // namespace office
