#include "office/libreoffice/office_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "office/libreoffice/office_process.h"
#include "office/libreoffice/profile_template.h"

namespace office::libreoffice {
namespace {

namespace fs = std::filesystem;

// A descriptor closed when the holder ends.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

constexpr char kOwnerFile[] = "owner";
constexpr char kSocketsFile[] = "sockets";
// The office puts its pipes here whatever TMPDIR says.
constexpr char kPipeFolder[] = "/tmp";
constexpr char kPipePrefix[] = "OSL_PIPE_";
// A folder without its owner file yet is being made: one that has stayed
// so this long was left by a program that died while making it.
constexpr auto kHalfMadeAge = std::chrono::minutes(2);
// An older version's profile is its office's for as long as it runs; one
// that no process names and that has not changed for this long is left.
constexpr auto kOldLeftoverAge = std::chrono::minutes(10);

std::string host_name() {
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0 || !host[0]) return "host";
  std::string out;
  for (const char* c = host; *c; ++c) out.push_back(*c == '/' || *c == '-' ? '_' : *c);
  return out;
}

// A real folder of this user's that nobody else may write.
bool private_folder(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// `path` made (its parents too) as a private folder, or found as one.
bool make_private_folder(const std::string& path) {
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  ::mkdir(path.c_str(), 0700);
  return private_folder(path);
}

std::string read_small(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return {};
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || out.size() > (64u << 10)) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

void remove_sockets_listed_in(const std::string& folder) {
  std::istringstream in(read_small(folder + "/" + kSocketsFile));
  std::string line;
  while (std::getline(in, line)) {
    if (removable_office_socket(line)) ::unlink(line.c_str());
  }
}

// Whether a unix socket at path still has a listener.
bool socket_listens(const std::string& path) {
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return true;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return true;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return true;
  return errno != ECONNREFUSED;
}

// The command lines of every process, for telling whether an old profile
// is still in use.
std::string all_command_lines() {
  std::string all;
  std::error_code ec;
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string line = read_small(it->path().string() + "/cmdline");
    for (char& c : line) c = c == '\0' ? ' ' : c;
    all += line + "\n";
  }
  return all;
}

// What older versions left in the temporary folder: profiles named
// chalkwise-lo-*, and the pipes of their offices (named after the pid of
// the program that started them).
void sweep_old_leftovers() {
  std::error_code ec;
  const fs::path tmp = fs::temp_directory_path(ec);
  if (ec) return;
  std::string commands;
  for (fs::directory_iterator it(tmp, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::string path = it->path().string();
    if (name.rfind("chalkwise-lo-", 0) == 0 && private_folder(path)) {
      // One just made may not have its office yet.
      std::error_code time_ec;
      auto when = fs::last_write_time(it->path(), time_ec);
      if (time_ec || fs::file_time_type::clock::now() - when < kOldLeftoverAge) continue;
      if (commands.empty()) commands = all_command_lines();
      if (commands.find(path) != std::string::npos) continue;  // its office still runs
      std::error_code rm;
      fs::remove_all(it->path(), rm);
    }
  }
  const std::string own = std::string(kPipePrefix) + std::to_string(::geteuid()) + "_chalkwise_";
  for (fs::directory_iterator it(kPipeFolder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(own, 0) != 0) continue;
    const pid_t starter = static_cast<pid_t>(std::atol(name.c_str() + own.size()));
    if (starter > 0 && (::kill(starter, 0) == 0 || errno == EPERM)) continue;
    const std::string path = it->path().string();
    if (removable_office_socket(path) && !socket_listens(path)) ::unlink(path.c_str());
  }
}

std::once_flag swept;

}  // namespace

std::string office_folders_root() {
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run == '/' && private_folder(run)) {
    const std::string root = std::string(run) + "/chalkwise/offices";
    if (make_private_folder(std::string(run) + "/chalkwise") && make_private_folder(root)) return root;
  }
  const std::string cache = default_cache_dir();
  if (!cache.empty() && make_private_folder(cache) && make_private_folder(cache + "/offices")) return cache + "/offices";
  return {};
}

bool removable_office_socket(const std::string& path) {
  const std::string folder = std::string(kPipeFolder) + "/" + kPipePrefix;
  if (path.rfind(folder, 0) != 0 || path.find('/', folder.size()) != std::string::npos) return false;
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid();
}

