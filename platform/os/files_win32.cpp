// Files on Windows.  Every file is opened with all three sharing modes, so
// that a lock file or a temporary of ours can be renamed and removed while
// it is open, as on POSIX; none asks for DELETE access, which would shut
// out every other program that opens it the ordinary way.  The advisory lock is a byte-range lock far
// beyond the end of the file: it excludes other lockers and no reader.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <random>

#include "platform/os/files.h"
#include "platform/win32/wide.h"

namespace platform::os {
namespace {

using platform_win32::narrow;
using platform_win32::widen_path;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The locked byte: at the top of the range, so no content is ever inside it.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;
constexpr DWORD kLockOffsetLow = 0xFFFFFFF0;

std::string message_of(DWORD err) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, err, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out;
  if (n && text) {
    out = narrow(std::wstring_view(text, n));
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.')) {
      out.pop_back();
    }
  }
  if (text) LocalFree(text);
  if (out.empty()) out = "系统错误 " + std::to_string(err);
  return out;
}

Failure failure_of(DWORD err) {
  FailureKind kind = FailureKind::Other;
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE: kind = FailureKind::NotFound; break;
    case ERROR_ACCESS_DENIED: kind = FailureKind::Denied; break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: kind = FailureKind::Busy; break;
    case ERROR_CANT_RESOLVE_FILENAME: kind = FailureKind::Loop; break;
    case ERROR_FILENAME_EXCED_RANGE: kind = FailureKind::NameTooLong; break;
    case ERROR_DIRECTORY: kind = FailureKind::NotAFolder; break;
    case ERROR_CRC:
    case ERROR_IO_DEVICE: kind = FailureKind::DeviceError; break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: kind = FailureKind::OutOfMemory; break;
    case ERROR_WRITE_PROTECT: kind = FailureKind::ReadOnlyPlace; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: kind = FailureKind::NoSpace; break;
    case ERROR_FILE_TOO_LARGE: kind = FailureKind::TooLarge; break;
    case ERROR_TOO_MANY_OPEN_FILES: kind = FailureKind::TooManyOpen; break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: kind = FailureKind::Exists; break;
    default: break;
  }
  return {kind, static_cast<long>(err), message_of(err)};
}

[[noreturn]] void fail(DWORD err) { throw SystemError(failure_of(err)); }
[[noreturn]] void fail_last() { fail(GetLastError()); }

HANDLE handle_of(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }
std::intptr_t value_of(HANDLE h) { return h == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<std::intptr_t>(h); }

// 100 ns ticks since 1601 to nanoseconds since 1601.
std::int64_t ns_of(LARGE_INTEGER t) { return t.QuadPart * 100; }
std::int64_t ns_of(FILETIME t) {
  LARGE_INTEGER v;
  v.LowPart = t.dwLowDateTime;
  v.HighPart = static_cast<LONG>(t.dwHighDateTime);
  return ns_of(v);
}

bool info_from(HANDLE h, FileInfo& info) {
  BY_HANDLE_FILE_INFORMATION bh;
  if (!GetFileInformationByHandle(h, &bh)) return false;
  const DWORD attrs = bh.dwFileAttributes;
  const DWORD type = GetFileType(h);
  info.type = (attrs & FILE_ATTRIBUTE_DIRECTORY) ? FileType::Folder
              : type == FILE_TYPE_DISK && !(attrs & FILE_ATTRIBUTE_REPARSE_POINT) ? FileType::Regular
                                                                                  : FileType::Other;
  info.volume = bh.dwVolumeSerialNumber;
  info.index = (static_cast<std::uint64_t>(bh.nFileIndexHigh) << 32) | bh.nFileIndexLow;
  info.size = (static_cast<std::uint64_t>(bh.nFileSizeHigh) << 32) | bh.nFileSizeLow;
  info.modified_ns = ns_of(bh.ftLastWriteTime);
  FILE_BASIC_INFO basic;
  info.changed_ns = GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) ? ns_of(basic.ChangeTime)
                                                                                           : info.modified_ns;
  info.permissions = (attrs & FILE_ATTRIBUTE_READONLY) ? 0444 : 0644;
  info.owner = info.group = 0;
  info.owned_by_me = true;
  return true;
}

