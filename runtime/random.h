#pragma once
// The classic generator: a 24-bit linear congruential sequence giving
// single-precision values in [0, 1).  Same seed, same sequence.
#include <cstdint>

namespace runtime {

class RandomGenerator {
 public:
  float next();                      // Rnd
  void randomize(double seed);       // Randomize seed
  std::uint32_t state() const { return state_; }
  void set_state(std::uint32_t s) { state_ = s & 0xFFFFFFu; }

 private:
  std::uint32_t state_ = 0x50000;
};

}  // namespace runtime
