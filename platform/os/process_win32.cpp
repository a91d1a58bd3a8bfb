#include <windows.h>
// windows.h first: psapi.h needs its types.
#include <psapi.h>

#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "platform/os/process.h"
#include "platform/win32/wide.h"

namespace platform::os {
namespace {

using platform_win32::narrow;
using platform_win32::widen;

// One argument as CommandLineToArgvW (and the C runtime) reads it back.
std::wstring quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  for (std::size_t i = 0;; ++i) {
    std::size_t backslashes = 0;
    while (i < arg.size() && arg[i] == L'\\') {
      ++i;
      ++backslashes;
    }
    if (i == arg.size()) {
      out.append(backslashes * 2, L'\\');
      break;
    }
    if (arg[i] == L'"') {
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      out.append(backslashes, L'\\');
    }
    out.push_back(arg[i]);
  }
  out.push_back(L'"');
  return out;
}

void drain(HANDLE h, std::string& into) {
  char buf[65536];
  DWORD n = 0;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) into.append(buf, n);
}

std::string last_error_text() {
  wchar_t* text = nullptr;
  const DWORD err = GetLastError();
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 err, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out = text ? narrow(text) : "error " + std::to_string(err);
  if (text) LocalFree(text);
  return out;
}

}  // namespace

// The program's standard handles are files, not pipes, and it gets no
// CREATE_NO_WINDOW: Wine hands a program of the host (the test tools are
// the host's python) only files, and only without that flag.  Files work
// for Windows programs alike.
//
// Under Wine a program of the host ends its Windows process at once: its
// end is seen by a file that a shell of the host writes when it is done.
RunResult run_and_wait(const std::vector<std::string>& argv, const std::string& stdin_text) {
  RunResult result;
  const bool host_program = !argv.empty() && !argv[0].empty() && argv[0][0] == '/';
  std::wstring command;
  for (const std::string& a : argv) {
    if (!command.empty()) command.push_back(L' ');
    command += quoted(widen(a));
  }
  wchar_t temp_dir[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, temp_dir);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  auto temp_file = [&](const wchar_t* tag) {
    wchar_t name[MAX_PATH + 1];
    GetTempFileNameW(temp_dir, tag, 0, name);
    return std::wstring(name);
  };
  const std::wstring in_name = temp_file(L"in"), out_name = temp_file(L"out"), err_name = temp_file(L"err");
  // Kept, empty, until the shell puts the status over it: a name given up
  // meanwhile could be handed to another program's temporary file.
  const std::wstring done_name = temp_file(L"end");
  if (host_program) {
    // sh -c 'SCRIPT' sh DONE PROGRAM ARGS...: the status lands in DONE
    // (renamed there whole) once PROGRAM has ended.
    const std::string done = host_path(narrow(done_name));
    command = L"/bin/sh -c " +
              quoted(L"d=\"$1\"; shift; \"$@\"; echo $? > \"$d.part\" && mv -f \"$d.part\" \"$d\"") +
              L" sh " + quoted(widen(done)) + L" " + command;
  }
  {
    HANDLE in = CreateFileW(in_name.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    if (in != INVALID_HANDLE_VALUE) {
      if (!stdin_text.empty()) WriteFile(in, stdin_text.data(), static_cast<DWORD>(stdin_text.size()), &n, nullptr);
      CloseHandle(in);
    }
  }
  // Plain handles, read back through fresh ones: a host program writes
  // through a file descriptor of its own.
  HANDLE in = CreateFileW(in_name.c_str(), GENERIC_READ, kShareAll, &inherit, OPEN_EXISTING, 0, nullptr);
  HANDLE out = CreateFileW(out_name.c_str(), GENERIC_WRITE, kShareAll, &inherit, CREATE_ALWAYS, 0, nullptr);
  HANDLE err = CreateFileW(err_name.c_str(), GENERIC_WRITE, kShareAll, &inherit, CREATE_ALWAYS, 0, nullptr);
  auto close_all = [&] {
    for (HANDLE h : {in, out, err}) {
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    in = out = err = INVALID_HANDLE_VALUE;
    for (const std::wstring& name : {in_name, out_name, err_name}) DeleteFileW(name.c_str());
  };
  if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
    result.err = "temporary files: " + last_error_text();
    close_all();
    return result;
  }
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in;
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    result.err = "CreateProcess failed: " + last_error_text();
    close_all();
    return result;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  result.exit_code = static_cast<int>(code);
  if (host_program) {
    std::string status;
    while (status.empty()) {
      HANDLE done = CreateFileW(done_name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
      if (done != INVALID_HANDLE_VALUE) {
        drain(done, status);
        CloseHandle(done);
      }
      if (status.empty()) Sleep(5);
    }
    DeleteFileW(done_name.c_str());
    result.exit_code = std::atoi(status.c_str());
  }
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (GetProcessMemoryInfo(pi.hProcess, &counters, sizeof counters) && counters.PeakWorkingSetSize > 0) {
    result.peak_memory_bytes = static_cast<long long>(counters.PeakWorkingSetSize);
    result.peak_memory_known = true;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  for (HANDLE h : {in, out, err}) CloseHandle(h);
  in = out = err = INVALID_HANDLE_VALUE;
  for (auto [name, into] : {std::pair{&out_name, &result.out}, std::pair{&err_name, &result.err}}) {
    HANDLE h = CreateFileW(name->c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      drain(h, *into);
      CloseHandle(h);
    }
  }
  close_all();
  return result;
}

void set_environment(const std::string& name, const std::optional<std::string>& value) {
  const std::wstring wide = widen(name);
  SetEnvironmentVariableW(wide.c_str(), value ? widen(*value).c_str() : nullptr);
  // The C runtime keeps a copy of its own, which std::getenv reads.
  _wputenv((wide + L"=" + (value ? widen(*value) : std::wstring())).c_str());
}

std::string host_path(const std::string& path) {
  using ToUnix = char*(__cdecl*)(const wchar_t*);
  static const auto to_unix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!to_unix) return path;
  char* unix_path = to_unix(platform_win32::widen_path(path).c_str());
  if (!unix_path) return path;
  std::string out = unix_path;
  HeapFree(GetProcessHeap(), 0, unix_path);
  return out;
}

}  // namespace platform::os