HANDLE open_handle(const std::string& path, DWORD access, Links links) {
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;  // folders open too, and say what they are
  if (links == Links::DoNotFollow) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  return CreateFileW(widen_path(path).c_str(), access, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
}

std::string random_temp_name(const std::string& dir) {
  static thread_local std::mt19937_64 gen{std::random_device{}()};
  char tag[20];
  std::snprintf(tag, sizeof tag, "%012llx", static_cast<unsigned long long>(gen() & 0xFFFFFFFFFFFFull));
  return dir + "\\" + kTempPrefix + tag;
}

bool lock_handle(HANDLE h) {
  OVERLAPPED at{};
  at.Offset = kLockOffsetLow;
  at.OffsetHigh = kLockOffsetHigh;
  return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
}

std::string folder_of_known(const wchar_t* variable) {
  wchar_t buf[MAX_PATH * 4];
  const DWORD n = GetEnvironmentVariableW(variable, buf, static_cast<DWORD>(std::size(buf)));
  if (n == 0 || n >= std::size(buf)) return {};
  return narrow(std::wstring_view(buf, n));
}

}  // namespace

std::optional<FileInfo> info_of(const std::string& path, Links links, Failure* why) {
  HANDLE h = open_handle(path, FILE_READ_ATTRIBUTES, links);
  if (h == INVALID_HANDLE_VALUE) {
    if (why) *why = failure_of(GetLastError());
    return std::nullopt;
  }
  FileInfo info;
  const bool ok = info_from(h, info);
  const DWORD err = GetLastError();
  CloseHandle(h);
  if (!ok) {
    if (why) *why = failure_of(err);
    return std::nullopt;
  }
  return info;
}

// ---------------------------------------------------------------- File

File::~File() {
  if (handle_ != -1) CloseHandle(handle_of(handle_));
}
File::File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (handle_ != -1) CloseHandle(handle_of(handle_));
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

File File::open_read(const std::string& path, Links links) {
  HANDLE h = open_handle(path, GENERIC_READ, links);
  if (h == INVALID_HANDLE_VALUE) fail_last();
  return File(value_of(h));
}

File::operator bool() const { return handle_ != -1; }

FileInfo File::info() const {
  FileInfo info;
  if (!info_from(handle_of(handle_), info)) fail_last();
  return info;
}

std::size_t File::read(char* buffer, std::size_t size) {
  DWORD got = 0;
  const DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  if (!ReadFile(handle_of(handle_), buffer, want, &got, nullptr)) {
    const DWORD err = GetLastError();
    if (err == ERROR_HANDLE_EOF || err == ERROR_BROKEN_PIPE) return 0;
    fail(err);
  }
  return got;
}

void File::write_all(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t left = bytes.size() - done;
    const DWORD want = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD put = 0;
    if (!WriteFile(handle_of(handle_), bytes.data() + done, want, &put, nullptr)) fail_last();
    if (put == 0) fail(ERROR_DISK_FULL);
    done += put;
  }
}

File::Lock File::try_lock() {
  if (lock_handle(handle_of(handle_))) return Lock::Taken;
  const DWORD err = GetLastError();
  return err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING ? Lock::HeldElsewhere : Lock::Unsupported;
}

File File::duplicate() const {
  HANDLE out = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), handle_of(handle_), GetCurrentProcess(), &out, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    fail_last();
  }
  return File(value_of(out));
}

// ---------------------------------------------------------------- NewFile

// Windows has no unnamed files: always a temporary name, renamed at the end.
NewFile::NewFile(const std::string& dir) : dir_(dir) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = random_temp_name(dir);
    HANDLE h = CreateFileW(widen_path(name).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      lock_handle(h);
      file_ = File(value_of(h));
      temp_name_ = name;
      return;
    }
    const DWORD err = GetLastError();
    if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) fail(err);
  }
  fail(ERROR_FILE_EXISTS);
}

NewFile::~NewFile() {
  if (!temp_name_.empty()) DeleteFileW(widen_path(temp_name_).c_str());
}

void NewFile::finish(std::uint32_t permissions, std::uint32_t, std::uint32_t, bool) {
  // Permissions beyond read-only do not exist here, and the file it
  // replaces must be writable for the rename anyway.
  (void)permissions;
  if (!FlushFileBuffers(handle_of(file_.handle_))) fail_last();
}

bool NewFile::link_as(const std::string& path) {
  if (!MoveFileExW(widen_path(temp_name_).c_str(), widen_path(path).c_str(), MOVEFILE_WRITE_THROUGH)) {
    const DWORD err = GetLastError();
    if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS) return false;
    fail(err);
  }
  temp_name_.clear();
  return true;
}

