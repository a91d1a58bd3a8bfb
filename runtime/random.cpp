#include "runtime/random.h"

#include <cstring>

namespace runtime {

float RandomGenerator::next() {
  state_ = (state_ * 1140671485u + 12820163u) & 0xFFFFFFu;
  return static_cast<float>(state_) / 16777216.0f;
}

void RandomGenerator::randomize(double seed) {
  // Fold the seed's bits into the state, so the same seed always gives the
  // same sequence whatever came before.
  float f = static_cast<float>(seed);
  std::uint32_t bits = 0;
  std::memcpy(&bits, &f, sizeof bits);
  const std::uint32_t folded = ((bits & 0xFFFFu) ^ (bits >> 16)) << 8;
  state_ = (folded ^ (bits >> 24) ^ 0x50000u) & 0xFFFFFFu;
}

}  // namespace runtime
