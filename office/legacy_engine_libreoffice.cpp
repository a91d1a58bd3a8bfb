#include "office/legacy_engine.h"
#include "office/libreoffice/calc_application.h"

namespace office::detail {

std::unique_ptr<LegacyEngine> create_legacy_engine() {
  return std::make_unique<libreoffice::CalcApplication>();
}

}  // namespace office::detail
