// An automation server of our own that stands where the word processor
// would: a local server with the word processor's object model as far as
// the viewer uses it, and a main window of class "OpusApp".  It writes one
// line per call to a log (its name, its process id, the member, how it was
// invoked, each argument's VARIANT type and value), which the tests read
// back.  Told on its command line, it fails, hangs or crashes in a member,
// sends a message to its window's parent in one, or does not come up.
//
//   word_recorder --clsid {GUID} --name NAME --log FILE [--hang M] [--fail M]
//                 [--crash M] [--send-parent M] [--documents N]
//                 [--exit-at-start] [--hang-at-start]
//   word_recorder --decoy --log FILE     a word processor someone runs
//
// M is "Object.Member" (e.g. "Zoom.Percentage", "Application.Quit").
#include <windows.h>
#include <oleauto.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwctype>
#include <set>
#include <string>
#include <vector>

#include "office/automation/tests/recorder_protocol.h"

namespace {

using namespace office::automation::testing;

std::string narrow(const std::wstring& w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring lower(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

struct Options {
  std::wstring log;
  std::string name = "recorder";
  CLSID clsid{};
  std::set<std::string> hang, fail, crash, send_parent;
  int documents = 0;
  bool exit_at_start = false;
  bool hang_at_start = false;
  bool decoy = false;
};

Options options;
HANDLE log_file = INVALID_HANDLE_VALUE;
HWND main_window = nullptr;
DWORD main_thread = 0;

void log_line(const std::string& text) {
  const std::string line = options.name + " " + std::to_string(GetCurrentProcessId()) + " " + text + "\n";
  DWORD written = 0;
  // One write per line, appended: several recorders share one log.
  WriteFile(log_file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

std::string value_text(const VARIANT& v) {
  char buf[64];
  switch (v.vt) {
    case VT_EMPTY: return "EMPTY";
    case VT_BOOL: return std::string("BOOL:") + (v.boolVal ? "true" : "false");
    case VT_I2: return "I2:" + std::to_string(v.iVal);
    case VT_I4: return "I4:" + std::to_string(v.lVal);
    case VT_R8:
      std::snprintf(buf, sizeof buf, "R8:%g", v.dblVal);
      return buf;
    case VT_BSTR: return "BSTR:\"" + narrow(v.bstrVal ? v.bstrVal : L"") + "\"";
    case VT_BYREF | VT_BSTR:
      return "BYREF:BSTR:\"" + narrow(v.pbstrVal && *v.pbstrVal ? *v.pbstrVal : L"") + "\"";
    case VT_ERROR:
      if (v.scode == DISP_E_PARAMNOTFOUND) return "MISSING";
      std::snprintf(buf, sizeof buf, "ERROR:0x%08lX", static_cast<unsigned long>(v.scode));
      return buf;
    case VT_DISPATCH: return "DISPATCH";
    default: return "VT:" + std::to_string(v.vt);
  }
}

// The text of an argument, by reference or not.
std::wstring text_of(const VARIANT& v) {
  if (v.vt == VT_BSTR) return v.bstrVal ? v.bstrVal : L"";
  if (v.vt == (VT_BYREF | VT_BSTR) && v.pbstrVal) return *v.pbstrVal ? *v.pbstrVal : L"";
  return {};
}

long whole_of(const VARIANT& v) {
  VARIANT x;
  VariantInit(&x);
  if (FAILED(VariantChangeType(&x, const_cast<VARIANT*>(&v), 0, VT_I4))) return 0;
  return x.lVal;
}

// ------------------------------------------------------------ the model

const char* const kMembers[] = {
    "Visible", "WindowState", "DisplayAlerts", "Application", "CommandBars", "Width", "Height", "Top", "Left",
    "Documents", "Quit", "ActiveWindow", "Selection", "ScreenRefresh", "Caption", "Item", "Open", "Count",
    "Close", "FullName", "DisplayVerticalRuler", "DisplayHorizontalScrollBar", "DisplayVerticalScrollBar",
    "DisplayRightRuler", "ActivePane", "View", "Zoom", "Percentage", "GoTo", "Activate"};
constexpr int kMemberCount = sizeof kMembers / sizeof kMembers[0];

std::vector<std::wstring> documents;  // full names
int zoom_percent = 100;

HRESULT exception(EXCEPINFO* info, SCODE scode, const wchar_t* text) {
  if (info) {
    ZeroMemory(info, sizeof *info);
    info->scode = scode;
    info->bstrSource = SysAllocString(L"word_recorder");
    info->bstrDescription = SysAllocString(text);
  }
  return DISP_E_EXCEPTION;
}

class Object;
Object* make(const char* cls, int document = -1);

template <class I>
class Unknown : public I {
 public:
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG r = InterlockedDecrement(&refs_);
    if (r == 0) {
      released();
      delete this;
    }
    return r;
  }
  virtual ~Unknown() = default;

 protected:
  virtual void released() {}
  LONG refs_ = 1;
};

class Members : public Unknown<IEnumVARIANT> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IEnumVARIANT) {
      *out = static_cast<IEnumVARIANT*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE Next(ULONG n, VARIANT* items, ULONG* fetched) override;
  HRESULT STDMETHODCALLTYPE Skip(ULONG n) override {
    at_ += n;
    return at_ <= documents.size() ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    at_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT**) override { return E_NOTIMPL; }

 private:
  std::size_t at_ = 0;
};

class Object : public Unknown<IDispatch> {
 public:
  Object(const char* cls, int document) : cls_(cls), document_(document) {}
  // The application object the factory made: when the client lets it go,
  // the server ends, as a word processor started for automation does.
  void make_root() { root_ = true; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT n, LCID, DISPID* ids) override {
    HRESULT hr = S_OK;
    for (UINT i = 0; i < n; ++i) {
      ids[i] = DISPID_UNKNOWN;
      const std::string name = narrow(names[i]);
      for (int m = 0; m < kMemberCount; ++m) {
        if (i == 0 && name == kMembers[m]) ids[i] = m + 1;
      }
      if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* info, UINT*) override;

 protected:
  void released() override {
    if (root_) {
      log_line("Application released");
      PostThreadMessageW(main_thread, WM_QUIT, 0, 0);
    }
  }

 private:
  HRESULT act(const std::string& member, WORD flags, const std::vector<VARIANT>& args, VARIANT* result,
              EXCEPINFO* info);

  const char* cls_;
  int document_;
  bool root_ = false;
};

Object* make(const char* cls, int document) { return new Object(cls, document); }

void return_object(VARIANT* result, const char* cls, int document = -1) {
  Object* o = make(cls, document);
  if (!result) {
    o->Release();
    return;
  }
  VariantInit(result);
  result->vt = VT_DISPATCH;
  result->pdispVal = o;
}

HRESULT STDMETHODCALLTYPE Members::Next(ULONG n, VARIANT* items, ULONG* fetched) {
  ULONG k = 0;
  while (k < n && at_ < documents.size()) {
    return_object(&items[k], "Document", static_cast<int>(at_));
    ++at_;
    ++k;
  }
  if (fetched) *fetched = k;
  return k == n ? S_OK : S_FALSE;
}

std::string flags_text(WORD flags) {
  if ((flags & DISPATCH_METHOD) && (flags & DISPATCH_PROPERTYGET)) return "call|get";
  if (flags & DISPATCH_METHOD) return "call";
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) return "put";
  return "get";
}

HRESULT STDMETHODCALLTYPE Object::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                         EXCEPINFO* info, UINT*) {
  std::string member;
  if (id == DISPID_NEWENUM) {
    member = "_NewEnum";
  } else if (id >= 1 && id <= kMemberCount) {
    member = kMembers[id - 1];
  } else {
    return DISP_E_MEMBERNOTFOUND;
  }
  // Arguments in their natural order.
  std::vector<VARIANT> args;
  for (UINT i = params ? params->cArgs : 0; i > 0; --i) args.push_back(params->rgvarg[i - 1]);
  const std::string full = std::string(cls_) + "." + member;
  std::string line = full + " " + flags_text(flags);
  for (const VARIANT& v : args) line += " " + value_text(v);
  log_line(line);

  if (options.hang.count(full)) {
    log_line(full + " hangs");
    Sleep(INFINITE);
  }
  if (options.crash.count(full)) {
    log_line(full + " crashes");
    TerminateProcess(GetCurrentProcess(), 3);
  }
  if (options.fail.count(full)) return exception(info, 0x800A1066, L"recorder refuses");
  if (options.send_parent.count(full)) {
    const LRESULT r = SendMessageW(GetAncestor(main_window, GA_PARENT), kParentPing, 0, 0);
    log_line(full + " sent to parent: " + std::to_string(static_cast<long long>(r)));
  }
  return act(member, flags, args, result, info);
}

HRESULT Object::act(const std::string& member, WORD flags, const std::vector<VARIANT>& args, VARIANT* result,
                    EXCEPINFO* info) {
  const std::string cls = cls_;
  const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  auto give_i4 = [&](long v) {
    if (!result) return;
    VariantInit(result);
    result->vt = VT_I4;
    result->lVal = v;
  };
  auto need = [&](std::size_t n) { return args.size() >= n; };
  if (cls == "Application") {
    if (member == "Visible" && put && need(1)) {
      ShowWindow(main_window, whole_of(args[0]) ? SW_SHOWNOACTIVATE : SW_HIDE);
      return S_OK;
    }
    if ((member == "WindowState" || member == "DisplayAlerts" || member == "Caption") && put) return S_OK;
    if (member == "Application") return return_object(result, "Application"), S_OK;
    if (member == "CommandBars") return return_object(result, "CommandBars"), S_OK;
    if (member == "Documents") return return_object(result, "Documents"), S_OK;
    if (member == "ActiveWindow" || member == "Selection") {
      if (documents.empty()) return exception(info, 0x800A1098, L"no document is open");
      return return_object(result, member == "ActiveWindow" ? "Window" : "Selection"), S_OK;
    }
    if (member == "Width" || member == "Height" || member == "Top" || member == "Left") {
      HWND parent = GetAncestor(main_window, GA_PARENT);
      RECT r{};
      GetWindowRect(main_window, &r);
      MapWindowPoints(HWND_DESKTOP, parent == GetDesktopWindow() ? HWND_DESKTOP : parent, reinterpret_cast<POINT*>(&r), 2);
      if (!put) {
        if (member == "Left") return give_i4(std::lround(r.left * 0.75)), S_OK;
        if (member == "Top") return give_i4(std::lround(r.top * 0.75)), S_OK;
        return give_i4(std::lround((member == "Width" ? r.right - r.left : r.bottom - r.top) * 0.75)), S_OK;
      }
      if (!need(1)) return DISP_E_BADPARAMCOUNT;
      const int px = static_cast<int>(std::lround(whole_of(args[0]) / 0.75));
      int x = r.left, y = r.top, w = r.right - r.left, h = r.bottom - r.top;
      if (member == "Left") x = px;
      if (member == "Top") y = px;
      if (member == "Width") w = px;
      if (member == "Height") h = px;
      SetWindowPos(main_window, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
      return S_OK;
    }
    if (member == "ScreenRefresh") return S_OK;
    if (member == "Quit") {
      PostThreadMessageW(main_thread, WM_QUIT, 0, 0);
      return S_OK;
    }
  } else if (cls == "CommandBars" && member == "Item" && need(1)) {
    if (text_of(args[0]) != L"Navigation") return exception(info, 0x800A1388, L"no such command bar");
    return return_object(result, "CommandBar"), S_OK;
  } else if (cls == "CommandBar" && member == "Visible" && put) {
    return S_OK;
  } else if (cls == "Documents") {
    if (member == "Open" && need(1)) {
      const std::wstring file = text_of(args[0]);
      const DWORD a = GetFileAttributesW(file.c_str());
      if (file.empty() || a == INVALID_FILE_ATTRIBUTES) return exception(info, 0x800A1436, L"file not found");
      // A document is a package (a zip file) here; one that says LOCKED
      // needs a password other than the one given, one that says BROKEN
      // cannot be read.
      char head[64] = {};
      DWORD got = 0;
      HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      if (h != INVALID_HANDLE_VALUE) {
        ReadFile(h, head, sizeof head - 1, &got, nullptr);
        CloseHandle(h);
      }
      const std::string content(head, got);
      if (content.rfind("PK", 0) != 0 || content.find("BROKEN") != std::string::npos)
        return exception(info, 0x800A1735, L"unreadable content");
      if (content.find("LOCKED") != std::string::npos) return exception(info, 0x800A1520, L"the password is incorrect");
      documents.push_back(file);
      return return_object(result, "Document", static_cast<int>(documents.size() - 1)), S_OK;
    }
    if (member == "Item" && need(1)) {
      const std::wstring name = lower(text_of(args[0]));
      for (std::size_t i = 0; i < documents.size(); ++i) {
        if (lower(documents[i]) == name) return return_object(result, "Document", static_cast<int>(i)), S_OK;
      }
      return exception(info, 0x800A1735, L"the requested member of the collection does not exist");
    }
    if (member == "Count") return give_i4(static_cast<long>(documents.size())), S_OK;
    if (member == "_NewEnum") {
      if (result) {
        VariantInit(result);
        result->vt = VT_UNKNOWN;
        result->punkVal = new Members();
      }
      return S_OK;
    }
  } else if (cls == "Document" && member == "Close") {
    if (document_ >= 0 && static_cast<std::size_t>(document_) < documents.size())
      documents.erase(documents.begin() + document_);
    return S_OK;
  } else if (cls == "Window") {
    if (member.rfind("Display", 0) == 0 && put) return S_OK;
    if (member == "Activate") return S_OK;
    if (member == "ActivePane") return return_object(result, "Pane"), S_OK;
  } else if (cls == "Pane" && member == "View") {
    return return_object(result, "View"), S_OK;
  } else if (cls == "View" && member == "Zoom") {
    return return_object(result, "Zoom"), S_OK;
  } else if (cls == "Zoom" && member == "Percentage") {
    if (!put) return give_i4(zoom_percent), S_OK;
    const long p = need(1) ? whole_of(args[0]) : 0;
    if (p < 10 || p > 500) return exception(info, 0x800A1066, L"value out of range");
    zoom_percent = static_cast<int>(p);
    return S_OK;
  } else if (cls == "Selection" && member == "GoTo") {
    return S_OK;
  }
  return DISP_E_MEMBERNOTFOUND;
}

class Factory : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    log_line("created");
    Object* app = make("Application");
    app->make_root();
    const HRESULT hr = app->QueryInterface(iid, out);
    app->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

bool parse(int argc, wchar_t** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::wstring a = argv[i];
    auto next = [&]() -> std::wstring { return i + 1 < argc ? argv[++i] : L""; };
    if (a == L"--log") options.log = next();
    else if (a == L"--name") options.name = narrow(next());
    else if (a == L"--clsid") {
      if (FAILED(CLSIDFromString(next().c_str(), &options.clsid))) return false;
    } else if (a == L"--hang") options.hang.insert(narrow(next()));
    else if (a == L"--fail") options.fail.insert(narrow(next()));
    else if (a == L"--crash") options.crash.insert(narrow(next()));
    else if (a == L"--send-parent") options.send_parent.insert(narrow(next()));
    else if (a == L"--documents") options.documents = _wtoi(next().c_str());
    else if (a == L"--exit-at-start") options.exit_at_start = true;
    else if (a == L"--hang-at-start") options.hang_at_start = true;
    else if (a == L"--decoy") options.decoy = true;
    // -Embedding and /Automation, added by the system when it starts a
    // server, mean nothing here.
  }
  return !options.log.empty();
}

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) { return DefWindowProcW(hwnd, msg, w, l); }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (!parse(argc, argv)) return 2;
  log_file = CreateFileW(options.log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log_file == INVALID_HANDLE_VALUE) return 3;
  main_thread = GetCurrentThreadId();
  log_line(options.decoy ? "decoy" : "start");
  if (options.exit_at_start) return 4;
  if (options.hang_at_start) Sleep(INFINITE);
  for (int i = 0; i < options.documents; ++i) documents.push_back(L"C:\\someone\\open" + std::to_wstring(i) + L".docx");

  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  WNDCLASSW wc{};
  wc.lpfnWndProc = window_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"OpusApp";
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  RegisterClassW(&wc);
  main_window = CreateWindowExW(0, L"OpusApp", L"Microsoft Word", WS_OVERLAPPEDWINDOW, 40, 40, 400, 300, nullptr,
                                nullptr, wc.hInstance, nullptr);
  if (options.decoy) ShowWindow(main_window, SW_SHOWNOACTIVATE);

  static Factory factory;
  DWORD cookie = 0;
  if (!options.decoy) {
    const HRESULT hr = CoRegisterClassObject(options.clsid, &factory, CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE, &cookie);
    if (FAILED(hr)) {
      log_line("cannot register");
      return 5;
    }
  }
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (cookie) CoRevokeClassObject(cookie);
  log_line("exits");
  // Ends at once, whatever references the client still holds: a word
  // processor that has quit is gone.
  ExitProcess(0);
}
