#include "office/automation/tests/recorder_support.h"

#include <objbase.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "platform/win32/wide.h"

namespace office::automation::testing {
namespace {

using platform_win32::narrow;
using platform_win32::widen;

std::wstring module_folder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p = path;
  return p.substr(0, p.find_last_of(L"\\/"));
}

std::wstring in_quotes(const std::wstring& s) { return L"\"" + s + L"\""; }
std::wstring arg(const std::string& s) { return L" " + in_quotes(widen(s)); }

void set_default(const std::wstring& key, const std::wstring& value) {
  HKEY h = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) != ERROR_SUCCESS)
    throw std::runtime_error("cannot write the registry: " + narrow(key));
  RegSetValueExW(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(h);
}

std::wstring clsid_key(const std::wstring& prog_id) {
  HKEY h = nullptr;
  const std::wstring key = L"Software\\Classes\\" + prog_id + L"\\CLSID";
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return {};
  wchar_t value[64] = {};
  DWORD bytes = sizeof value;
  RegQueryValueExW(h, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &bytes);
  RegCloseKey(h);
  return value;
}

int pings_seen = 0;

LRESULT CALLBACK host_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == kParentPing) {
    ++pings_seen;
    return 1;
  }
  return DefWindowProcW(hwnd, msg, w, l);
}

}  // namespace

Recorders::Recorders() {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  GUID g{};
  CoCreateGuid(&g);
  wchar_t name[64] = {};
  StringFromGUID2(g, name, 64);
  folder_ = std::wstring(temp) + L"recorder-" + std::wstring(name).substr(1, 8);
  CreateDirectoryW(folder_.c_str(), nullptr);
  log_ = folder_ + L"\\calls.log";
}

Recorders::~Recorders() {
  for (const std::wstring& p : std::vector<std::wstring>(installed_)) uninstall(p);
  for (DWORD pid : instances()) {
    if (HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
      TerminateProcess(h, 1);
      WaitForSingleObject(h, 5000);
      CloseHandle(h);
    }
  }
  for (HANDLE h : decoys_) {
    TerminateProcess(h, 1);
    WaitForSingleObject(h, 5000);
    CloseHandle(h);
  }
}

void Recorders::install(const std::wstring& prog_id, const RecorderBehaviour& b) {
  GUID clsid{};
  CoCreateGuid(&clsid);
  wchar_t text[64] = {};
  StringFromGUID2(clsid, text, 64);
  std::wstring command = in_quotes(module_folder() + L"\\word_recorder.exe") + L" --clsid " + text + L" --name " +
                         prog_id + L" --log " + in_quotes(log_);
  for (const auto& m : b.hangs) command += L" --hang" + arg(m);
  for (const auto& m : b.fails) command += L" --fail" + arg(m);
  for (const auto& m : b.crashes) command += L" --crash" + arg(m);
  for (const auto& m : b.sends_to_parent) command += L" --send-parent" + arg(m);
  if (b.documents) command += L" --documents " + std::to_wstring(b.documents);
  if (b.exits_at_start) command += L" --exit-at-start";
  if (b.hangs_at_start) command += L" --hang-at-start";
  set_default(L"Software\\Classes\\" + prog_id + L"\\CLSID", text);
  set_default(std::wstring(L"Software\\Classes\\CLSID\\") + text + L"\\LocalServer32", command);
  if (std::find(installed_.begin(), installed_.end(), prog_id) == installed_.end()) installed_.push_back(prog_id);
}

void Recorders::uninstall(const std::wstring& prog_id) {
  const std::wstring clsid = clsid_key(prog_id);
  if (!clsid.empty()) RegDeleteTreeW(HKEY_LOCAL_MACHINE, (L"Software\\Classes\\CLSID\\" + clsid).c_str());
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, (L"Software\\Classes\\" + prog_id).c_str());
  installed_.erase(std::remove(installed_.begin(), installed_.end(), prog_id), installed_.end());
}

DWORD Recorders::start_decoy() {
  std::wstring command =
      in_quotes(module_folder() + L"\\word_recorder.exe") + L" --decoy --name decoy --log " + in_quotes(log_);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    throw std::runtime_error("cannot start the decoy");
  CloseHandle(pi.hThread);
  decoys_.push_back(pi.hProcess);
  // Its window exists once it has logged past its start.
  for (int i = 0; i < 400; ++i) {
    HWND w = nullptr;
    while ((w = FindWindowExW(nullptr, w, L"OpusApp", nullptr)) != nullptr) {
      DWORD pid = 0;
      GetWindowThreadProcessId(w, &pid);
      if (pid == pi.dwProcessId && IsWindowVisible(w)) return pi.dwProcessId;
    }
    Sleep(25);
  }
  throw std::runtime_error("the decoy's window did not show");
}

std::vector<LogLine> Recorders::log() const {
  std::vector<LogLine> out;
  std::ifstream in{std::filesystem::path(log_)};
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    LogLine l;
    fields >> l.name >> l.pid;
    std::getline(fields, l.text);
    if (!l.text.empty() && l.text.front() == ' ') l.text.erase(0, 1);
    out.push_back(l);
  }
  return out;
}

std::vector<DWORD> Recorders::instances() const {
  std::vector<DWORD> out;
  for (const LogLine& l : log()) {
    if (l.name != "decoy" && std::find(out.begin(), out.end(), l.pid) == out.end()) out.push_back(l.pid);
  }
  return out;
}

std::vector<std::string> Recorders::lines(int instance) const {
  const auto pids = instances();
  std::vector<std::string> out;
  if (instance < 1 || static_cast<std::size_t>(instance) > pids.size()) return out;
  for (const LogLine& l : log()) {
    if (l.pid == pids[static_cast<std::size_t>(instance - 1)] && l.name != "decoy") out.push_back(l.text);
  }
  return out;
}

std::vector<std::string> Recorders::calls(int instance) const {
  std::vector<std::string> out;
  for (const std::string& t : lines(instance)) {
    if (t != "start" && t != "created" && t != "exits" && t != "Application released") out.push_back(t);
  }
  return out;
}

bool Recorders::ended(DWORD pid, int timeout_ms) {
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!h) return true;
  const bool done = WaitForSingleObject(h, static_cast<DWORD>(timeout_ms)) == WAIT_OBJECT_0;
  CloseHandle(h);
  return done;
}

std::string Recorders::document(const std::string& name, const std::string& bytes) const {
  const std::wstring path = folder_ + L"\\" + widen(name);
  std::ofstream(std::filesystem::path(path), std::ios::binary) << bytes;
  return narrow(path);
}

HostWindow::HostWindow() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = host_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"ChalkwiseRecorderHost";
  RegisterClassW(&wc);
  hwnd_ = CreateWindowExW(0, wc.lpszClassName, L"host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 900, 700,
                          nullptr, nullptr, wc.hInstance, nullptr);
  ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
}

HostWindow::~HostWindow() {
  if (hwnd_) DestroyWindow(hwnd_);
}

int HostWindow::pings() const { return pings_seen; }

bool wait_until_logged(const Recorders& rec, int instance, const std::string& line, int deadline_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
  for (;;) {
    const auto lines = rec.lines(instance);
    if (std::find(lines.begin(), lines.end(), line) != lines.end()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 25, QS_ALLINPUT);
  }
}

}  // namespace office::automation::testing
