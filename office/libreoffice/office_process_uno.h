#pragma once
// The UNO side of OfficeProcess, for the engine's own sources only, and
// only inside OfficeProcess::call().
#include <unordered_map>

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/uno/Any.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>

#include "office/libreoffice/office_process.h"

namespace office::libreoffice {

struct OfficeProcess::Remote {
  css::uno::Reference<css::uno::XComponentContext> context;
  css::uno::Reference<css::frame::XDesktop2> desktop;

  // Keeps object for later calls; an empty handle for a null reference.
  template <class T>
  OfficeObject keep(const css::uno::Reference<T>& object) {
    if (!object.is()) return {};
    OfficeObject handle{next_id++};
    objects.emplace(handle.id, css::uno::Any(object));
    return handle;
  }
  // The kept object as interface T: null when the handle is empty or was
  // dropped, or the object lacks T (asking the office for it when T is not
  // the interface it was kept as).
  template <class T>
  css::uno::Reference<T> get(OfficeObject handle) const {
    css::uno::Reference<T> out;
    if (auto it = objects.find(handle.id); it != objects.end()) it->second >>= out;
    return out;
  }
  // get(), with a Refused failure of the call when it is null.
  template <class T>
  css::uno::Reference<T> need(OfficeObject handle) const {
    css::uno::Reference<T> out = get<T>(handle);
    if (!out.is()) throw css::uno::RuntimeException("no such object");
    return out;
  }
  // Lets the object go (the handle is emptied).
  void drop(OfficeObject& handle) {
    objects.erase(handle.id);
    handle = {};
  }

  std::unordered_map<std::uint64_t, css::uno::Any> objects;
  std::uint64_t next_id = 1;
};

}  // namespace office::libreoffice
