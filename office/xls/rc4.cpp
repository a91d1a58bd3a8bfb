#include "office/xls/rc4.h"

#include <stdexcept>
#include <utility>


namespace office::xls {

Rc4::Rc4(std::string_view key) {
  if (key.empty() || key.size() > 256) throw std::logic_error("RC4 key size");
  for (int k = 0; k < 256; ++k) s_[k] = static_cast<unsigned char>(k);
  std::uint8_t j = 0;
  for (int k = 0; k < 256; ++k) {
    j = static_cast<std::uint8_t>(j + s_[k] + static_cast<unsigned char>(key[static_cast<std::size_t>(k) % key.size()]));
    std::swap(s_[k], s_[j]);
  }
}

Rc4::~Rc4() {
  volatile unsigned char* p = s_;
  for (std::size_t k = 0; k < sizeof s_; ++k) p[k] = 0;
  i_ = j_ = 0;
}

void Rc4::apply(char* data, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) {
    i_ = static_cast<std::uint8_t>(i_ + 1);
    j_ = static_cast<std::uint8_t>(j_ + s_[i_]);
    std::swap(s_[i_], s_[j_]);
    data[k] = static_cast<char>(static_cast<unsigned char>(data[k]) ^ s_[static_cast<std::uint8_t>(s_[i_] + s_[j_])]);
  }
}

}  // namespace office::xls
