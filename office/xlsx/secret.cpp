#include "office/xlsx/secret.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>
#include <utility>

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
  if (data_) OPENSSL_cleanse(data_.get(), size_);
  data_.reset();
  size_ = 0;
}

bool equal_in_constant_time(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

void wipe(std::string& s) {
  s.resize(s.capacity());  // what an earlier, longer content left behind too
  OPENSSL_cleanse(s.data(), s.size());
  s.clear();
}

}  // namespace office::xlsx
