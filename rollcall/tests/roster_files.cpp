#include "rollcall/tests/roster_files.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "office/tests/test_support.h"

namespace rollcall_test {
namespace fs = std::filesystem;
using office::test::python;
using office::test::read_file;
using office::test::run;

namespace {

std::string script() {
  const char* src = std::getenv("SUITE_SOURCE_DIR");
  return std::string(src ? src : ROLLCALL_SOURCE_DIR_FALLBACK) + "/rollcall/tests/tools/rosters.py";
}

void must(const office::test::RunResult& r, const std::string& what) {
  if (r.exit_code != 0) throw std::runtime_error(what + " failed: " + r.err);
}

std::string make_fixtures() {
  return office::test::cached_fixture_dir("rollcall-fixtures", read_file(script()), [](const std::string& dir) {
    must(run({python(), script(), "make", dir}), "rosters.py make");
  });
}

}  // namespace

const std::string& fixture_dir() {
  static const std::string dir = make_fixtures();
  return dir;
}

std::string fixture(const std::string& name) { return fixture_dir() + "/" + name; }

bool have_libreoffice_fixtures() { return fs::exists(fixture("protected.xls")); }

Cells dump(const std::string& path, const std::string& password) {
  const auto r = run({python(), script(), "dump", path, password});
  must(r, "rosters.py dump " + path);
  Cells cells;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    const auto a = line.find('\t');
    const auto b = line.find('\t', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    cells[line.substr(0, a)] = line.substr(a + 1, b - a - 1) + ":" + line.substr(b + 1);
  }
  return cells;
}

void change_elsewhere(const std::string& path, const std::string& cell, const std::string& text) {
  must(run({python(), script(), "set", path, cell, text}), "rosters.py set");
}

void make_roster(const std::string& path, int rows, int draws) {
  must(run({python(), script(), "roster", path, std::to_string(rows), std::to_string(draws)}), "rosters.py roster");
}

void convert_roster(const std::string& source, const std::string& dest, const std::string& password) {
  must(run({python(), script(), "convert", source, dest, password}), "rosters.py convert");
}

}  // namespace rollcall_test
