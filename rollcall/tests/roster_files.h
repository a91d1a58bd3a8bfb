#pragma once
// Roster workbooks of the roll call's tests: made once per build tree by
// openpyxl and LibreOffice (tools/rosters.py), and read back by them.
#include <map>
#include <string>

namespace rollcall_test {

// The folder of every fixture, shared by all test processes of the build
// tree (later ones wait for the first).
const std::string& fixture_dir();
std::string fixture(const std::string& name);
// Whether the LibreOffice-made fixtures (.xls, protected .xlsx) exist.
bool have_libreoffice_fixtures();

// Every non-empty cell of sheet1 as "n:40" or "s:三年二班", by address,
// read by openpyxl (.xlsx, decrypted by msoffcrypto when a password is
// given) or LibreOffice (.xls).
using Cells = std::map<std::string, std::string>;
Cells dump(const std::string& path, const std::string& password = "-");
// Another program (openpyxl) writes text into one cell of a plain .xlsx.
void change_elsewhere(const std::string& path, const std::string& cell, const std::string& text);
// A plain roster of `rows` students, `draws` of them drawn in a round.
void make_roster(const std::string& path, int rows, int draws);
// LibreOffice stores source as dest: .xls, or .xlsx protected with password
// ("-": none).
void convert_roster(const std::string& source, const std::string& dest, const std::string& password);

}  // namespace rollcall_test
