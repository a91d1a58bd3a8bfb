#pragma once
// Small helpers the whole-process benchmarks share: settings, short mode,
// peers (other programs measured side by side), CPU time in nanoseconds of
// a process and of the X server, the shared libraries a process has loaded,
// file sizes, close polling for start-up times, and medians with their
// spread.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace bench_kit {

inline bool short_mode() {
  const char* v = std::getenv("SUITE_BENCH_SHORT");
  return v && *v && std::string(v) != "0";
}

inline int setting(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

// A peer program by name, looked up on PATH; nothing when it is not installed
// (scripts/bench.sh installs the peers for a full run) or when
// SUITE_BENCH_PEERS=0 leaves the peers out.
inline std::optional<std::string> peer(const std::string& name) {
  if (const char* v = std::getenv("SUITE_BENCH_PEERS"); v && std::string(v) == "0") return std::nullopt;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t at = 0;
  while (at <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', at), dirs.size());
    const std::string candidate = dirs.substr(at, end - at) + "/" + name;
    if (end > at && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return std::nullopt;
}

// CPU time a process has used, all its threads, in nanoseconds (from the
// scheduler's own accounting: clock ticks are far too coarse for an idle
// program); -1 if it cannot be read.
inline double cpu_ns(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = ::opendir(tasks.c_str());
  if (!dir) return -1;
  double sum = 0;
  while (dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream in(tasks + "/" + e->d_name + "/schedstat");
    double ns = 0;
    if (in >> ns) sum += ns;
  }
  ::closedir(dir);
  return sum;
}

// The X server's process, when the display was made by scripts/with-display.sh.
inline pid_t x_server_pid() {
  const char* v = std::getenv("SUITE_XSERVER_PID");
  return v && *v ? static_cast<pid_t>(std::atol(v)) : -1;
}

// The shared objects a process has mapped now (each file once, the dynamic
// loader included); -1 if its maps cannot be read.
inline int shared_objects(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  if (!in) return -1;
  std::set<std::string> files;
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string path = line.substr(slash);
    const std::string name = path.substr(path.rfind('/') + 1);
    if (name.find(".so") != std::string::npos) files.insert(path);
  }
  return static_cast<int>(files.size());
}

// Proportional set size of a process in KiB (its private pages and its share
// of the pages it shares with others), -1 if it cannot be read.
inline long pss_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long value = -1;
  while (in >> key) {
    if (key == "Pss:" && in >> value) return value;
    in.ignore(1 << 16, '\n');
  }
  return -1;
}

// Size of a file in KiB, -1 when it is missing.
inline double file_kib(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<double>(st.st_size) / 1024.0;
}

// Polls `done` every half millisecond until it holds or the deadline
// passes: start-up times of a few tens of milliseconds need a finer clock
// than the test kit's 10 ms polling, whose steps would show in the medians.
inline bool wait_closely(const std::function<bool()>& done, int deadline_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return true;
}

struct Spread {
  double median = 0, q1 = 0, q3 = 0, low = 0, high = 0;
  std::size_t n = 0;
};

inline double quantile(const std::vector<double>& sorted, double q) {
  if (sorted.empty()) return 0;
  const double at = q * static_cast<double>(sorted.size() - 1);
  const auto lo = static_cast<std::size_t>(std::floor(at));
  const std::size_t hi = std::min(lo + 1, sorted.size() - 1);
  return sorted[lo] + (sorted[hi] - sorted[lo]) * (at - static_cast<double>(lo));
}

inline Spread spread_of(std::vector<double> v) {
  Spread s;
  s.n = v.size();
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  s.median = quantile(v, 0.5);
  s.q1 = quantile(v, 0.25);
  s.q3 = quantile(v, 0.75);
  s.low = v.front();
  s.high = v.back();
  return s;
}

// "12.3 (IQR 11.9-12.8, range 11.5-13.1, n=10)" with the given format for numbers.
inline std::string describe(const Spread& s, const char* number_format = "%.2f") {
  auto f = [&](double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, number_format, x);
    return std::string(buf);
  };
  return f(s.median) + " (IQR " + f(s.q1) + "-" + f(s.q3) + ", range " + f(s.low) + "-" + f(s.high) +
         ", n=" + std::to_string(s.n) + ")";
}

// One figure against its goal: "  <label>: <value><unit> (goal at most
// <goal><unit>)", and "  << MISSED" at the end of the line when the figure
// is on the wrong side of it.  A miss is also added to the file that
// SUITE_BENCH_MISSES names (scripts/bench.sh lists them at the end of the
// run).  A figure that could not be measured (negative or NaN) misses
// nothing: it is said so.  Returns whether the goal was met.
enum class Goal { AtMost, AtLeast };
inline bool check_goal(const std::string& label, double value, Goal kind, double goal, const char* number_format = "%.2f",
                       const std::string& unit = "", const std::string& detail = "") {
  auto f = [&](double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, number_format, x);
    return std::string(buf);
  };
  const std::string goal_text =
      std::string(kind == Goal::AtMost ? "goal at most " : "goal at least ") + f(goal) + unit;
  if (!(value >= 0)) {
    std::printf("  %s: not measured (%s)\n", label.c_str(), goal_text.c_str());
    return true;
  }
  const bool met = kind == Goal::AtMost ? value <= goal : value >= goal;
  std::printf("  %s: %s%s%s (%s)%s\n", label.c_str(), f(value).c_str(), unit.c_str(),
              detail.empty() ? "" : (" " + detail).c_str(), goal_text.c_str(), met ? "" : "  << MISSED");
  if (!met) {
    if (const char* misses = std::getenv("SUITE_BENCH_MISSES"); misses && *misses) {
      std::ofstream out(misses, std::ios::app);
      out << label << ": " << f(value) << unit << " (" << goal_text << ")\n";
    }
  }
  std::fflush(stdout);
  return met;
}

// A fresh private folder under the temporary directory, removed by the caller.
inline std::string make_temp_dir(const char* prefix) {
  std::string tmpl = std::string("/tmp/") + prefix + "-XXXXXX";
  if (!::mkdtemp(tmpl.data())) return {};
  return tmpl;
}

inline void remove_tree(const std::string& dir) {
  if (dir.empty() || dir.find("/tmp/") != 0) return;
  const std::string cmd = "rm -rf '" + dir + "'";
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir.c_str());
}

}  // namespace bench_kit
