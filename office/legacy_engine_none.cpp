#include "office/legacy_engine.h"

namespace office::detail {

std::unique_ptr<Application> create_legacy_engine() { return nullptr; }

}  // namespace office::detail
