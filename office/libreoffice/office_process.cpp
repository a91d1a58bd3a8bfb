#include "office/libreoffice/office_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include <com/sun/star/awt/AsyncCallback.hpp>
#include <com/sun/star/awt/XCallback.hpp>
#include <com/sun/star/awt/XRequestCallback.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/implbase1.hxx>
#include <rtl/ref.hxx>
#include <rtl/ustring.hxx>

#include "base/process/process.h"
#include "office/libreoffice/office_process_uno.h"
#include "office/libreoffice/uno_values.h"

extern char** environ;

namespace office::libreoffice {
namespace {

using namespace css;
using rtl::OUString;
using Clock = std::chrono::steady_clock;

// The office binary itself: its launcher script and splash process would
// only add a shell and a process between us and the office we must end.
const char* kOfficeBinary = CHALKWISE_LO_PROGRAM_DIR "/soffice.bin";

[[noreturn]] void cannot_start(const std::string& why) { throw OfficeStartError(why); }

// Whether the process is stopped (state T in /proc/PID/stat).
// Read from the monitor's thread while another may start a program: the
// descriptor must not reach it.
bool process_stopped(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[512];
  const ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return false;
  const std::string line(buf, static_cast<std::size_t>(n));
  auto close_paren = line.rfind(')');
  return close_paren != std::string::npos && close_paren + 2 < line.size() && line[close_paren + 2] == 'T';
}

// This program's own UNO context, made once: each one made holds the type
// libraries open and mapped for as long as the program runs, so one per
// office started ran a program that opens document after document out of
// file descriptors (after about forty openings no office could start).
uno::Reference<uno::XComponentContext> local_context() {
  static const uno::Reference<uno::XComponentContext> context = cppu::defaultBootstrap_InitialComponentContext();
  return context;
}

// A job handed to the office's main thread: the office calls notify() from
// there.  The caller waits for it to end; a job that has not started when
// the caller gives up never runs, and one that has is waited for (its
// remote calls fail at once once the office is gone).
class OfficeThreadJob : public cppu::WeakImplHelper1<awt::XCallback> {
 public:
  explicit OfficeThreadJob(std::function<void()> work) : work_(std::move(work)) {}
  void SAL_CALL notify(const uno::Any&) override {
    {
      std::lock_guard lock(mutex_);
      if (state_ != State::Waiting) return;
      state_ = State::Running;
    }
    std::exception_ptr error;
    try {
      work_();
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard lock(mutex_);
    error_ = error;
    state_ = State::Done;
    cv_.notify_all();
  }
  // Waits until the work has run (true, or its exception) or, with the work
  // not begun, `given_up` says to stop waiting (false; it never runs then).
  template <class G>
  bool wait(G&& given_up) {
    std::unique_lock lock(mutex_);
    while (state_ != State::Done) {
      cv_.wait_for(lock, std::chrono::milliseconds(20));
      if (state_ == State::Waiting && given_up()) {
        state_ = State::Cancelled;
        return false;
      }
    }
    if (error_) std::rethrow_exception(error_);
    return true;
  }

 private:
  enum class State { Waiting, Running, Done, Cancelled };
  std::function<void()> work_;
  std::mutex mutex_;
  std::condition_variable cv_;
  State state_ = State::Waiting;
  std::exception_ptr error_;
};

void copy_tree(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::filesystem::copy(from, to,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks |
                            std::filesystem::copy_options::overwrite_existing);
}

}  // namespace

OfficeProcess::OfficeProcess(const OfficeOptions& options) : options_(options) {
  // Without this the client's first remote call crashes on Debian.
  setenv("URE_BOOTSTRAP", "vnd.sun.star.pathname:" CHALKWISE_LO_PROGRAM_DIR "/fundamentalrc", 0);
  // A fresh profile makes the office end once while we may already be
  // connecting to its pipe: a write to it then fails instead of ending
  // this program.
  base::process::survive_broken_pipes();
  folder_ = std::make_unique<OfficeFolder>();
  profile_dir_ = folder_->profile();
  std::error_code ec;
  if (!options_.profile_template.empty() && std::filesystem::is_directory(options_.profile_template, ec)) {
    try {
      copy_tree(options_.profile_template, profile_dir_);
      // A template replaced while it was being copied can leave a mixed or
      // partial copy: only a whole one with our settings counts.
      from_template_ = profile_holds_settings(profile_dir_, options_.profile_settings);
    } catch (const std::filesystem::filesystem_error&) {
    }
    if (!from_template_) {
      // Start with a fresh profile instead: slower, never wrong.
      std::filesystem::remove_all(profile_dir_, ec);
      std::filesystem::create_directory(profile_dir_, ec);
    }
  }
  if (!from_template_) write_profile_settings(profile_dir_, options_.profile_settings);
  std::random_device rd;
  pipe_name_ = "chalkwise_" + std::to_string(getpid()) + "_" + std::to_string(rd()) + std::to_string(rd());
  remote_ = std::make_unique<Remote>();
  try {
    spawn();
  } catch (...) {
    remove_profile();
    throw;
  }
}

void OfficeProcess::connect(int timeout_ms) {
  if (connected()) return;
  if (gone_) cannot_start("进程已经结束");
  try {
    // The office may stop (or hang) right after its pipe appears, while
    // the handshake waits for its answer: the monitor ends it then.
    Deadline guard(*this, timeout_ms);
    uno::Reference<bridge::XUnoUrlResolver> resolver = bridge::UnoUrlResolver::create(local_context());
    OUString url = u("uno:pipe,name=" + pipe_name_ + ";urp;StarOffice.ComponentContext");
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    int restarts = 0;
    for (;;) {
      if (pid_ <= 0) cannot_start("进程已经结束");
      try {
        uno::Reference<uno::XInterface> ctx = resolver->resolve(url);
        remote_->context.set(ctx, uno::UNO_QUERY_THROW);
        break;
      } catch (const connection::NoConnectException&) {
      }
      bool gone;
      int status;
      {
        std::lock_guard lock(mutex_);
        gone = reap_locked(WNOHANG);
        status = exit_status_;
      }
      if (gone) {
        // A fresh profile makes the office exit once after setting it up
        // (code 81: restart); anything else is a real failure.
        bool restart = WIFEXITED(status) && WEXITSTATUS(status) == 81;
        if (!restart || ++restarts > 2) cannot_start("进程意外退出");
        spawn();
      } else if (process_stopped(pid_)) {
        cannot_start("进程已被暂停");
      }
      if (Clock::now() > deadline) cannot_start("等待连接超时");
      // A failed attempt costs a connect() to a missing socket: looking
      // often lets the caller go on within moments of the office's answer.
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    remote_->desktop = frame::Desktop::create(remote_->context);
    record_sockets();
  } catch (const uno::Exception&) {
    // What the office says is its own English; the reason here is ours.
    const bool killed = killed_by_deadline();
    drop_remote();
    shutdown(0);
    gone_ = true;
    cannot_start(killed ? "没有响应" : "连接中断");
  } catch (const OfficeStartError&) {
    drop_remote();
    shutdown(0);
    gone_ = true;
    throw;
  }
}

bool OfficeProcess::connected() const { return !gone_ && remote_ && remote_->desktop.is(); }

OfficeCallError::OfficeCallError(OfficeFailure failure, const std::string& what)
    : base::Error(base::ErrorNumber::kAutomation,
                     what + (failure == OfficeFailure::Gone ? "：LibreOffice 没有响应" : "：LibreOffice 拒绝了操作")),
      failure_(failure) {}

// ---------------------------------------------------------------- calls

void OfficeProcess::call(int deadline_ms, const std::function<void(Remote&)>& job) {
  if (gone_ || !connected()) throw OfficeCallError(OfficeFailure::Gone, "LibreOffice 已经结束");
  try {
    Deadline guard(*this, deadline_ms);
    job(*remote_);
    return;
  } catch (const lang::DisposedException&) {
    // A disposed object may just be a closed document; a disposed bridge
    // means the office is gone, and its process follows within moments.
    if (take_for_gone(200)) throw OfficeCallError(OfficeFailure::Gone, "LibreOffice 已经停止");
  } catch (const uno::Exception&) {
    if (take_for_gone(0)) throw OfficeCallError(OfficeFailure::Gone, "LibreOffice 已经停止");
  }
  throw OfficeCallError(OfficeFailure::Refused, "LibreOffice 没有完成操作");
}

void OfficeProcess::call_on_office_thread(int deadline_ms, const std::function<void(Remote&)>& job) {
  call(deadline_ms, [&](Remote& remote) {
    rtl::Reference<OfficeThreadJob> work = new OfficeThreadJob([&] { job(remote); });
    awt::AsyncCallback::create(remote.context)->addCallback(work.get(), uno::Any());
    if (!work->wait([&] { return killed_by_deadline() || exited(); }))
      throw lang::DisposedException("the office ended before the work ran");
  });
}

bool OfficeProcess::take_for_gone(int wait_ms) {
  auto until = Clock::now() + std::chrono::milliseconds(wait_ms);
  while (!killed_by_deadline() && !exited()) {
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  gone_ = true;
  kill_now();
  // The bridge is disposed: letting the references go sends nothing.
  drop_remote();
  shutdown(0);
  return true;
}

void OfficeProcess::drop_remote() {
  if (!remote_) return;
  remote_->objects.clear();
  remote_->desktop.clear();
  remote_->context.clear();
}

void OfficeProcess::spawn() {
  std::vector<std::string> args = {kOfficeBinary};
  if (options_.screen == OfficeScreen::Headless) args.push_back("--headless");
  for (const char* a : {"--invisible", "--norestore", "--nologo", "--nodefault", "--nolockcheck"}) args.push_back(a);
  args.push_back("-env:UserInstallation=file://" + profile_dir_);
  args.push_back("--accept=pipe,name=" + pipe_name_ + ";urp;StarOffice.ComponentContext");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The plain X11 toolkit: the only one whose windows can be created inside
  // another program's window.
  std::vector<std::string> env_store;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "SAL_USE_VCLPLUGIN=", 18) == 0) continue;
    if (std::strncmp(*e, "TMPDIR=", 7) == 0 || std::strncmp(*e, "TMP=", 4) == 0 || std::strncmp(*e, "TEMP=", 5) == 0)
      continue;
    env_store.emplace_back(*e);
  }
  if (options_.screen == OfficeScreen::X11) env_store.emplace_back("SAL_USE_VCLPLUGIN=gen");
  // The office's own temporary files (its lu*.tmp folders) go with its
  // folder, however it ends.
  env_store.emplace_back("TMPDIR=" + folder_->temporary());
  std::vector<char*> envp;
  for (auto& e : env_store) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Forked by hand rather than spawned: the office gets a process group of
  // its own (so it and anything it starts end together) and is killed by
  // the kernel the moment this program dies, even before the watchdog below
  // exists.  Only async-signal-safe calls between fork and exec.
  if (access(kOfficeBinary, X_OK) != 0) cannot_start("找不到程序 soffice.bin");
  // Close-on-exec like every descriptor of ours; the child's dup2 copies
  // are its own.
  const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t parent = getpid();
  pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    if (null_fd >= 0) {
      dup2(null_fd, 0);
      dup2(null_fd, 1);
      dup2(null_fd, 2);
    }
    // Nothing of this program's open files reaches the office.
    close_range(3, ~0U, 0);
    execve(kOfficeBinary, argv.data(), envp.data());
    _exit(127);
  }
  if (null_fd >= 0) close(null_fd);
  if (child < 0) cannot_start("无法创建进程");
  // Also from this side: the group must exist before anyone signals it.
  setpgid(child, child);
  {
    std::lock_guard lock(mutex_);
    pid_ = child;
  }
  start_watchdog();
}

