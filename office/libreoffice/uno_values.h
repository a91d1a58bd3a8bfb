#pragma once
// Values handed to and read from the office: UTF-8 text as UNO strings and
// back, and named arguments.  For the engine's own sources only.
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/uno/Any.hxx>
#include <rtl/ustring.hxx>

#include <string>

namespace office::libreoffice {

inline rtl::OUString u(const std::string& s) {
  return rtl::OUString(s.data(), static_cast<sal_Int32>(s.size()), RTL_TEXTENCODING_UTF8);
}

inline std::string s8(const rtl::OUString& s) { return s.toUtf8().getStr(); }

inline css::beans::PropertyValue prop(const char* name, const css::uno::Any& value) {
  css::beans::PropertyValue p;
  p.Name = rtl::OUString::createFromAscii(name);
  p.Value = value;
  return p;
}

}  // namespace office::libreoffice
