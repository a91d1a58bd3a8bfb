#include "rollcall/frdraw.h"

namespace rollcall {

FRdraw::FRdraw(runtime::Session& session, common::ToolbarLink& toolbar) : Form(session, "FRdraw"), toolbar_(toolbar) {
  BorderStyle(0);
  Caption("随机点名");
  Move(0, 0, 6000, 4000);
}

}  // namespace rollcall
