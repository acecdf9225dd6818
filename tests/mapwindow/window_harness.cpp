/*
 * Drives a map window record through its event handler and turns broken invariants into test
 * failures. A Window owns the record and wires its hooks to a log; its helpers turn map points
 * into client pixels, build events and pass them to Send, which handles the event and then has
 * CheckWindow inspect the record. CheckWindow compares the selection lists, the highlight and the
 * undo state with the marks in the map, allowing extra marks according to the running operation.
 * DiskImage serves comparisons of the map's contents before and after.
 */
#include "mapwindow/window_harness.h"

#include <cmath>
#include <cstring>
#include <set>

#include "config/keyboard.h"
#include "engine/marks.h"
#include "support/map_check.h"

namespace tessaly::test {

namespace {

constexpr uint32_t kDragLineMarks = LEF_CHANGING | LEF_RS | LEF_LOOP | LEF_ENCLOSED;
constexpr uint32_t kDrawLineMarks = LEF_DRAWN | LEF_SIDES_PENDING;

// Compares in both directions: listed records must be marked, and marked records must be listed.
// The set filled in the first pass also serves the second.
template <typename Record>
void CheckList(const char* name, const Record* records, int32_t count, const SELECTION_LIST& list,
               std::vector<std::string>& faults) {
  std::set<int32_t> seen;
  for (const int32_t i : list.items) {
    // Has to come before the mark is read, since such an index would reach outside the record
    // array.
    if (i < 0 || i >= count) {
      faults.push_back(std::string(name) + " list names " + std::to_string(i) + ", outside the map");
      continue;
    }
    if (!seen.insert(i).second)
      faults.push_back(std::string(name) + " " + std::to_string(i) + " listed twice");
    if (!records[i].selected)
      faults.push_back(std::string(name) + " " + std::to_string(i) + " listed but not marked");
  }
  for (int32_t i = 0; i < count; ++i)
    if (records[i].selected && !seen.count(i))
      faults.push_back(std::string(name) + " " + std::to_string(i) + " marked but not listed");
}

}  // namespace

std::vector<std::string> CheckWindow(const MAPWINDATA& window) {
  std::vector<std::string> faults;
  const MAP& map = *window.map;
  const int32_t op = window.operation;
  CheckList("sector", map.sectors.get(), map.iSectors, window.selection.sectors, faults);
  CheckList("linedef", map.linedefs.get(), map.iLinedefs, window.selection.linedefs, faults);
  CheckList("vertex", map.vertices.get(), map.iVertices, window.selection.vertices, faults);
  CheckList("thing", map.things.get(), map.iThings, window.selection.things, faults);

  // The highlight.
  const MAPOBJREF& h = window.highlight;
  // A pan carries the map under the mouse with it, and the highlight along.
  if (op != OP_NONE && op != OP_PAN && h.kind != OBJ_NONE)
    faults.push_back("a highlight while an operation runs");
  auto expectHighlight = [&](const char* name, int32_t i, uint8_t byte, bool expected) {
    if ((byte != 0) != expected)
      faults.push_back(std::string(name) + " " + std::to_string(i) + (expected ? " not" : "") +
                       " highlighted against the record's highlight");
  };
  for (int32_t i = 0; i < map.iVertices; ++i)
    expectHighlight("vertex", i, map.vertices[i].highlighted, h.kind == OBJ_VERTEX && h.index == i);
  for (int32_t i = 0; i < map.iThings; ++i)
    expectHighlight("thing", i, map.things[i].highlighted, h.kind == OBJ_THING && h.index == i);
  // A highlighted sector is checked through its linedefs: those that belong to it must carry the
  // mark, and the rest must not.
  for (int32_t i = 0; i < map.iLinedefs; ++i)
    expectHighlight("linedef", i, map.linedefs[i].highlighted,
                    (h.kind == OBJ_LINEDEF && h.index == i) ||
                        (h.kind == OBJ_SECTOR && LinedefBelongsToSector(map, i, h.index)));
  if (h.kind != OBJ_NONE) {
    // Indexed by the object kind, so the order must follow the OBJ_ values; the first two slots
    // are fillers. In the condition below, the range test on the kind has to stand before
    // counts[h.kind].
    const int32_t counts[] = {0, 0, map.iVertices, map.iLinedefs, map.iSectors, map.iThings};
    if (h.kind < OBJ_VERTEX || h.kind > OBJ_THING || h.index < 0 || h.index >= counts[h.kind])
      faults.push_back("the highlight names no object");
  }

  // Drag marks only in a drag or paste, drawing marks only in a drawing.
  const bool dragging = op == OP_DRAG || op == OP_PASTE;
  const bool drawing = op == OP_DRAW || (op == OP_INSERT && window.insertMode != INS_THING);
  if (window.drawing != drawing) faults.push_back("the drawing flag does not follow the operation");
  if (!dragging) {
    if (!window.aux.vertices.items.empty() || !window.aux.things.items.empty())
      faults.push_back("an auxiliary selection outside a drag");
    if (!window.dragResectoring.loops.empty()) faults.push_back("drag loops outside a drag");
  }
  MapCheckAllowance allow;
  if (dragging) {
    allow.linedefMarks |= kDragLineMarks;
    allow.vertexMarks |= VEF_DRAGGING;
  }
  if (drawing) {
    allow.linedefMarks |= kDrawLineMarks;
    allow.vertexMarks |= VEF_DRAWN;
  }
  allow.tentativeSelection = op == OP_SELECTRECT;
  for (const std::string& fault : CheckMap(map, allow)) faults.push_back(fault);

  // An insertion is not exempt here, even when it counts as drawing above.
  if (op != OP_DRAW && window.undo.undo &&
      GetUndoTopStringIndex(*window.undo.undo) == kIntermediateLineUndoLabel)
    faults.push_back("an intermediate line-draw frame outside a drawing");
  if (window.undo.map != window.map.get()) faults.push_back("the undo state names another map");
  return faults;
}

::testing::AssertionResult WindowIsConsistent(const MAPWINDATA& window) {
  const std::vector<std::string> faults = CheckWindow(window);
  if (faults.empty()) return ::testing::AssertionSuccess();
  ::testing::AssertionResult result = ::testing::AssertionFailure();
  result << "operation " << window.operation << ", mode " << window.editMode << ":";
  for (size_t i = 0; i < faults.size() && i < 20; ++i) result << "\n  " << faults[i];
  return result;
}

MAPWINSETTINGS DefaultSettings() {
  std::array<int32_t, kNumShortcuts> codes{};
  for (int i = 0; i < kNumShortcuts; ++i)
    codes[static_cast<size_t>(i)] = g_scShortcutCommands[static_cast<size_t>(i)].defaultCode;
  return MapWinSettingsFromConfig(nullptr, codes, RENDEROPTIONS{});
}

// The hooks capture references to this object's log and to the record, so a Window must stay where
// it was built. The log is declared before window_ and so is destroyed after it, which keeps it
// valid for a hook called during teardown.
Window::Window(MapPtr map, const MAPWINSETTINGS& settings, const CONFIG* gameConfig, const CONFIG* mapOptions)
    : window_(CreateMapWindowData(std::move(map), "MAP01", gameConfig, mapOptions, settings)) {
  MAPWINHOOKS& h = window_->hooks;
  HookLog& l = log;
  MAPWINDATA& w = *window_;
  h.repaint = [&l] { ++l.repaints; };
  h.setCursor = [&l](MapCursor c) { l.cursors.push_back(c); };
  h.capture = [&l](bool grab) { ++(grab ? l.grabs : l.releases); };
  h.statusBar = [&l](uint32_t parts) { l.statusParts |= parts; };
  h.infoBar = [&l] { ++l.infoBar; };
  h.toolbar = [&l] { ++l.toolbar; };
  h.beep = [&l] { ++l.beeps; };
  h.quickFOF = [&l] { ++l.quickFOF; };
  h.contextMenu = [&l, &w](int32_t x, int32_t y) {
    l.contextMenus.emplace_back(x, y);
    l.selectionAtMenu.push_back(w.selection);
  };
  h.properties = [&l](int32_t type) {
    l.properties.push_back(type);
    if (l.propertyAnswers.empty()) return true;
    const bool answer = l.propertyAnswers.front();
    l.propertyAnswers.pop_front();
    return answer;
  };
  // The request is logged before an answer can overwrite it, so the log shows what the window
  // proposed. A queued nullopt cancels, as an empty queue does; a queued value replaces the
  // request and confirms it.
  h.insertSector = [&l](INSERTSECTORREQUEST& request) {
    l.insertSectorRequests.push_back(request);
    if (l.insertSectorAnswers.empty()) return false;
    const std::optional<INSERTSECTORREQUEST> answer = l.insertSectorAnswers.front();
    l.insertSectorAnswers.pop_front();
    if (answer) request = *answer;
    return answer.has_value();
  };
  SetView(-64, 192, 1);
}

void Window::SetView(float left, float top, float zoom, int32_t width, int32_t height) {
  MAPVIEW& v = window_->view;
  // The corner is written last because setting the size can carry out a fit that was waiting for
  // it, which moves the corner.
  SetViewSize(v, width, height, window_->settings.render);
  SetZoom(v, zoom, window_->settings.render);
  v.left = left;
  v.top = top;
}

// With the left edge at -64 and zoom 0.5, map x 32 gives 96 * 0.5 = 48. A fractional result is
// rounded to the nearest pixel, which may lie slightly beside the point.
int32_t Window::PixelX(double mapX) const {
  return static_cast<int32_t>(std::lround((mapX - window_->view.left) * window_->view.zoom));
}

// Subtracted the other way round because map y grows upwards: y 10 under a top of 192 is pixel 182
// at zoom 1.
int32_t Window::PixelY(double mapY) const {
  return static_cast<int32_t>(std::lround((window_->view.top - mapY) * window_->view.zoom));
}

bool Window::Send(const MAPWINEVENT& event) {
  const bool used = HandleMapWindowEvent(*window_, event);
  EXPECT_TRUE(WindowIsConsistent(*window_))
      << "after event " << static_cast<int>(event.type) << " at (" << event.x << ", " << event.y << ")";
  return used;
}

void Window::MoveTo(double mapX, double mapY, uint32_t buttons) {
  Send(MoveEvent(PixelX(mapX), PixelY(mapY), buttons));
}

// The move comes first so that the window has the mouse over the point before the press. Pixels
// are worked out anew for the press and the release, so a view that moved in between is followed.
void Window::Click(double mapX, double mapY, uint32_t button, KeyModifiers modifiers) {
  MoveTo(mapX, mapY);
  Send(PressEvent(button, PixelX(mapX), PixelY(mapY), modifiers));
  Send(ReleaseEvent(button, PixelX(mapX), PixelY(mapY), modifiers));
}

void Window::DoubleClick(double mapX, double mapY, KeyModifiers modifiers) {
  Click(mapX, mapY, MBUTTON_LEFT, modifiers);
  // The double-click event stands in for the second press, so one more release follows it.
  Send(DoubleClickEvent(MBUTTON_LEFT, PixelX(mapX), PixelY(mapY), modifiers));
  Send(ReleaseEvent(MBUTTON_LEFT, PixelX(mapX), PixelY(mapY), modifiers));
}

void Window::DragFromTo(double x0, double y0, double x1, double y1, uint32_t button, int steps,
                        bool release) {
  MoveTo(x0, y0);
  Send(PressEvent(button, PixelX(x0), PixelY(y0)));
  // Starts at 1 because the press was at the start point, and ends exactly on the target, so the
  // release needs no further move: 0 to 64 in 4 steps visits 16, 32, 48 and 64. With zero steps
  // the release comes straight after the press.
  for (int i = 1; i <= steps; ++i)
    Send(MoveEvent(PixelX(x0 + (x1 - x0) * i / steps), PixelY(y0 + (y1 - y0) * i / steps), button));
  if (release) Send(ReleaseEvent(button, PixelX(x1), PixelY(y1)));
}

void Window::Key(int32_t virtualKey, KeyModifiers modifiers) {
  Send(KeyDownEvent(virtualKey, modifiers));
  Send(KeyUpEvent(virtualKey, modifiers));
}

int TopLabel(const MAPWINDATA& window) {
  return window.undo.undo ? GetUndoTopStringIndex(*window.undo.undo) : 0;
}

std::vector<uint8_t> DiskImage(const MAP& map) {
  std::vector<uint8_t> out;
  auto put = [&](const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  };
  // The counts go first, so maps with different numbers of records already differ here.
  for (const int32_t c : {map.iSectors, map.iLinedefs, map.iSidedefs, map.iVertices, map.iThings})
    put(&c, sizeof c);
  // Copies the leading bytes of the record, so this relies on the disk fields standing first in
  // the struct, ahead of the editor's marks. The same holds for the four record types below.
  for (int32_t i = 0; i < map.iSectors; ++i) put(&map.sectors[i], kSectorDiskSize);
  for (int32_t i = 0; i < map.iLinedefs; ++i) put(&map.linedefs[i], kLinedefDiskSize);
  for (int32_t i = 0; i < map.iSidedefs; ++i) put(&map.sidedefs[i], kSidedefDiskSize);
  for (int32_t i = 0; i < map.iVertices; ++i) put(&map.vertices[i], kVertexDiskSize);
  for (int32_t i = 0; i < map.iThings; ++i) put(&map.things[i], kThingDiskSize);
  return out;
}

}  // namespace tessaly::test
