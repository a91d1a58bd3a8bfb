#pragma once
// Owning holders for the handles of C libraries and of the system, so that
// every exit path releases them and no code spells the clean-up out.
#include <unistd.h>

#include <memory>
#include <utility>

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

// A file descriptor, closed when the holder ends.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  // Closes now; the result of close(2) (0 when there was nothing to close).
  int reset(int fd = -1) {
    int rc = fd_ >= 0 ? ::close(fd_) : 0;
    fd_ = fd;
    return rc;
  }

 private:
  int fd_ = -1;
};

}  // namespace office
