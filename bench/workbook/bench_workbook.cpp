// The roll call's whole job on a 300-row roster: open, read C2:C4 and A/B of
// every row, write column C of every row, save.  Plain and protected with the
// embedded engine, as .xlsx and as .xls, and the plain job by openpyxl in the
// same run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/common/bench_kit.h"
#include "office/tests/test_support.h"
#include "office/xls/xls_workbook.h"
#include "office/xlsx/xlsx_workbook.h"

namespace {

namespace fs = std::filesystem;

// Runs argv (no shell) and returns its standard output.
std::string run_tool(const std::vector<std::string>& argv) { return office::test::run(argv).out; }

// save_to_disk false: the new file is built and checked in memory only, to
// show how much of the job is the durable write (fsync of file and folder).
template <class Book>
void job_on(Book& book, bool save_to_disk) {
  office::Worksheet& sheet = book.worksheets("sheet1");
  std::size_t seen = 0;
  for (int row = 2; row <= 4; ++row) seen += sheet.cell_text(row, 3).size();
  for (int row = 6; row <= 305; ++row) {
    seen += sheet.cell_text(row, 1).size();
    seen += sheet.cell_text(row, 2).size();
  }
  for (int i = 0; i < 300; ++i) sheet.set_cell(i + 6, 3, office::CellValue::number(i + 1));
  if (save_to_disk) {
    book.save();
  } else if (book.build_file().empty()) {
    std::abort();
  }
  if (seen == 0) std::abort();
}

void job(const std::string& path, const std::string& password, bool save_to_disk = true) {
  if (path.ends_with(".xls")) {
    job_on(*office::xls::XlsWorkbook::open_file(path, password), save_to_disk);
  } else {
    job_on(*office::xlsx::XlsxWorkbook::open_file(path, password), save_to_disk);
  }
}

double median_ms(const std::string& path, const std::string& password, int rounds, bool save_to_disk = true) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    job(path, password, save_to_disk);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  bool short_run = std::getenv("SUITE_BENCH_SHORT") != nullptr;
  int rounds = short_run ? 3 : 50;
  std::string source = BENCH_SOURCE_DIR;
  fs::path dir = fs::temp_directory_path() / ("chalkwise-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string python = "/usr/bin/python3";
  run_tool({python, source + "/office/tests/tools/make_openpyxl.py", dir.string()});
  std::string plain = (dir / "roster300.xlsx").string();
  if (!fs::exists(plain)) {
    std::fprintf(stderr, "openpyxl could not make the roster\n");
    return 1;
  }
  std::string protected_path = (dir / "protected.xlsx").string();
  {
    std::ofstream out(protected_path, std::ios::binary);
    out << office::xlsx::protect_package(office::test::read_file(plain), "582qwt");
  }
  std::string ours_plain_copy = (dir / "ours.xlsx").string();
  fs::copy_file(plain, ours_plain_copy);
  std::string openpyxl_copy = (dir / "theirs.xlsx").string();
  fs::copy_file(plain, openpyxl_copy);

  double ours = median_ms(ours_plain_copy, "582qwt", rounds);
  double in_memory = median_ms(ours_plain_copy, "582qwt", rounds, false);
  double sealed = median_ms(protected_path, "582qwt", std::max(3, rounds / 5));
  // The same roster as .xls (xlwt), and encrypted as the spreadsheet
  // application does (RC4 CryptoAPI).
  std::string xls = (dir / "roster300.xls").string(), xls_sealed = (dir / "protected.xls").string();
  run_tool({python, source + "/office/tests/tools/xls_tool.py", "make-roster", xls, "300"});
  run_tool({python, source + "/office/tests/tools/xls_tool.py", "encrypt", xls, xls_sealed, "582qwt", "cryptoapi128"});
  const bool have_xls = fs::exists(xls) && fs::exists(xls_sealed);
  double xls_plain = have_xls ? median_ms(xls, "582qwt", rounds) : 0;
  double xls_memory = have_xls ? median_ms(xls, "582qwt", rounds, false) : 0;
  double xls_protected = have_xls ? median_ms(xls_sealed, "582qwt", rounds) : 0;
  double xls_protected_memory = have_xls ? median_ms(xls_sealed, "582qwt", rounds, false) : 0;
  std::string theirs_text =
      run_tool({python, source + "/bench/workbook/openpyxl_job.py", openpyxl_copy, std::to_string(short_run ? 2 : 10)});
  double theirs = std::atof(theirs_text.c_str());

  std::printf("roster job, 300 rows (open, 603 reads, 300 writes, save), median of %d rounds\n", rounds);
  bench_kit::check_goal("embedded engine, plain", ours, bench_kit::Goal::AtMost, 5, "%.2f", " ms");
  std::printf("    of which in memory         %8.2f ms   (the rest is writing and flushing the file)\n", in_memory);
  bench_kit::check_goal("embedded engine, protected", sealed, bench_kit::Goal::AtMost, 20, "%.2f", " ms");
  if (have_xls) {
    bench_kit::check_goal("embedded engine, .xls (a round's save)", xls_plain, bench_kit::Goal::AtMost, 10, "%.2f", " ms");
    std::printf("    of which in memory         %8.2f ms\n", xls_memory);
    std::printf("  embedded engine, protected .xls %5.2f ms\n", xls_protected);
    std::printf("    of which in memory         %8.2f ms\n", xls_protected_memory);
  } else {
    std::printf("  .xls: xlwt could not make the roster\n");
  }
  std::printf("  openpyxl, plain             %8.2f ms   (in-process, interpreter start not counted)\n", theirs);
  if (ours > 0 && theirs > 0)
    bench_kit::check_goal("openpyxl / embedded", theirs / ours, bench_kit::Goal::AtLeast, 5, "%.1f", " x");
  if (!short_run) {
    // The whole rostertool process on the largest workbook the engine takes
    // and on two hostile ones (the memory ceiling is 64 MiB for any input).
    run_tool({python, source + "/office/tests/tools/make_bad.py", dir.string()});
    const char* bin = std::getenv("SUITE_BIN_DIR");
    std::string tool = bin ? std::string(bin) + "/rostertool" : BENCH_BIN_DIR "/rostertool";
    std::string sealed = (dir / "ceiling-protected.xlsx").string();
    {
      std::ofstream out(sealed, std::ios::binary);
      out << office::xlsx::protect_package(office::test::read_file((dir / "ceiling.xlsx").string()), "582qwt");
    }
    std::printf("peak memory of rostertool (KiB), show / set\n");
    for (std::string name : {"roster300.xlsx", "ceiling.xlsx", "ceiling-protected.xlsx", "cells60m.xlsx",
                             "million_rows.xlsx"}) {
      std::string path = (dir / name).string();
      // GNU time starts the tool from a small process of its own, so the
      // peak is the tool's alone.
      std::string peak = (dir / "peak").string();
      auto measured = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"/usr/bin/time", "-f", "%M", "-o", peak});
        run_tool(args);
        std::string report = office::test::read_file(peak);  // a failing tool gets a line of its own first
        while (!report.empty() && report.back() == '\n') report.pop_back();
        return std::atol(report.substr(report.rfind('\n') + 1).c_str());
      };
      long show = measured({tool, "show", path});
      long set = measured({tool, "set", path, "C7", "1"});
      std::printf("  %-24s %8ld / %8ld\n", name.c_str(), show, set);
    }
  }
  fs::remove_all(dir);
  return 0;
}
