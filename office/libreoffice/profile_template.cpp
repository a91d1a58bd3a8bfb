#include "office/libreoffice/profile_template.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace office::libreoffice {
namespace {

namespace fs = std::filesystem;

// Written into a template once it is complete: the office installation it
// was made by.  A template without it is half made.
const char* kStampName = ".chalkwise-template";
const char* kSettingsPath = "/user/registrymodifications.xcu";
// The office's settings of a profile are a few KB; anything far larger is
// not one of ours.
constexpr std::uintmax_t kMaxSettingsBytes = 4u << 20;
// Staging and set-aside folders older than this are left over from a
// program that died while placing a template.
constexpr auto kLeftoverAge = std::chrono::minutes(10);

// The office installation: its binary's size and time.  An updated office
// must not start from a profile another version set up (it would set the
// profile up again, and exit to restart, at every start).
std::string office_identity() {
  struct stat st {};
  if (::stat(CHALKWISE_LO_PROGRAM_DIR "/soffice.bin", &st) != 0) return {};
  return "office " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec) + "\n";
}

std::string read_small_file(const std::string& path, std::uintmax_t limit) {
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  if (ec || size > limit) return {};
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A folder that only this user can change: a real folder (not a link), its
// own, writable by nobody else.  Anything else could hand the office a
// profile of someone else's making.
bool private_folder(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The items of a settings file, one per <item> element, as written.
std::vector<std::string> items_of(const std::string& settings) {
  std::vector<std::string> items;
  for (std::size_t at = settings.find("<item "); at != std::string::npos; at = settings.find("<item ", at)) {
    std::size_t end = settings.find("</item>", at);
    if (end == std::string::npos) break;
    end += 7;
    items.push_back(settings.substr(at, end - at));
    at = end;
  }
  return items;
}

void remove_leftovers(const fs::path& dir) {
  std::error_code ec;
  const std::string prefix = dir.filename().string();
  const auto now = fs::file_time_type::clock::now();
  for (const auto& entry : fs::directory_iterator(dir.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix + ".new-", 0) != 0 && name.rfind(prefix + ".old-", 0) != 0) continue;
    std::error_code time_ec;
    auto when = fs::last_write_time(entry.path(), time_ec);
    if (!time_ec && now - when > kLeftoverAge) fs::remove_all(entry.path(), time_ec);
  }
}

// The office's own version ("7.4"), from its installation's settings, or
// empty when it cannot be found there.
std::string office_version() {
  const std::string xcd = read_small_file(CHALKWISE_LO_PROGRAM_DIR "/../share/registry/main.xcd", 64u << 20);
  const std::string key = "<prop oor:name=\"ooSetupVersion\">";
  std::size_t at = xcd.find(key);
  if (at == std::string::npos) return {};
  at = xcd.find_first_not_of(" \t\r\n", at + key.size());
  if (at == std::string::npos || xcd.compare(at, 7, "<value>") != 0) return {};
  at += 7;
  const std::size_t end = xcd.find("</value>", at);
  if (end == std::string::npos || end - at > 16) return {};
  const std::string version = xcd.substr(at, end - at);
  const std::size_t dot = version.find('.');
  if (dot == 0 || dot == std::string::npos || dot + 1 == version.size() ||
      version.find_first_not_of("0123456789.") != std::string::npos)
    return {};
  return version;
}

}  // namespace

const char* const kNoLockFileItems =
    R"(<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="UseLocking" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="UseDocumentOOoLockFile" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="UseDocumentSystemFileLocking" oor:op="fuse"><value>false</value></prop></item>
)";

std::string office_profile_settings(const std::string& items) {
  static const std::string version = office_version();
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
  out += items;
  if (!version.empty()) {
    out += "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\"><value>" +
           version + "</value></prop></item>\n";
  }
  out += "</oor:items>\n";
  return out;
}

