// A fuzz target's seeds and a fixed set of variants of each (every
// sixteenth of a truncation, single flipped bytes), replayed without
// libFuzzer: how a build without it (the Windows one) runs the targets.
// Any failure the target does not turn into the engine's own error ends
// the run.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/os/process.h"

extern "C" int LLVMFuzzerInitialize(int*, char***);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

void feed(const std::string& bytes) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(FuzzSeeds, EachSeedAndItsVariantsRunThrough) {
  const fs::path dir = fs::temp_directory_path() / ("chalkwise-seeds-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  platform::os::set_environment("FUZZ_SEED_DIR", dir.string());
  LLVMFuzzerInitialize(nullptr, nullptr);
  platform::os::set_environment("FUZZ_SEED_DIR", std::nullopt);
  std::mt19937 gen(20270102);
  int seeds = 0, runs = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    const std::string seed = s.str();
    ++seeds;
    SCOPED_TRACE(entry.path().filename().string());
    feed(seed);
    for (std::size_t i = 0; i < 16; ++i) feed(seed.substr(0, seed.size() * i / 16));
    for (int i = 0; i < 200 && !seed.empty(); ++i) {
      std::string variant = seed;
      variant[gen() % variant.size()] ^= static_cast<char>(1u << (gen() % 8));
      feed(variant);
    }
    runs += 217;
  }
  fs::remove_all(dir);
  EXPECT_GT(seeds, 0);
  std::printf("%d seeds, %d runs\n", seeds, runs);
}

}  // namespace
