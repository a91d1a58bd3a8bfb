#include "office/automation/server_process.h"

#include <objbase.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cwctype>
#include <vector>

namespace office::automation {
namespace {

std::wstring lower(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

// The program's file name in a registered command line: quoted, or up to
// ".exe" (an unquoted path may hold blanks), or up to the first blank.
std::wstring program_in_command(const std::wstring& command) {
  std::wstring path;
  const std::size_t start = command.find_first_not_of(L" \t");
  if (start == std::wstring::npos) return {};
  if (command[start] == L'"') {
    const std::size_t end = command.find(L'"', start + 1);
    path = command.substr(start + 1, end == std::wstring::npos ? std::wstring::npos : end - start - 1);
  } else {
    const std::wstring low = lower(command);
    const std::size_t exe = low.find(L".exe", start);
    path = exe != std::wstring::npos ? command.substr(start, exe + 4 - start)
                                     : command.substr(start, command.find_first_of(L" \t", start) - start);
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  return lower(slash == std::wstring::npos ? path : path.substr(slash + 1));
}

}  // namespace

std::wstring server_program_of(const CLSID& clsid) {
  wchar_t guid[64] = {};
  if (StringFromGUID2(clsid, guid, 64) == 0) return {};
  const std::wstring key = std::wstring(L"CLSID\\") + guid + L"\\LocalServer32";
  DWORD bytes = 0;
  // RRF_RT_REG_SZ takes REG_EXPAND_SZ values too, expanded.
  if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, nullptr,
                   &bytes) != ERROR_SUCCESS)
    return {};
  std::vector<wchar_t> value(bytes / sizeof(wchar_t) + 1, L'\0');
  if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value.data(),
                   &bytes) != ERROR_SUCCESS)
    return {};
  return program_in_command(value.data());
}

std::set<DWORD> running_processes(const std::wstring& program) {
  std::set<DWORD> out;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return out;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (program.empty() || lower(entry.szExeFile) == program) out.insert(entry.th32ProcessID);
  }
  CloseHandle(snapshot);
  return out;
}

ServerProcess::~ServerProcess() {
  if (handle_) CloseHandle(handle_);
}

bool ServerProcess::adopt(DWORD pid) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (handle_) return pid == pid_;
  // A handle, not only the id: the id of an ended process may be reused.
  handle_ = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!handle_) return false;
  pid_ = pid;
  return true;
}

void ServerProcess::adopt_new(const std::wstring& program, const std::set<DWORD>& before) {
  if (program.empty()) return;
  std::vector<DWORD> fresh;
  for (DWORD pid : running_processes(program)) {
    if (before.count(pid) == 0) fresh.push_back(pid);
  }
  if (fresh.size() == 1) adopt(fresh.front());
}

DWORD ServerProcess::pid() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pid_;
}

bool ServerProcess::known() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return handle_ != nullptr;
}

bool ServerProcess::ended() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return handle_ && WaitForSingleObject(handle_, 0) == WAIT_OBJECT_0;
}

bool ServerProcess::wait_ended(int timeout_ms) const {
  HANDLE h = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!handle_) return true;
    h = handle_;
  }
  return WaitForSingleObject(h, static_cast<DWORD>(std::max(0, timeout_ms))) == WAIT_OBJECT_0;
}

void ServerProcess::kill() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (handle_ && WaitForSingleObject(handle_, 0) != WAIT_OBJECT_0) TerminateProcess(handle_, 1);
}

}  // namespace office::automation
