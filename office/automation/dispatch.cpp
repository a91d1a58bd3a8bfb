#include "office/automation/dispatch.h"

#include <oleauto.h>

#include "platform/win32/wide.h"

namespace office::automation {
namespace {

// RPC status codes as HRESULTs (FACILITY_WIN32).
constexpr HRESULT kServerUnavailable = static_cast<HRESULT>(0x800706BA);  // RPC_S_SERVER_UNAVAILABLE
constexpr HRESULT kCallFailed = static_cast<HRESULT>(0x800706BE);         // RPC_S_CALL_FAILED
constexpr HRESULT kCallFailedDne = static_cast<HRESULT>(0x800706BF);      // RPC_S_CALL_FAILED_DNE
constexpr int kBusyRetryMs = 50;

thread_local const std::atomic<bool>* abandon_flag = nullptr;

bool abandoned() { return abandon_flag != nullptr && abandon_flag->load(); }

std::string member_text(const Object& parent, const wchar_t* member) {
  return parent.name() + "." + platform_win32::narrow(member);
}

[[noreturn]] void fault(HRESULT hr, const Object& parent, const wchar_t* member, WordProcessorErrorKind on_error,
                        SCODE scode = 0) {
  DispatchFault f;
  f.hr = hr;
  f.scode = scode;
  f.member = member_text(parent, member);
  f.kind = is_disconnection(hr) ? WordProcessorErrorKind::Gone : on_error;
  throw f;
}

// One Invoke of `member`, asked again while the server says it is busy (it
// shows a modal window of its own for a moment) until the caller gives up.
void invoke(const Object& parent, const wchar_t* member, WORD flags, const Arguments& args,
            WordProcessorErrorKind on_error, VARIANT* result) {
  if (!parent) fault(E_POINTER, parent, member, on_error);
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR name = const_cast<LPOLESTR>(member);
  HRESULT hr = S_OK;
  for (;;) {
    hr = parent.get()->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
    if (!is_busy(hr) || abandoned()) break;
    Sleep(kBusyRetryMs);
  }
  if (FAILED(hr)) fault(hr, parent, member, on_error);

  std::vector<VARIANT> values = args.reversed();
  DISPPARAMS params{};
  params.cArgs = static_cast<UINT>(values.size());
  params.rgvarg = values.empty() ? nullptr : values.data();
  DISPID named = DISPID_PROPERTYPUT;
  if (flags & DISPATCH_PROPERTYPUT) {
    params.cNamedArgs = 1;
    params.rgdispidNamedArgs = &named;
  }
  SCODE scode = 0;
  for (;;) {
    EXCEPINFO info{};
    UINT bad_argument = 0;
    hr = parent.get()->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, &info, &bad_argument);
    if (hr == DISP_E_EXCEPTION && info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
    scode = hr != DISP_E_EXCEPTION ? 0 : info.scode != 0 ? info.scode : info.wCode != 0 ? MAKE_SCODE(SEVERITY_ERROR, FACILITY_CONTROL, info.wCode) : 0;
    // The server's own words stay with the server: the suite's texts say
    // what failed.
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    if (!is_busy(hr) || abandoned()) break;
    Sleep(kBusyRetryMs);
  }
  if (FAILED(hr)) fault(hr, parent, member, on_error, scode);
}

}  // namespace

bool is_disconnection(HRESULT hr) {
  return hr == RPC_E_DISCONNECTED || hr == CO_E_OBJNOTCONNECTED || hr == kServerUnavailable || hr == kCallFailed ||
         hr == kCallFailedDne || hr == RPC_E_SERVER_DIED || hr == RPC_E_SERVER_DIED_DNE;
}

bool is_busy(HRESULT hr) { return hr == RPC_E_CALL_REJECTED || hr == RPC_E_SERVERCALL_RETRYLATER; }

void set_abandon_flag(const std::atomic<bool>* flag) { abandon_flag = flag; }

// ------------------------------------------------------------------ Object

Object& Object::operator=(Object&& o) noexcept {
  if (this != &o) {
    reset();
    p_ = o.p_;
    name_ = std::move(o.name_);
    o.p_ = nullptr;
  }
  return *this;
}

void Object::reset() {
  if (p_) p_->Release();
  p_ = nullptr;
}

// --------------------------------------------------------------- Arguments

Arguments::~Arguments() {
  for (VARIANT& v : values_) {
    if (!(v.vt & VT_BYREF)) VariantClear(&v);
  }
  for (BSTR s : referenced_) SysFreeString(s);
}

Arguments& Arguments::boolean(bool v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_BOOL;
  x.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
  values_.push_back(x);
  return *this;
}

Arguments& Arguments::i2(std::int16_t v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_I2;
  x.iVal = v;
  values_.push_back(x);
  return *this;
}

Arguments& Arguments::i4(std::int32_t v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_I4;
  x.lVal = v;
  values_.push_back(x);
  return *this;
}

Arguments& Arguments::text(const std::wstring& v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_BSTR;
  x.bstrVal = SysAllocStringLen(v.data(), static_cast<UINT>(v.size()));
  values_.push_back(x);
  return *this;
}

Arguments& Arguments::text_by_reference(const std::wstring& v) {
  referenced_.push_back(SysAllocStringLen(v.data(), static_cast<UINT>(v.size())));
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_BYREF | VT_BSTR;
  x.pbstrVal = &referenced_.back();
  values_.push_back(x);
  return *this;
}

Arguments& Arguments::missing() {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_ERROR;
  x.scode = DISP_E_PARAMNOTFOUND;
  values_.push_back(x);
  return *this;
}

// ------------------------------------------------------------------ calls

Object get_object(const Object& parent, const wchar_t* member, WordProcessorErrorKind on_error,
                  const Arguments& args) {
  Value result;
  const WORD flags = args.size() == 0 ? DISPATCH_PROPERTYGET : DISPATCH_METHOD | DISPATCH_PROPERTYGET;
  invoke(parent, member, flags, args, on_error, result.out());
  const VARIANT& v = result.get();
  IDispatch* object = nullptr;
  if (v.vt == VT_DISPATCH && v.pdispVal) {
    v.pdispVal->AddRef();
    object = v.pdispVal;
  } else if (v.vt == VT_UNKNOWN && v.punkVal) {
    v.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object));
  }
  if (!object) fault(DISP_E_TYPEMISMATCH, parent, member, on_error);
  return Object(object, platform_win32::narrow(member));
}

