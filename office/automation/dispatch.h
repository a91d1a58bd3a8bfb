#pragma once
// Late-bound calls on an automation object (IDispatch), as the word
// processor's object model is reached: a member by its name, arguments as
// VARIANTs in their natural order, omitted optional arguments as the
// "parameter not found" error value.  Used on the automation thread only
// (automation_server.h); every failure is a DispatchFault.
#include <windows.h>
#include <oaidl.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "office/word_processor.h"

namespace office::automation {

// A call that did not do its work.  `kind` is what it means for the
// caller: Gone when the server process has gone or cut the connection,
// otherwise what the call site says an answered error means there
// (Refused, NoDocument, CannotOpen).
struct DispatchFault {
  WordProcessorErrorKind kind = WordProcessorErrorKind::Refused;
  HRESULT hr = S_OK;
  // The object's own error number with DISP_E_EXCEPTION (0x800A1520 for
  // the word processor's error 5408), else 0.
  SCODE scode = 0;
  std::string member;  // e.g. "Documents.Open"
};

// Whether the server has gone: the process ended, or the connection to it
// is cut (a crash, a kill).  Nothing answers there any more.
bool is_disconnection(HRESULT hr);
// The server is busy (a modal loop of its own): the call may be made again.
bool is_busy(HRESULT hr);

// One reference to an automation object.
class Object {
 public:
  Object() = default;
  explicit Object(IDispatch* adopted, std::string name) : p_(adopted), name_(std::move(name)) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  Object(Object&& o) noexcept : p_(o.p_), name_(std::move(o.name_)) { o.p_ = nullptr; }
  Object& operator=(Object&& o) noexcept;
  ~Object() { reset(); }

  void reset();
  IDispatch* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // The object's name in the word processor's model ("Application",
  // "Documents"), for the faults' texts.
  const std::string& name() const { return name_; }

 private:
  IDispatch* p_ = nullptr;
  std::string name_;
};

// The arguments of one call, in their natural order (first argument first).
class Arguments {
 public:
  Arguments() = default;
  Arguments(const Arguments&) = delete;
  Arguments& operator=(const Arguments&) = delete;
  ~Arguments();

  Arguments& boolean(bool v);
  Arguments& i2(std::int16_t v);
  Arguments& i4(std::int32_t v);
  Arguments& text(const std::wstring& v);
  // A string passed by reference (VT_BYREF | VT_BSTR), as a variable is.
  Arguments& text_by_reference(const std::wstring& v);
  // An omitted optional argument before one that is given.
  Arguments& missing();

  std::size_t size() const { return values_.size(); }
  // The values in the order IDispatch::Invoke takes them: last first.
  std::vector<VARIANT> reversed() const { return {values_.rbegin(), values_.rend()}; }

 private:
  std::vector<VARIANT> values_;
  std::list<BSTR> referenced_;  // the strings behind by-reference arguments
};

// A VARIANT that clears itself.
class Value {
 public:
  Value() { VariantInit(&v_); }
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  ~Value() { VariantClear(&v_); }
  VARIANT* out() {
    VariantClear(&v_);
    return &v_;
  }
  const VARIANT& get() const { return v_; }

 private:
  VARIANT v_;
};

// Property get, returning an object: `parent.member(args)`.  A result that
// is not an object is a fault of `on_error`.
Object get_object(const Object& parent, const wchar_t* member, WordProcessorErrorKind on_error,
                  const Arguments& args = Arguments());
// Property get of a whole number (Long in the model).
std::int32_t get_i4(const Object& parent, const wchar_t* member, WordProcessorErrorKind on_error);
// Property put: `parent.member = value` (one argument).
void put(const Object& parent, const wchar_t* member, const Arguments& value, WordProcessorErrorKind on_error);
// Method call; the result, if any, goes into `result`.
void call(const Object& parent, const wchar_t* member, const Arguments& args, WordProcessorErrorKind on_error,
          Value* result = nullptr);
// Counts the members of a collection by enumerating it (_NewEnum), at
// most `limit`.
int count_by_enumerating(const Object& collection, WordProcessorErrorKind on_error, int limit);

// Whether the automation thread gave up on the current job (its caller's
// deadline passed): a busy server is then not asked again.  Set by the
// automation thread around each job.
void set_abandon_flag(const std::atomic<bool>* flag);

}  // namespace office::automation
