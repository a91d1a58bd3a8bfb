#pragma once
// A simulated word processor for tests: it records every call with its
// arguments (across all the instances it started, in call order), keeps the
// little state the viewer can observe (open documents, zoom, Left), and can
// be told to fail any call, to start no instance, to find no window, or to
// stop answering.  Nothing here waits: a call that "does not answer" records
// the deadline it would have cost and fails with NotAnswering.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "office/word_processor.h"

namespace office {

struct WordCall {
  int instance = 0;  // 1 for the first instance started, 2 for the next, ...
  std::string op;    // the operation's name in word_processor.h
  std::string args;  // its arguments, comma-separated, as text
  // "op(args)", the form tests compare.
  std::string text() const { return op + "(" + args + ")"; }
};

class SimulatedWordProcessors : public WordProcessorLauncher {
 public:
  SimulatedWordProcessors();
  ~SimulatedWordProcessors() override;

  // ---- WordProcessorLauncher
  std::unique_ptr<WordProcessor> new_instance() override;
  void expect_instance_soon() override;
  void expect_document_soon(const std::string& path, NativeWindowId parent) override;
  void expect_no_instance() override;

  // ---- scripting
  // Every later call of this operation (by its name, e.g. "set_zoom_percent",
  // "new_instance") fails with Refused.
  void fail(const std::string& op) { failing_.insert(op); }
  // Every later call of every operation fails (new_instance included).
  void fail_every_call() { fail_all_ = true; }
  // find_main_window() returns 0.
  void find_no_window() { no_window_ = true; }
  // Only the second search finds the window (a slow window).
  void find_window_on_second_search() { window_on_second_ = true; }
  // Every instance running now stops answering: its next call misses the
  // deadline and fails with NotAnswering, every later one fails with Gone.
  // Instances started afterwards answer again.
  void stop_answering();
  // Opening this path fails with `why` (Damaged unless told).
  void cannot_open(const std::string& path, WordProcessorErrorKind why = WordProcessorErrorKind::Damaged) {
    unopenable_[path] = why;
  }
  // Every call is also written, one line each, to this file (for the real
  // program under test).
  void log_to_file(const std::string& path) { log_file_ = path; }

  // ---- what happened
  const std::vector<WordCall>& calls() const { return calls_; }
  // The calls as "op(args)", optionally of one instance only.
  std::vector<std::string> call_texts(int instance = 0) const;
  // The names of the calls, in order.
  std::vector<std::string> ops() const;
  int instances_started() const { return started_; }
  // Instances not yet quit (and not dropped by a hang).
  int instances_running() const;
  // Deadline time the calls that did not answer would have cost, ms.
  std::int64_t waited_ms() const { return waited_ms_; }
  // The hints so far, in order: "instance", "document PATH PARENT", "none".
  int hints() const { return static_cast<int>(hint_log_.size()); }
  const std::vector<std::string>& hint_log() const { return hint_log_; }
  void clear_calls() { calls_.clear(); }

  // ---- state of one instance (1-based), as far as the viewer can change it
  struct InstanceState {
    bool running = true;
    bool visible = false;
    bool hung = false;  // told to stop answering
    bool gone = false;  // missed a deadline
    double left_pt = 0, top_pt = 0, width_pt = 0, height_pt = 0;
    int zoom_percent = 100;
    NativeWindowId main_window = 0;
    NativeWindowId hosted_in = 0;
    FrameAreaTwips frame_area{3600, 3280, 10500, 4765};
    std::vector<WordDocument> documents;
    std::map<WindowDisplay, bool> display;
  };
  const InstanceState& instance(int number) const;
  // Sets what left_pt() reports for this instance (e.g. a window manager
  // that moved the window).
  void set_reported_left_pt(int number, std::int32_t left_pt);

  // ---- used by the instances
  void record(int instance, const std::string& op, const std::string& args);
  // Raises the scripted failure for this call, if any (after recording it).
  void check(int instance, const std::string& op, int deadline_ms);
  InstanceState& state(int number);
  bool no_window() const { return no_window_; }
  bool window_on_second() const { return window_on_second_; }
  // Why opening `path` fails, if it does.
  std::optional<WordProcessorErrorKind> unopenable(const std::string& path) const;
  std::uint64_t next_document_id() { return next_document_++; }
  std::int32_t reported_left(int number) const;

 private:
  std::vector<WordCall> calls_;
  std::vector<InstanceState> instances_;
  std::set<std::string> failing_;
  std::map<std::string, WordProcessorErrorKind> unopenable_;
  std::map<int, std::int32_t> reported_left_;
  std::string log_file_;
  bool fail_all_ = false;
  bool no_window_ = false;
  bool window_on_second_ = false;
  int started_ = 0;
  std::vector<std::string> hint_log_;
  std::int64_t waited_ms_ = 0;
  std::uint64_t next_document_ = 1;
};

}  // namespace office
