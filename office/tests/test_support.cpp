#include "office/tests/test_support.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/os/files.h"
#include "platform/os/process.h"

namespace office::test {
namespace fs = std::filesystem;
namespace os = platform::os;

fs::path fs_path(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string utf8_of(const fs::path& path) {
  const std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

std::string read_file(const std::string& path) {
  std::ifstream in(fs_path(path), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(fs_path(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string python() { return "/usr/bin/python3"; }

std::string tool(const std::string& script) {
  const char* src = std::getenv("SUITE_SOURCE_DIR");
  std::string base = src ? src : SUITE_SOURCE_DIR_FALLBACK;
  return base + "/office/tests/tools/" + script;
}

namespace {

// An absolute path in the Windows form ("C:\..."): the Windows build's own
// paths, which the machine's tools need in the machine's form.
bool windows_absolute(const std::string& s) {
  return s.size() >= 3 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':' && (s[2] == '\\' || s[2] == '/');
}

}  // namespace

std::string host_path(const std::string& path) { return os::host_path(path); }

void set_env(const std::string& name, const std::optional<std::string>& value) { os::set_environment(name, value); }

// The user's settings folder of each system: both variables, so no test
// says which system it runs on.
void use_settings_folder(const std::string& dir) {
  set_env("XDG_CONFIG_HOME", dir);
  set_env("APPDATA", dir);
}

void use_home_folder(const std::string& dir) {
  set_env("HOME", dir);
  set_env("USERPROFILE", dir);
}

RunResult run(const std::vector<std::string>& argv, const std::string& stdin_text) {
  std::vector<std::string> args = argv;
  if (!args.empty() && args[0] == python()) {
    for (std::string& a : args) {
      if (windows_absolute(a)) a = os::host_path(a);
    }
  }
  const os::RunResult r = os::run_and_wait(args, stdin_text);
  RunResult result;
  result.exit_code = r.exit_code;
  // Windows programs end their lines with CR LF; the tests compare lines.
  const auto lines = [](const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n') out.push_back(text[i]);
    }
    return out;
  };
  result.out = lines(r.out);
  result.err = lines(r.err);
  result.max_rss_bytes = r.peak_memory_known ? static_cast<long>(r.peak_memory_bytes) : 0;
  return result;
}

RunResult run_measured(const std::vector<std::string>& argv) {
  // A Windows program: the runner counts its peak where the system tells
  // (not under Wine); GNU time is for the host's programs.
  if (!argv.empty() && windows_absolute(argv[0])) return run(argv);
  const std::string name = TempDir::unique_name(fs::temp_directory_path().string() + "/chalkwise-peak-");
  std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", name};
  timed.insert(timed.end(), argv.begin(), argv.end());
  RunResult r = run(timed);
  // A failing program gets a line of its own ahead of the figure.
  std::string report = read_file(name);
  while (!report.empty() && report.back() == '\n') report.pop_back();
  r.max_rss_bytes = std::atol(report.substr(report.rfind('\n') + 1).c_str()) * 1024L;
  os::remove_file(name);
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
    xls({"make-hostile", dir});
    xls({"make-biff5", dir + "/biff5.xls"});
    xls({"encrypt", dir + "/xlwt_roster.xls", dir + "/xlwt_cryptoapi.xls", "582qwt", "cryptoapi128"});
    xls({"encrypt", dir + "/xlwt_roster.xls", dir + "/xlwt_rc4.xls", "582qwt", "rc4"});
    xls({"encrypt", dir + "/xlwt_roster.xls", dir + "/velvet.xls", "VelvetSweatshop", "cryptoapi128"});
    xls({"encrypt", dir + "/xlwt_roster.xls", dir + "/xlwt_properties.xls", "582qwt", "cryptoapi128",
         "with-encryption-stream"});
    fs::copy_file(demo, dir + "/DEMO.XLS");
    // Asked of the machine itself: under Wine its files are not this
    // program's.
    if (run({python(), "-c", "import os, sys; sys.exit(not os.path.exists('/usr/lib/libreoffice/program/soffice'))"})
            .exit_code == 0) {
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
  const std::string lock_path = root + "/.lock";
  if (!fs::exists(lock_path)) std::ofstream(lock_path, std::ios::app).flush();
  os::File lock = os::File::open_read(lock_path);
  while (lock.try_lock() == os::File::Lock::HeldElsewhere) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // A folder without "done" is what a killed run left: made again.
  if (!fs::exists(dir + "/done")) {
    fs::remove_all(dir);
    make(dir);
    write_file(dir + "/done", "");
  }
  return dir;  // the lock ends with the file
}

const std::string& fixture_dir() {
  static const std::string dir = make_fixtures();
  return dir;
}

bool have_libreoffice_fixtures() { return fs::exists(fixture_dir() + "/lo_protected.xls"); }

std::string TempDir::unique_name(const std::string& prefix) {
  static std::mt19937_64 gen{std::random_device{}()};
  for (;;) {
    std::string name = prefix + std::to_string(gen() % 1000000000000ull);
    if (!fs::exists(name)) return name;
  }
}

TempDir::TempDir() {
  // Windows gives the folder with a separator at its end.
  std::string base = fs::temp_directory_path().string();
  while (base.size() > 1 && (base.back() == '/' || base.back() == '\\')) base.pop_back();
  for (;;) {
    path_ = unique_name(base + "/chalkwise-office-");
    std::error_code ec;
    if (fs::create_directory(path_, ec)) return;
    if (ec) throw std::runtime_error("cannot make a folder in " + fs::temp_directory_path().string());
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::string TempDir::copy_fixture(const std::string& name, const std::string& as) const {
  std::string target = file(as.empty() ? name : as);
  fs::copy_file(fs_path(fixture_dir() + "/" + name), fs_path(target), fs::copy_options::overwrite_existing);
  return target;
}

}  // namespace office::test
