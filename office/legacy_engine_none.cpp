#include "office/legacy_engine.h"

namespace office::detail {

std::unique_ptr<LegacyEngine> create_legacy_engine() { return nullptr; }

}  // namespace office::detail
