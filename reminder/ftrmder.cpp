#include "reminder/ftrmder.h"

namespace reminder {

FTrmder::FTrmder(runtime::Session& session) : Form(session, "FTrmder") {
  BorderStyle(0);
  Caption("时间提醒");
  Move(0, 0, 2460, 1005);
}

}  // namespace reminder
