#include "office/tests/test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace office::test {
namespace fs = std::filesystem;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string python() { return "/usr/bin/python3"; }

std::string tool(const std::string& script) {
  const char* src = std::getenv("SUITE_SOURCE_DIR");
  std::string base = src ? src : SUITE_SOURCE_DIR_FALLBACK;
  return base + "/office/tests/tools/" + script;
}

RunResult run(const std::vector<std::string>& argv, const std::string& stdin_text) {
  int in[2], out[2], err[2];
  if (pipe(in) || pipe(out) || pipe(err)) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&fa, fd);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  RunResult result;
  if (rc != 0) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    result.err = "spawn failed: " + std::string(std::strerror(rc));
    return result;
  }
  std::size_t written = 0;
  if (stdin_text.empty()) {
    close(in[1]);
    in[1] = -1;
  }
  pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
  int open_reads = 2;
  char buf[65536];
  while (open_reads > 0 || in[1] >= 0) {
    fds[2].fd = in[1];
    if (poll(fds, 3, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP))) {
        ssize_t n = read(fds[i].fd, buf, sizeof buf);
        if (n <= 0) {
          close(fds[i].fd);
          fds[i].fd = -1;
          --open_reads;
        } else {
          (i == 0 ? result.out : result.err).append(buf, static_cast<std::size_t>(n));
        }
      }
    }
    if (in[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(in[1], stdin_text.data() + written, stdin_text.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n <= 0 || written == stdin_text.size()) {
        close(in[1]);
        in[1] = -1;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

RunResult run_measured(const std::vector<std::string>& argv) {
  char name[] = "/tmp/chalkwise-peak-XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp");
  close(fd);
  std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", name};
  timed.insert(timed.end(), argv.begin(), argv.end());
  RunResult r = run(timed);
  // A failing program gets a line of its own ahead of the figure.
  std::string report = read_file(name);
  while (!report.empty() && report.back() == '\n') report.pop_back();
  r.max_rss_bytes = std::atol(report.substr(report.rfind('\n') + 1).c_str()) * 1024L;
  unlink(name);
  // GNU time reports a program killed by a signal in its own exit code and
  // output; it passes an ordinary exit code on.
  return r;
}

namespace {

std::string make_fixtures() {
  std::string scripts;
  for (const char* s : {"make_openpyxl.py", "make_handwritten.py", "make_bad.py", "lo_tool.py", "xls_tool.py"}) {
    scripts += read_file(tool(s));
  }
  const std::string demo = tool("../../../assets/rollcall/DEMO.XLS");
  scripts += read_file(demo);
  return cached_fixture_dir("office-fixtures", scripts, [demo](const std::string& dir) {
    fs::create_directories(dir);
    auto must = [](const RunResult& r, const char* what) {
      if (r.exit_code != 0) throw std::runtime_error(std::string(what) + " failed: " + r.err);
    };
    must(run({python(), tool("make_openpyxl.py"), dir}), "make_openpyxl.py");
    must(run({python(), tool("make_handwritten.py"), dir + "/hand.xlsx"}), "make_handwritten.py");
    must(run({python(), tool("make_bad.py"), dir}), "make_bad.py");
    // Legacy binary workbooks: xlwt's, one in the format before BIFF8, the
    // sample roster, and what the format tool makes of them and of
    // LibreOffice's (the spreadsheet application's row index, RC4
    // CryptoAPI, the fixed password).
    auto xls = [&](std::vector<std::string> args) {
      args.insert(args.begin(), {python(), tool("xls_tool.py")});
      must(run(args), ("xls_tool.py " + args[2]).c_str());
    };
    xls({"make-xlwt", dir});
    xls({"make-biff5", dir + "/biff5.xls"});
    xls({"encrypt", dir + "/xlwt_roster.xls", dir + "/xlwt_cryptoapi.xls", "582qwt", "cryptoapi128"});
    xls({"encrypt", dir + "/xlwt_roster.xls", dir + "/xlwt_rc4.xls", "582qwt", "rc4"});
    xls({"encrypt", dir + "/xlwt_roster.xls", dir + "/velvet.xls", "VelvetSweatshop", "cryptoapi128"});
    xls({"encrypt", dir + "/xlwt_roster.xls", dir + "/xlwt_properties.xls", "582qwt", "cryptoapi128",
         "with-encryption-stream"});
    fs::copy_file(demo, dir + "/DEMO.XLS");
    if (fs::exists("/usr/lib/libreoffice/program/soffice")) {
      must(run({python(), tool("lo_tool.py"), "make-fixtures", dir + "/lo_source.xlsx", dir, "582qwt"}),
           "lo_tool.py make-fixtures");
      xls({"add-index", dir + "/lo_rich.xls", dir + "/rich_indexed.xls"});
      xls({"encrypt", dir + "/rich_indexed.xls", dir + "/rich_cryptoapi.xls", "582qwt", "cryptoapi128"});
      xls({"encrypt", dir + "/lo_plain.xls", dir + "/plain_cryptoapi40.xls", "582qwt", "cryptoapi40"});
    }
  });
}

}  // namespace

std::string cached_fixture_dir(const std::string& name, const std::string& key,
                               const std::function<void(const std::string& dir)>& make) {
  const char* bin = std::getenv("SUITE_BIN_DIR");
  const std::string root = std::string(bin ? bin : "/tmp") + "/../" + name;
  fs::create_directories(root);
  const std::string dir = root + "/" + std::to_string(std::hash<std::string>{}(key));
  const int lock = open((root + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  flock(lock, LOCK_EX);
  // A folder without "done" is what a killed run left: made again.
  if (!fs::exists(dir + "/done")) {
    fs::remove_all(dir);
    make(dir);
    write_file(dir + "/done", "");
  }
  flock(lock, LOCK_UN);
  close(lock);
  return dir;
}

const std::string& fixture_dir() {
  static const std::string dir = make_fixtures();
  return dir;
}

bool have_libreoffice_fixtures() { return fs::exists(fixture_dir() + "/lo_protected.xls"); }

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "chalkwise-office-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::string TempDir::copy_fixture(const std::string& name, const std::string& as) const {
  std::string target = file(as.empty() ? name : as);
  fs::copy_file(fixture_dir() + "/" + name, target, fs::copy_options::overwrite_existing);
  return target;
}

}  // namespace office::test
