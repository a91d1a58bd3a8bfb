#pragma once
// RC4, the stream cipher of the legacy binary workbooks' open password,
// written out here: it is a few lines, and the crypto libraries the engine
// builds on either keep it apart as a legacy algorithm or do not have it
// on every platform.  The state is wiped when the cipher goes.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace office::xls {

class Rc4 {
 public:
  // key: 1 to 256 bytes.
  explicit Rc4(std::string_view key);
  ~Rc4();
  Rc4(const Rc4&) = delete;
  Rc4& operator=(const Rc4&) = delete;

  // XORs the next n bytes of the key stream into data.
  void apply(char* data, std::size_t n);

 private:
  unsigned char s_[256];
  std::uint8_t i_ = 0, j_ = 0;
};

}  // namespace office::xls