// A small process that ends the office's process group when this program
// ends without shutting it down (killed, crashed): it waits on a pipe whose
// only writer is this program and sees end-of-file when it is gone.  Then
// it removes the office's folder and the sockets it was told of, unless
// told to keep them (an office that ended to restart in the same folder).
void OfficeProcess::start_watchdog() {
  if (watchdog_pid_ > 0) {  // the one of an office that has exited already
    static const char keep[] = "keep\n";
    [[maybe_unused]] ssize_t n = write(watchdog_fd_, keep, sizeof keep - 1);
    close(watchdog_fd_);
    waitpid(watchdog_pid_, nullptr, 0);
    watchdog_pid_ = -1;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  pid_t group = pid_;
  char folder[4096] = {};
  const std::string& path = folder_->path();
  if (path.size() < sizeof folder) std::memcpy(folder, path.data(), path.size());
  pid_t w = fork();
  if (w == 0) {
    // Only async-signal-safe calls here: the parent has other threads.
    // Keep nothing else open, least of all other watchdogs' pipes.
    if (fds[0] > 3) close_range(3, static_cast<unsigned>(fds[0]) - 1, 0);
    close_range(static_cast<unsigned>(fds[0]) + 1, ~0U, 0);
    static char told[16384];
    std::size_t have = 0;
    for (;;) {
      ssize_t n = read(fds[0], told + have, sizeof told - 1 - have);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      have += static_cast<std::size_t>(n);
      if (have >= sizeof told - 1) have = 0;  // more than any office tells: start again
    }
    kill(-group, SIGKILL);
    // Until the office is gone (or a zombie), so that nothing of it writes
    // into the folder any more.
    char stat_path[64] = "/proc/";
    {
      char digits[16];
      int len = 0;
      for (unsigned v = static_cast<unsigned>(group); v > 0 && len < 15; v /= 10) digits[len++] = static_cast<char>('0' + v % 10);
      std::size_t at = 6;
      while (len > 0) stat_path[at++] = digits[--len];
      std::memcpy(stat_path + at, "/stat", 6);
    }
    for (int i = 0; i < 300; ++i) {
      int fd = open(stat_path, O_RDONLY | O_CLOEXEC);
      if (fd < 0) break;
      char buf[512];
      ssize_t n = read(fd, buf, sizeof buf);
      close(fd);
      bool zombie = false;
      for (ssize_t k = n - 1; k > 0; --k) {
        if (buf[k] == ')') {
          zombie = k + 2 < n && buf[k + 2] == 'Z';
          break;
        }
      }
      if (n <= 0 || zombie) break;
      struct timespec pause = {0, 10 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
    told[have] = '\0';
    bool keep = false;
    for (char* line = told; *line;) {
      char* end = line;
      while (*end && *end != '\n') ++end;
      const bool last = *end == '\0';
      *end = '\0';
      if (std::strcmp(line, "keep") == 0) {
        keep = true;
      } else if (std::strncmp(line, "/tmp/OSL_PIPE_", 14) == 0) {
        unlink(line);
      }
      if (last) break;
      line = end + 1;
    }
    if (!keep && folder[0]) remove_tree_signal_safe(folder);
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

void OfficeProcess::record_sockets() {
  if (pid_ <= 0 || !folder_) return;
  folder_->record_sockets(unix_sockets_of(pid_));
  if (watchdog_fd_ < 0) return;
  std::string lines;
  for (const std::string& s : folder_->sockets()) lines += s + "\n";
  [[maybe_unused]] ssize_t n = write(watchdog_fd_, lines.data(), lines.size());
}

bool OfficeProcess::reap_locked(int options) {
  if (pid_ <= 0) return true;
  int status = 0;
  if (waitpid(pid_, &status, options) != pid_) return false;
  exit_status_ = status;
  pid_ = -1;
  return true;
}

bool OfficeProcess::exited() {
  std::lock_guard lock(mutex_);
  return reap_locked(WNOHANG);
}

void OfficeProcess::kill_now() {
  std::lock_guard lock(mutex_);
  if (pid_ > 0) kill(-pid_, SIGKILL);
}

// ---------------------------------------------------------------- deadlines

OfficeProcess::Deadline::Deadline(OfficeProcess& office, int deadline_ms) : office_(office) {
  std::lock_guard lock(office_.mutex_);
  had_previous_ = office_.armed_;
  previous_ = office_.deadline_;
  office_.armed_ = true;
  office_.deadline_ = Clock::now() + std::chrono::milliseconds(deadline_ms);
  if (!office_.monitor_.joinable()) {
    OfficeProcess* office_ptr = &office_;
    office_.monitor_ = std::thread([office_ptr] { office_ptr->monitor_loop(); });
  }
  office_.wake_.notify_all();
}

OfficeProcess::Deadline::~Deadline() {
  std::lock_guard lock(office_.mutex_);
  office_.armed_ = had_previous_;
  office_.deadline_ = previous_;
  office_.wake_.notify_all();
}

bool OfficeProcess::killed_by_deadline() const {
  std::lock_guard lock(mutex_);
  return killed_;
}

void OfficeProcess::monitor_loop() {
  std::unique_lock lock(mutex_);
  while (!monitor_stop_) {
    if (!armed_) {
      wake_.wait(lock);
      continue;
    }
    // Look at the process often: a stopped office is hung for good, and
    // waiting out the whole deadline would only hold the caller longer.
    wake_.wait_until(lock, std::min(deadline_, Clock::now() + std::chrono::milliseconds(50)));
    if (monitor_stop_ || !armed_ || pid_ <= 0) continue;
    if (Clock::now() >= deadline_ || process_stopped(pid_)) {
      kill(-pid_, SIGKILL);
      killed_ = true;
      armed_ = false;
    }
  }
}

void OfficeProcess::stop_monitor() {
  {
    std::lock_guard lock(mutex_);
    monitor_stop_ = true;
    wake_.notify_all();
  }
  if (monitor_.joinable()) monitor_.join();
}

// ---------------------------------------------------------------- ending

void OfficeProcess::request_terminate(int deadline_ms) {
  if (!gone_ && remote_ && remote_->desktop.is() && !exited()) {
    try {
      Deadline guard(*this, deadline_ms);
      // The kept objects first, while the office still takes their release.
      remote_->objects.clear();
      terminate_answered_ = remote_->desktop->terminate();
    } catch (...) {
      // the office may already be gone; its process is handled below
    }
  }
  drop_remote();
}

bool OfficeProcess::finish_if_exited() {
  if (!exited()) return false;
  shutdown(0);
  return true;
}

void OfficeProcess::shutdown(int deadline_ms) {
  request_terminate(deadline_ms);
  if (!exited()) {
    // An office that has answered terminate() is gone in a fraction of a
    // second; one that has not is not worth waiting for long.
    auto deadline = Clock::now() + std::chrono::milliseconds(deadline_ms == 0 ? 0 : std::max(deadline_ms, 3000));
    while (!exited()) {
      if (Clock::now() >= deadline) {
        std::lock_guard lock(mutex_);
        kill(-pid_, SIGKILL);
        reap_locked(0);
        terminate_answered_ = false;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  stop_monitor();
  // The folder first (a profile kept as the template is copied out of it),
  // then the watchdog, which would otherwise remove it.
  remove_profile();
  if (watchdog_pid_ > 0) {
    // Closing the pipe lets the watchdog end whatever is left of the group.
    close(watchdog_fd_);
    waitpid(watchdog_pid_, nullptr, 0);
    watchdog_pid_ = -1;
    watchdog_fd_ = -1;
  }
}

void OfficeProcess::remove_profile() {
  if (profile_dir_.empty()) return;
  // Only a profile the office has finished with itself may serve others.
  const bool clean = terminate_answered_ && !killed_by_deadline() && WIFEXITED(exit_status_) &&
                     WEXITSTATUS(exit_status_) == 0;
  if (keep_profile_as_ && clean) keep_profile_as_->adopt(profile_dir_);
  if (folder_) folder_->remove();
  profile_dir_.clear();
}

OfficeProcess::~OfficeProcess() { shutdown(); }

}  // namespace office::libreoffice
