// The Windows installer under Wine, as a user without administrator rights
// runs it: installed (silently), the programs and their files in the
// user's programs folder, the shortcuts with the programs' icons, the
// entry to remove it; the installed toolbar starts; the uninstaller
// leaves nothing behind.
#include <gtest/gtest.h>

#include <windows.h>
// windows.h first: these need its types.
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <filesystem>
#include <string>

#include "platform/win32/wide.h"
#include "win32_testkit.h"

namespace {

using namespace win32_testkit;
namespace fs = std::filesystem;
using platform_win32::narrow;
using platform_win32::widen;

constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Chalkwise";

fs::path known_folder(const KNOWNFOLDERID& id) {
  PWSTR path = nullptr;
  fs::path out;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) out = path;
  CoTaskMemFree(path);
  return out;
}

// Where a shortcut points and whose icon it shows.
struct Shortcut {
  std::wstring target, icon;
};
std::optional<Shortcut> read_shortcut(const fs::path& lnk) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link)))) return std::nullopt;
  std::optional<Shortcut> out;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_PPV_ARGS(&file))) && SUCCEEDED(file->Load(lnk.c_str(), STGM_READ))) {
    wchar_t target[MAX_PATH] = {}, icon[MAX_PATH] = {};
    int index = 0;
    link->GetPath(target, MAX_PATH, nullptr, 0);
    link->GetIconLocation(icon, MAX_PATH, &index);
    out = Shortcut{target, icon};
  }
  if (file) file->Release();
  link->Release();
  return out;
}

bool uninstall_entry(std::wstring* uninstall_string = nullptr) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  wchar_t value[1024] = {};
  DWORD size = sizeof value;
  const bool ok = RegQueryValueExW(key, L"UninstallString", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) ==
                  ERROR_SUCCESS;
  RegCloseKey(key);
  if (ok && uninstall_string) *uninstall_string = value;
  return ok;
}

TEST(Installer, InstallsForTheUserStartsAndUninstallsLeavingNothing) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const char* build = std::getenv("SUITE_BUILD_DIR");
  ASSERT_NE(build, nullptr);
  const std::string setup = std::string(build) + "\\package\\Chalkwise-" CHALKWISE_VERSION "-setup.exe";
  const fs::path dir = known_folder(FOLDERID_LocalAppData) / "Programs" / "Chalkwise";
  const fs::path menu = known_folder(FOLDERID_Programs) / "Chalkwise";
  const fs::path desktop_link = known_folder(FOLDERID_Desktop) / "Tutorbar.lnk";
  ASSERT_FALSE(fs::exists(dir)) << "installed before the test";

  Program installer(setup, {"/S"});
  const auto installed = installer.wait(60000);
  ASSERT_TRUE(installed.has_value()) << "the installer did not end";
  EXPECT_EQ(*installed, 0);
  for (const char* name : {"Tutorbar.exe", "Pagewell.exe", "Lumenpane.exe", "rostertool.exe", "DEMO.XLS",
                           "uninstall.exe", "hand.png", "ringbegin.wav"}) {
    EXPECT_TRUE(fs::exists(dir / name)) << name;
  }
  EXPECT_TRUE(fs::exists(dir / u8"帮助文件.html"));
  for (const char* program : {"Tutorbar", "Pagewell", "Lumenpane"}) {
    const auto link = read_shortcut(menu / (std::string(program) + ".lnk"));
    ASSERT_TRUE(link.has_value()) << program << " in the Start menu";
    EXPECT_EQ(fs::path(link->target), dir / (std::string(program) + ".exe")) << program;
    EXPECT_EQ(fs::path(link->icon), dir / (std::string(program) + ".exe")) << program << "'s icon";
  }
  const auto on_desktop = read_shortcut(desktop_link);
  ASSERT_TRUE(on_desktop.has_value()) << "the toolbar on the desktop";
  EXPECT_EQ(fs::path(on_desktop->target), dir / "Tutorbar.exe");
  std::wstring uninstall;
  ASSERT_TRUE(uninstall_entry(&uninstall)) << "the entry to remove it";
  EXPECT_NE(uninstall.find(L"uninstall.exe"), std::wstring::npos);

  {
    mouse_move(683, 600);
    Program toolbar(narrow((dir / "Tutorbar.exe").wstring()));
    EXPECT_TRUE(wait_until([&] {
      const auto g = geometry(find_window("Chalkwise", toolbar.pid()));
      return g && g->y == 2 - 104;
    }, 20000)) << "the installed toolbar slid in and docked";
  }

  // The uninstaller copies itself away and runs from there: its own end is
  // not the end of the work, the folder's going is.
  Program uninstaller(narrow((dir / "uninstall.exe").wstring()), {"/S"});
  EXPECT_TRUE(wait_until([&] { return !fs::exists(dir) && !fs::exists(menu) && !fs::exists(desktop_link) &&
                                      !uninstall_entry(); }, 60000))
      << "left behind: " << (fs::exists(dir) ? "the folder " : "") << (fs::exists(menu) ? "the menu " : "")
      << (fs::exists(desktop_link) ? "the desktop shortcut " : "") << (uninstall_entry() ? "the entry" : "");
  CoUninitialize();
}

}  // namespace
