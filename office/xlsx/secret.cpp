#include "office/xlsx/secret.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/os/crypto.h"

namespace office::xlsx {

SecretBytes::SecretBytes(std::string_view bytes) : SecretBytes(bytes.size()) {
  if (size_) std::memcpy(data_.get(), bytes.data(), size_);
}

SecretBytes::SecretBytes(std::size_t size) : data_(size ? new unsigned char[size]() : nullptr), size_(size) {}

SecretBytes SecretBytes::adopt(std::string& s) {
  SecretBytes out(s);
  xlsx::wipe(s);
  return out;
}

SecretBytes::~SecretBytes() { wipe(); }

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0)) {}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
  if (this != &other) {
    wipe();
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

SecretBytes& SecretBytes::operator=(const SecretBytes& other) {
  if (this != &other) *this = SecretBytes(other.view());
  return *this;
}

void SecretBytes::fit(std::size_t size, unsigned char pad) {
  SecretBytes out(size);
  std::size_t keep = std::min(size, size_);
  if (keep) std::memcpy(out.data(), data(), keep);
  if (size > keep) std::memset(out.data() + keep, pad, size - keep);
  *this = std::move(out);
}

void SecretBytes::wipe() {
  if (data_) platform::os::crypto::wipe(data_.get(), size_);
  data_.reset();
  size_ = 0;
}

bool equal_in_constant_time(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Every byte is looked at, whatever the earlier ones were.
  volatile unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff = diff | static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

void wipe(std::string& s) {
  s.resize(s.capacity());  // what an earlier, longer content left behind too
  platform::os::crypto::wipe(s.data(), s.size());
  s.clear();
}

}  // namespace office::xlsx