// A file someone has open for a moment (a program looking at it, a virus
// scanner, an indexer) cannot be replaced: the rename is tried again for a
// while before it counts as refused.
void NewFile::rename_over(const std::string& path) {
  const std::wstring from = widen_path(temp_name_), to = widen_path(path);
  for (DWORD waited_ms = 0, step_ms = 5;; waited_ms += step_ms, step_ms = step_ms < 100 ? step_ms * 2 : step_ms) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) break;
    const DWORD err = GetLastError();
    const bool busy = err == ERROR_ACCESS_DENIED || err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION;
    if (!busy || waited_ms >= 3000) fail(err);
    Sleep(step_ms);
  }
  temp_name_.clear();
}

void NewFile::to_named() {}
int NewFile::link_unnamed(const std::string&) { return ERROR_NOT_SUPPORTED; }

// ---------------------------------------------------------------- names

std::string real_path(const std::string& path) {
  HANDLE h = open_handle(path, FILE_READ_ATTRIBUTES, Links::Follow);
  if (h == INVALID_HANDLE_VALUE) fail_last();
  std::wstring buf(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), FILE_NAME_NORMALIZED);
  if (n >= buf.size()) {
    buf.resize(n + 1);
    n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), FILE_NAME_NORMALIZED);
  }
  const DWORD err = GetLastError();
  CloseHandle(h);
  if (n == 0 || n >= buf.size()) fail(err);
  buf.resize(n);
  // "\\?\C:\..." to "C:\...", "\\?\UNC\server\..." to "\\server\...".
  if (buf.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    buf = L"\\" + buf.substr(7);
  } else if (buf.rfind(L"\\\\?\\", 0) == 0) {
    buf = buf.substr(4);
  }
  return narrow(buf);
}

bool remove_file(const std::string& path) { return DeleteFileW(widen_path(path).c_str()) != 0; }

std::vector<std::string> folder_entries(const std::string& dir) {
  std::vector<std::string> out;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((widen_path(dir) + L"\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    if (std::wcscmp(found.cFileName, L".") != 0 && std::wcscmp(found.cFileName, L"..") != 0) {
      out.push_back(narrow(found.cFileName));
    }
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return out;
}

// The renames are written through; folders cannot be flushed on their own.
void sync_folder(const std::string&) {}

std::uint32_t new_file_permissions() { return 0644; }

bool may_give_files_away() { return false; }

bool may_write(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(widen_path(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

std::string dir_of(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
  // The root of a drive keeps its separator: "C:\".
  if (slash == 2 && path[1] == ':') return path.substr(0, 3);
  if (slash == 0) return path.substr(0, 1);
  return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return path.size() >= 2 && path[1] == ':' ? path.substr(2) : path;
  return path.substr(slash + 1);
}

// ---------------------------------------------------------------- who, where

std::string user_name() {
  wchar_t buf[257];
  DWORD n = static_cast<DWORD>(std::size(buf));
  if (!GetUserNameW(buf, &n) || n == 0) return {};
  return narrow(std::wstring_view(buf, n - 1));
}

std::string host_name() {
  wchar_t buf[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD n = static_cast<DWORD>(std::size(buf));
  if (!GetComputerNameW(buf, &n)) return {};
  return narrow(std::wstring_view(buf, n));
}

long long process_id() { return GetCurrentProcessId(); }

std::tm local_time(std::time_t t) {
  std::tm tm{};
  localtime_s(&tm, &t);
  return tm;
}

std::optional<std::string> environment(const std::string& name) {
  const std::wstring wide = platform_win32::widen(name);
  const DWORD n = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  if (n == 0) return std::nullopt;
  std::wstring buf(n, L'\0');
  const DWORD got = GetEnvironmentVariableW(wide.c_str(), buf.data(), n);
  buf.resize(got);
  return narrow(buf);
}

// %APPDATA% (the user's roaming settings), then %ProgramData% (the machine's).
std::string user_settings_root() { return folder_of_known(L"APPDATA"); }

std::string home_folder() { return folder_of_known(L"USERPROFILE"); }

std::vector<std::string> system_settings_roots() {
  std::vector<std::string> out;
  const std::string machine = folder_of_known(L"ProgramData");
  if (!machine.empty()) out.push_back(machine);
  return out;
}

}  // namespace platform::os