std::int32_t get_i4(const Object& parent, const wchar_t* member, WordProcessorErrorKind on_error) {
  Value result;
  invoke(parent, member, DISPATCH_PROPERTYGET, Arguments(), on_error, result.out());
  Value whole;
  if (FAILED(VariantChangeType(whole.out(), const_cast<VARIANT*>(&result.get()), 0, VT_I4))) fault(DISP_E_TYPEMISMATCH, parent, member, on_error);
  return static_cast<std::int32_t>(whole.get().lVal);
}

void put(const Object& parent, const wchar_t* member, const Arguments& value, WordProcessorErrorKind on_error) {
  invoke(parent, member, DISPATCH_PROPERTYPUT, value, on_error, nullptr);
}

void call(const Object& parent, const wchar_t* member, const Arguments& args, WordProcessorErrorKind on_error,
          Value* result) {
  Value ignored;
  invoke(parent, member, DISPATCH_METHOD, args, on_error, result ? result->out() : ignored.out());
}

int count_by_enumerating(const Object& collection, WordProcessorErrorKind on_error, int limit) {
  static const wchar_t kNewEnum[] = L"_NewEnum";
  if (!collection) fault(E_POINTER, collection, kNewEnum, on_error);
  Value result;
  DISPPARAMS none{};
  HRESULT hr = S_OK;
  for (;;) {
    hr = collection.get()->Invoke(DISPID_NEWENUM, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                                  &none, result.out(), nullptr, nullptr);
    if (!is_busy(hr) || abandoned()) break;
    Sleep(kBusyRetryMs);
  }
  if (FAILED(hr)) fault(hr, collection, kNewEnum, on_error);
  const VARIANT& v = result.get();
  IUnknown* unknown = v.vt == VT_UNKNOWN ? v.punkVal : v.vt == VT_DISPATCH ? v.pdispVal : nullptr;
  IEnumVARIANT* members = nullptr;
  if (!unknown || FAILED(unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&members))) || !members)
    fault(DISP_E_TYPEMISMATCH, collection, kNewEnum, on_error);
  int n = 0;
  for (;;) {
    VARIANT item;
    VariantInit(&item);
    ULONG fetched = 0;
    hr = members->Next(1, &item, &fetched);
    VariantClear(&item);
    if (hr != S_OK || fetched != 1) break;
    // An enumerator that never ends is a fault, not a number.
    if (++n > limit) {
      members->Release();
      fault(DISP_E_OVERFLOW, collection, kNewEnum, on_error);
    }
  }
  members->Release();
  if (FAILED(hr)) fault(hr, collection, kNewEnum, on_error);
  return n;
}

}  // namespace office::automation
