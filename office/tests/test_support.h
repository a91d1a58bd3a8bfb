#pragma once
// Helpers of the engine tests: fixtures made once per build tree by other
// tools (openpyxl, a hand-written package, LibreOffice), private temporary
// folders, and running those tools to check what the engine wrote.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace office::test {

// The folder holding every fixture, made on first use and shared by all
// test processes of the build tree (later ones wait for the first).
const std::string& fixture_dir();
// Whether the LibreOffice-made fixtures exist (LibreOffice is installed).
bool have_libreoffice_fixtures();
// A fixture folder made once per build tree under `name`, and again when
// `key` (the text of the scripts that make it) changes: `make` fills the
// folder given, while every other test process waits for it.
std::string cached_fixture_dir(const std::string& name, const std::string& key,
                               const std::function<void(const std::string& dir)>& make);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // A copy of the named fixture in this folder (as `as`, default the name).
  std::string copy_fixture(const std::string& name, const std::string& as = "") const;
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // A name that starts with prefix and names nothing yet.
  static std::string unique_name(const std::string& prefix);

 private:
  std::string path_;
};

// The suite's UTF-8 path as std::filesystem takes it (a std::string would
// be read byte by byte on Windows), and back.
std::filesystem::path fs_path(const std::string& utf8);
std::string utf8_of(const std::filesystem::path& path);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

struct RunResult {
  int exit_code = -1;
  std::string out, err;
  long max_rss_bytes = 0;  // peak resident memory of the program (run_measured only)
};
// Runs argv (no shell) with stdin_text, waiting for it to end.
RunResult run(const std::vector<std::string>& argv, const std::string& stdin_text = "");
// The same under GNU time, which starts the program from a small process of
// its own: the peak it reports is the program's alone (a child spawned from
// this process would carry this process's own memory in its count).
RunResult run_measured(const std::vector<std::string>& argv);
// The Debian python (the one with openpyxl and msoffcrypto).
std::string python();
// A script of office/tests/tools.
std::string tool(const std::string& script);
// A path of ours as those tools see it (run() converts the arguments of
// python() by itself; this is for paths inside other text).
std::string host_path(const std::string& path);
// Sets or (with nothing) removes an environment variable.
void set_env(const std::string& name, const std::optional<std::string>& value);
// The user's settings are read from dir from now on (on every system), so
// that this machine's own settings do not count.
void use_settings_folder(const std::string& dir);
// The user's home folder is dir from now on (on every system).
void use_home_folder(const std::string& dir);

}  // namespace office::test
