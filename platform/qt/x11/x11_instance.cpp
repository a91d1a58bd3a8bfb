// The single-instance selection (see x11_instance.h).
#include "platform/qt/x11/x11_instance.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <cctype>
#include <cstdlib>

#include "platform/qt/x11/x11_connection.h"

namespace platform_qt::x11 {

namespace {

xcb_window_t selection_owner(xcb_connection_t* c, xcb_atom_t selection) {
  xcb_get_selection_owner_reply_t* reply =
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
  const xcb_window_t owner = reply ? reply->owner : XCB_NONE;
  free(reply);
  return owner;
}

}  // namespace

std::string instance_selection_name(const std::string& program, unsigned uid) {
  std::string name = program;
  if (name.size() > 4) {
    std::string tail = name.substr(name.size() - 4);
    for (char& ch : tail) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (tail == ".exe") name.resize(name.size() - 4);
  }
  std::string out = "_CHALKWISE_INSTANCE_";
  for (char ch : name) {
    const auto u = static_cast<unsigned char>(ch);
    if (std::isalnum(u) && u < 0x80) out += static_cast<char>(std::toupper(u));
    else out += '_';
  }
  return out + "_U" + std::to_string(uid);
}

bool claim_instance(const std::string& program) {
  xcb_connection_t* c = connection();
  if (!c || xcb_connection_has_error(c)) return true;
  const xcb_atom_t selection = atom(instance_selection_name(program, ::getuid()).c_str());
  if (!selection) return true;
  // Without the grab, two starting together both see no owner and both
  // take the selection (the last one wins and the first never knows).
  xcb_grab_server(c);
  bool ours = false;
  if (selection_owner(c, selection) == XCB_NONE) {
    // A window that is never mapped holds the selection for the life of
    // the connection.
    const xcb_window_t holder = xcb_generate_id(c);
    const uint32_t override_redirect = 1;
    xcb_create_window(c, 0, holder, root_window(), -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &override_redirect);
    xcb_set_selection_owner(c, holder, selection, XCB_CURRENT_TIME);
    ours = selection_owner(c, selection) == holder;
  }
  xcb_ungrab_server(c);
  xcb_flush(c);
  return ours;
}

bool instance_running(const std::string& program) {
  xcb_connection_t* c = connection();
  if (!c || xcb_connection_has_error(c)) return false;
  const xcb_atom_t selection = atom(instance_selection_name(program, ::getuid()).c_str());
  return selection && selection_owner(c, selection) != XCB_NONE;
}

}  // namespace platform_qt::x11
