#include "office/libreoffice/office_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/ustring.hxx>

#include "office/libreoffice/office_process_uno.h"
#include "office/spreadsheet_error.h"

extern char** environ;

namespace office::libreoffice {
namespace {

using namespace css;
using rtl::OUString;

const char* kSoffice = CHALKWISE_LO_PROGRAM_DIR "/soffice";

OUString u(const std::string& s) { return OUString(s.data(), static_cast<sal_Int32>(s.size()), RTL_TEXTENCODING_UTF8); }

[[noreturn]] void cannot_start(const std::string& why) {
  throw SpreadsheetError(SpreadsheetErrorKind::Io, "无法启动 LibreOffice：" + why);
}

// The suite keeps the lock files of the workbooks it opens itself (with a
// lock of its own that tells a live holder from a dead one); the office must
// neither stop at ours nor write or remove its own over it.
void write_profile_settings(const std::string& profile) {
  std::error_code ec;
  std::filesystem::create_directories(profile + "/user", ec);
  std::filesystem::create_directories(profile + "/scratch", ec);
  std::ofstream out(profile + "/user/registrymodifications.xcu");
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
         "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
  for (const char* name : {"UseLocking", "UseDocumentOOoLockFile", "UseDocumentSystemFileLocking"}) {
    out << "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"" << name
        << "\" oor:op=\"fuse\"><value>false</value></prop></item>\n";
  }
  out << "</oor:items>\n";
}

}  // namespace

OfficeProcess::OfficeProcess(int timeout_ms) {
  // Without this the client's first remote call crashes on Debian.
  setenv("URE_BOOTSTRAP", "vnd.sun.star.pathname:" CHALKWISE_LO_PROGRAM_DIR "/fundamentalrc", 0);
  std::string tmpl = (std::filesystem::temp_directory_path() / "chalkwise-lo-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) cannot_start("无法创建临时配置目录");
  profile_dir_ = tmpl;
  write_profile_settings(profile_dir_);
  std::random_device rd;
  pipe_name_ = "chalkwise_" + std::to_string(getpid()) + "_" + std::to_string(rd());

  remote_ = std::make_unique<Remote>();
  try {
    uno::Reference<uno::XComponentContext> local = cppu::defaultBootstrap_InitialComponentContext();
    uno::Reference<bridge::XUnoUrlResolver> resolver = bridge::UnoUrlResolver::create(local);
    OUString url = u("uno:pipe,name=" + pipe_name_ + ";urp;StarOffice.ComponentContext");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    int restarts = 0;
    spawn();
    for (;;) {
      try {
        uno::Reference<uno::XInterface> ctx = resolver->resolve(url);
        remote_->context.set(ctx, uno::UNO_QUERY_THROW);
        break;
      } catch (const connection::NoConnectException&) {
      }
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        // A fresh profile makes the office exit once after setting it up.
        if (++restarts > 2) cannot_start("进程意外退出");
        spawn();
      }
      if (std::chrono::steady_clock::now() > deadline) cannot_start("等待连接超时");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    remote_->desktop = frame::Desktop::create(remote_->context);
  } catch (const uno::Exception& e) {
    shutdown();
    cannot_start(e.Message.toUtf8().getStr());
  } catch (...) {
    shutdown();
    throw;
  }
}

void OfficeProcess::spawn() {
  std::vector<std::string> args = {kSoffice,
                                   "--headless",
                                   "--invisible",
                                   "--norestore",
                                   "--nologo",
                                   "--nodefault",
                                   "--nolockcheck",
                                   "-env:UserInstallation=file://" + profile_dir_,
                                   "--accept=pipe,name=" + pipe_name_ + ";urp;StarOffice.ComponentContext"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", 0, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", 1, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", 1, 0);
  // A process group of its own: the launcher and the office it starts can
  // then be ended together.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  int rc = posix_spawn(&pid_, kSoffice, &fa, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) {
    pid_ = -1;
    cannot_start("找不到程序 soffice");
  }
  start_watchdog();
}

// A small process that ends the office's process group when this program
// ends without shutting it down (killed, crashed): it waits on a pipe whose
// only writer is this program and sees end-of-file when it is gone.
void OfficeProcess::start_watchdog() {
  if (watchdog_pid_ > 0) {  // the one of an office that has exited already
    close(watchdog_fd_);
    waitpid(watchdog_pid_, nullptr, 0);
    watchdog_pid_ = -1;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  pid_t group = pid_;
  pid_t w = fork();
  if (w == 0) {
    // Only async-signal-safe calls here: the parent has other threads.
    // Keep nothing else open, least of all other watchdogs' pipes.
    if (fds[0] > 3) close_range(3, static_cast<unsigned>(fds[0]) - 1, 0);
    close_range(static_cast<unsigned>(fds[0]) + 1, ~0U, 0);
    char c;
    while (read(fds[0], &c, 1) < 0 && errno == EINTR) {
    }
    kill(-group, SIGKILL);
    _exit(0);
  }
  close(fds[0]);
  if (w < 0) {
    close(fds[1]);
    return;
  }
  watchdog_pid_ = w;
  watchdog_fd_ = fds[1];
}

void OfficeProcess::shutdown() {
  if (remote_ && remote_->desktop.is()) {
    try {
      remote_->desktop->terminate();
    } catch (...) {
      // the office may already be gone; its process is handled below
    }
  }
  if (remote_) {
    remote_->desktop.clear();
    remote_->context.clear();
  }
  if (pid_ > 0) {
    pid_t group = pid_;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(-group, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
  }
  if (watchdog_pid_ > 0) {
    // Closing the pipe lets the watchdog end whatever is left of the group.
    close(watchdog_fd_);
    int status = 0;
    waitpid(watchdog_pid_, &status, 0);
    watchdog_pid_ = -1;
    watchdog_fd_ = -1;
  }
  if (!profile_dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(profile_dir_, ec);
    profile_dir_.clear();
  }
}

OfficeProcess::~OfficeProcess() { shutdown(); }

}  // namespace office::libreoffice
