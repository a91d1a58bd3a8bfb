#pragma once
// Seed inputs for the fuzz targets: when FUZZ_SEED_DIR is set, each target
// writes a few valid inputs there before libFuzzer reads its corpus.
namespace fuzz {
void write_seeds_if_asked();
}
