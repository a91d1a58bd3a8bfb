#pragma once
// Owning holders for the handles of C libraries, so that every exit path
// releases them and no code spells the clean-up out.
#include <memory>

namespace office {

// std::unique_ptr with the library's own release function:
//   using Archive = CHandle<zip_t, zip_discard>;
template <auto Release>
struct CRelease {
  template <typename T>
  void operator()(T* p) const noexcept {
    if (p) Release(p);
  }
};
template <typename T, auto Release>
using CHandle = std::unique_ptr<T, CRelease<Release>>;

}  // namespace office