std::string default_cache_dir() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && *xdg == '/') return std::string(xdg) + "/chalkwise";
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return std::string(home) + "/.cache/chalkwise";
  return {};
}

bool profile_holds_settings(const std::string& profile, const std::string& settings) {
  const std::string have = read_small_file(profile + kSettingsPath, kMaxSettingsBytes);
  // The office writes the whole file anew: one cut short is damaged.
  const std::string end_tag = "</oor:items>";
  const std::size_t last = have.find_last_not_of(" \t\r\n");
  if (last == std::string::npos || last + 1 < end_tag.size() ||
      have.compare(last + 1 - end_tag.size(), end_tag.size(), end_tag) != 0)
    return false;
  for (const std::string& item : items_of(settings)) {
    if (have.find(item) == std::string::npos) return false;
  }
  return true;
}

void write_profile_settings(const std::string& profile, const std::string& settings) {
  std::error_code ec;
  fs::create_directories(profile + "/user", ec);
  std::ofstream out(profile + kSettingsPath, std::ios::binary | std::ios::trunc);
  out << settings;
}

ProfileTemplate::ProfileTemplate(std::string cache_dir, const std::string& name, std::string settings)
    : cache_dir_(cache_dir.empty() ? default_cache_dir() : std::move(cache_dir)), settings_(std::move(settings)) {
  if (!cache_dir_.empty()) dir_ = cache_dir_ + "/" + name;
}

bool ProfileTemplate::sound() const {
  if (dir_.empty() || !private_folder(cache_dir_) || !private_folder(dir_)) return false;
  const std::string identity = office_identity();
  if (identity.empty() || read_small_file(dir_ + "/" + kStampName, 4096) != identity) return false;
  return profile_holds_settings(dir_, settings_);
}

bool ProfileTemplate::adopt(const std::string& profile) const {
  if (dir_.empty() || sound()) return false;
  const std::string identity = office_identity();
  if (identity.empty()) return false;
  std::error_code ec;
  const fs::path target(dir_);
  if (!fs::exists(cache_dir_, ec)) {
    fs::create_directories(fs::path(cache_dir_).parent_path(), ec);
    ::mkdir(cache_dir_.c_str(), 0700);
  }
  if (!private_folder(cache_dir_)) return false;
  remove_leftovers(target);

  std::string staging = dir_ + ".new-XXXXXX";
  if (!::mkdtemp(staging.data())) return false;
  struct Remover {
    std::string path;
    ~Remover() {
      std::error_code e;
      if (!path.empty()) fs::remove_all(path, e);
    }
  } staged{staging}, aside{};
  try {
    fs::copy(profile, staging,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::overwrite_existing);
  } catch (const fs::filesystem_error&) {
    return false;
  }
  // Nothing of the instance's own work belongs in the template.
  fs::remove_all(staging + "/scratch", ec);
  {
    std::ofstream stamp(staging + "/" + kStampName, std::ios::binary | std::ios::trunc);
    stamp << identity;
    if (!stamp.flush()) return false;
  }
  // An office that dropped our settings has made no template of ours.
  if (!profile_holds_settings(staging, settings_)) return false;

  // Another program's template may have come meanwhile: it stays.
  if (sound()) return false;
  struct stat st {};
  if (::lstat(dir_.c_str(), &st) == 0) {
    // The unsound one is set aside (whatever it is: a folder, a file, a
    // link), so the new one can take its name in one rename.
    aside.path = dir_ + ".old-XXXXXX";
    if (!::mkdtemp(aside.path.data())) {
      aside.path.clear();
      return false;
    }
    // A folder can replace the empty one made for it; anything else needs
    // the name free.
    if (!S_ISDIR(st.st_mode)) ::rmdir(aside.path.c_str());
    if (::rename(dir_.c_str(), aside.path.c_str()) != 0) return false;
  }
  if (::rename(staging.c_str(), dir_.c_str()) != 0) return false;  // another one was faster
  staged.path.clear();
  return true;
}

}  // namespace office::libreoffice
