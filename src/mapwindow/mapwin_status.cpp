/*
 * Builds the text of one status-bar part at a time from the window's map, view, mode and
 * configuration, with the words looked up in the string table by number. StatusBarPartText changes
 * nothing in the window, so a caller can refresh any subset of parts in any order.
 */
#include "mapwindow/mapwin_status.h"

#include <cmath>

#include "foundation/messages.h"
#include "foundation/text.h"

namespace tessaly {

namespace {

constexpr size_t kMaxPartLength = 255;

std::u16string Count(int32_t count, int string) {
  return u"\t" + IntToU16(count) + u" " + LoadStringFromTable(string);
}

}  // namespace

int ModeStringNumber(int32_t mode) {
  switch (mode) {
    case EM_VERTICES:
      return 14;
    case EM_LINES:
      return 13;
    case EM_SECTORS:
      return 12;
    case EM_THINGS:
      return 15;
    // Any-object mode lands here with every value not listed above, EM_MOVE included, so the
    // caller passes the previous mode in its place.
    default:
      return 11;
  }
}

std::u16string StatusBarPartText(const MAPWINDATA& window, int part) {
  const MAP& map = *window.map;
  const MAPVIEW& v = window.view;
  std::u16string text;
  switch (part) {
    case 0:
      text = u"\t" + LoadStringFromTable(ModeStringNumber(window.editMode == EM_MOVE ? window.previousMode
                                                                                     : window.editMode));
      break;
    case 1:
      text = Count(map.iSectors, 6);
      break;
    case 2:
      text = Count(map.iLinedefs, 7);
      break;
    case 3:
      text = Count(map.iSidedefs, 8);
      break;
    case 4:
      text = Count(map.iVertices, 9);
      break;
    case 5:
      text = Count(map.iThings, 10);
      break;
    case 6:
      text = u"\t" + LoadStringFromTable(16) + u": " +
             (v.gridX == v.gridY ? IntToU16(v.gridX)
                                 : u"(" + IntToU16(v.gridX) + u", " + IntToU16(v.gridY) + u")");
      break;
    case 7:
      // Adding a half before floor rounds to the nearest: zoom 0.666 gives 66.6, then 67.1, shown
      // as 67%.
      text = u"\t" + LoadStringFromTable(17) + u": " +
             IntToU16(static_cast<int32_t>(std::floor(v.zoom * 100.0 + 0.5))) + u"%";
      break;
    case 8:
      // Outside the window the text stays empty, which clears the last point shown.
      if (window.mouseInWindow)
        text = u"\t(" + IntToU16(MouseMapX(window)) + u", " + IntToU16(MouseMapY(window)) + u")";
      break;
    case 9:
      text = ConfigGetStringValue(window.gameConfig, u"game");
      break;
    default:
      break;
  }
  // The limit counts UTF-16 units, the leading tab among them.
  if (text.size() > kMaxPartLength) text.resize(kMaxPartLength);
  return text;
}

}  // namespace tessaly
