#include "runtime/colours.h"

namespace runtime {

std::uint32_t resolve_colour(std::uint32_t colour) {
  if ((colour & 0xFF000000u) != 0x80000000u) return colour & 0x00FFFFFFu;
  switch (colour & 0xFFu) {
    case 0x00: return 0xC8C8C8;  // scroll bar grey
    case 0x01: return 0x000000;  // desktop
    case 0x02: return 0xD1B499;  // active caption
    case 0x03: return 0xDBCDBF;  // inactive caption
    case 0x04: return 0xF0F0F0;  // menu
    case 0x05: return 0xFFFFFF;  // window background
    case 0x06: return 0x646464;  // window frame
    case 0x07: return 0x000000;  // menu text
    case 0x08: return 0x000000;  // window text
    case 0x09: return 0x000000;  // caption text
    case 0x0C: return 0xABABAB;  // application workspace
    case 0x0D: return 0xD77800;  // highlight
    case 0x0E: return 0xFFFFFF;  // highlight text
    case 0x0F: return 0xF0F0F0;  // button face
    case 0x10: return 0xA0A0A0;  // button shadow
    case 0x11: return 0x6D6D6D;  // grey text
    case 0x12: return 0x000000;  // button text
    case 0x14: return 0xFFFFFF;  // 3D highlight
    case 0x18: return 0xE1FFFF;  // tooltip background
    default: return 0xF0F0F0;
  }
}

}  // namespace runtime
