#pragma once
// Key material (derived keys, password hashes, the password as the hashes
// take it): bytes that are wiped whenever this type lets go of them, when it
// ends, is moved from, assigned over or cut.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace office::xlsx {

class SecretBytes {
 public:
  SecretBytes() = default;
  explicit SecretBytes(std::string_view bytes);
  explicit SecretBytes(std::size_t size);  // zeros
  // Takes s over and wipes it.
  static SecretBytes adopt(std::string& s);
  ~SecretBytes();
  SecretBytes(SecretBytes&& other) noexcept;
  SecretBytes& operator=(SecretBytes&& other) noexcept;
  SecretBytes(const SecretBytes& other) : SecretBytes(other.view()) {}
  SecretBytes& operator=(const SecretBytes& other);

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  unsigned char* data() { return data_.get(); }
  const unsigned char* data() const { return data_.get(); }
  std::string_view view() const { return {reinterpret_cast<const char*>(data_.get()), size_}; }

  // Cut to size or filled up with pad.
  void fit(std::size_t size, unsigned char pad);

 private:
  void wipe();
  std::unique_ptr<unsigned char[]> data_;
  std::size_t size_ = 0;
};

// Whether a and b are equal, in a time that does not depend on where they
// differ.
bool equal_in_constant_time(std::string_view a, std::string_view b);

// Wipes a string that held a secret before it goes.
void wipe(std::string& s);

}  // namespace office::xlsx
