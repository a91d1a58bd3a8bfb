#pragma once
// The UNO side of OfficeProcess, for the engine's own sources only.
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include "office/libreoffice/office_process.h"

namespace office::libreoffice {

struct OfficeProcess::Remote {
  css::uno::Reference<css::uno::XComponentContext> context;
  css::uno::Reference<css::frame::XDesktop2> desktop;
};

}  // namespace office::libreoffice