void sweep_office_folders(const std::string& root) {
  const std::string mine = host_name() + "-";
  std::error_code ec;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::string folder = it->path().string();
    // Only this computer's: a cache folder on a shared home is shared by
    // offices of other computers too.
    if (name.rfind(mine, 0) != 0 || !private_folder(folder)) continue;
    Fd owner(::open((folder + "/" + kOwnerFile).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (owner) {
      if (::flock(owner.get(), LOCK_EX | LOCK_NB) != 0) continue;  // its owner lives
    } else {
      std::error_code time_ec;
      auto when = fs::last_write_time(folder, time_ec);
      if (time_ec || fs::file_time_type::clock::now() - when < kHalfMadeAge) continue;
    }
    remove_sockets_listed_in(folder);
    std::error_code rm;
    fs::remove_all(folder, rm);
  }
  sweep_old_leftovers();
}

std::vector<std::string> unix_sockets_of(pid_t pid) {
  std::vector<std::string> inodes;
  std::error_code ec;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  for (fs::directory_iterator it(fds, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code link_ec;
    const std::string target = fs::read_symlink(it->path(), link_ec).string();
    if (target.rfind("socket:[", 0) == 0) inodes.push_back(target.substr(8, target.size() - 9));
  }
  std::vector<std::string> paths;
  // "Num RefCount Protocol Flags Type St Inode Path"
  std::istringstream table(read_small("/proc/net/unix"));
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string num, refs, protocol, flags, type, state, inode, path;
    if (!(fields >> num >> refs >> protocol >> flags >> type >> state >> inode >> path)) continue;
    if (path.empty() || path[0] != '/') continue;
    for (const std::string& i : inodes) {
      if (i == inode) paths.push_back(path);
    }
  }
  return paths;
}

OfficeFolder::OfficeFolder() {
  const std::string root = office_folders_root();
  if (root.empty()) throw OfficeStartError("找不到可以存放临时配置的文件夹");
  std::call_once(swept, [&] { sweep_office_folders(root); });
  std::string name = root + "/" + host_name() + "-" + std::to_string(::getpid()) + "-XXXXXX";
  if (!::mkdtemp(name.data())) throw OfficeStartError("无法创建临时配置目录");
  path_ = name;
  // The owner file is locked under another name and only then renamed into
  // place: a sweeper of another program that opened it between our open and
  // our flock would find it unlocked and take the folder for a dead one's.
  const std::string locking = path_ + "/" + kOwnerFile + ".new";
  owner_fd_ = ::open(locking.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (owner_fd_ < 0 || ::flock(owner_fd_, LOCK_EX | LOCK_NB) != 0 ||
      ::rename(locking.c_str(), (path_ + "/" + kOwnerFile).c_str()) != 0) {
    remove();
    throw OfficeStartError("无法创建临时配置目录");
  }
  for (const std::string& sub : {profile(), temporary(), scratch()}) ::mkdir(sub.c_str(), 0700);
}

OfficeFolder::~OfficeFolder() { remove(); }

void OfficeFolder::record_sockets(const std::vector<std::string>& sockets) {
  for (const std::string& s : sockets) {
    if (removable_office_socket(s)) sockets_.push_back(s);
  }
  std::ofstream out(path_ + "/" + kSocketsFile, std::ios::trunc);
  for (const std::string& s : sockets_) out << s << "\n";
}

void OfficeFolder::remove() {
  for (const std::string& s : sockets_) {
    if (removable_office_socket(s)) ::unlink(s.c_str());
  }
  sockets_.clear();
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
  path_.clear();
  // The flock last: nobody sweeps a folder being removed.
  if (owner_fd_ >= 0) ::close(owner_fd_);
  owner_fd_ = -1;
}

// ---------------------------------------------------------------- signal-safe removal

namespace {

struct LinuxDirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

// Empties the folder open at dir_fd, depth levels deep at most.
void empty_folder_at(int dir_fd, int depth) {
  if (depth > 32) return;
  alignas(8) char buf[2048];
  for (;;) {
    long n = ::syscall(SYS_getdents64, dir_fd, buf, sizeof buf);
    if (n <= 0) return;
    bool removed_any = false;
    for (long at = 0; at < n;) {
      auto* e = reinterpret_cast<LinuxDirent64*>(buf + at);
      at += e->d_reclen;
      const char* name = e->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      if (::unlinkat(dir_fd, name, 0) == 0) {
        removed_any = true;
        continue;
      }
      int sub = ::openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) continue;
      empty_folder_at(sub, depth + 1);
      ::close(sub);
      if (::unlinkat(dir_fd, name, AT_REMOVEDIR) == 0) removed_any = true;
    }
    // Entries removed while reading: read the folder from its start again.
    if (removed_any) ::lseek(dir_fd, 0, SEEK_SET);
  }
}

}  // namespace

bool remove_tree_signal_safe(const char* path) {
  int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  empty_folder_at(fd, 0);
  ::close(fd);
  return ::rmdir(path) == 0 || errno == ENOENT;
}

}  // namespace office::libreoffice
