// Pressing, dragging and pasting: the selection follows the mouse through the engine's
// drag sequence (engine/stitching.h).
#include <algorithm>
#include <cmath>

#include "engine/editing.h"
#include "engine/stitching.h"
#include "mapwindow/mapwin_mouse.h"
#include "mapwindow/mapwin_selection.h"

namespace tessaly {

void BeginPreDrag(MAPWINDATA& window) {
  window.operation = OP_PREDRAG;
  window.grab = window.highlight;
  ClearHighlight(window);
  window.anchorX = MouseMapX(window);
  window.anchorY = MouseMapY(window);
  // A rubber band grows from where the button went down, whichever way it started.
  window.rubberX = MouseMapXFloat(window);
  window.rubberY = MouseMapYFloat(window);
  InitEdgeScrollBoundaries(window, window.mouseX, window.mouseY);
  RequestRedraw(window);
}

void BeginDragOperation(MAPWINDATA& window) {
  PushUndoFrame(window, kUndoDrag);
  CreateAuxiliarySelection(window);
  window.dragResectoring = BeginDragResectoring(*window.map, window.aux.vertices);
  window.dragOffsetX = window.dragOffsetY = 0;
  window.operation = OP_DRAG;
}

namespace {

// The object whose snapped position leads the drag: the grabbed vertex (a grabbed
// linedef's first vertex) or thing, else the first auxiliary vertex, else the first
// auxiliary thing. False with no objects at all; `isThing` says a thing leads.
bool DragReference(const MAPWINDATA& window, int32_t& x, int32_t& y, bool& isThing) {
  const MAP& map = *window.map;
  const bool grabbing = window.operation == OP_DRAG || window.operation == OP_PREDRAG;
  const std::vector<int32_t>& vertices = window.aux.vertices.items;
  const std::vector<int32_t>& things = window.aux.things.items;
  auto vertexAt = [&](int32_t v) {
    if (v < 0 || v >= map.iVertices) return false;
    x = map.vertices[v].x;
    y = map.vertices[v].y;
    isThing = false;
    return true;
  };
  auto thingAt = [&](int32_t t) {
    if (t < 0 || t >= map.iThings) return false;
    x = map.things[t].x;
    y = map.things[t].y;
    isThing = true;
    return true;
  };
  const MAPOBJREF& grab = window.grab;
  if (grabbing && !vertices.empty()) {
    if (grab.kind == OBJ_VERTEX && vertexAt(grab.index)) return true;
    if (grab.kind == OBJ_LINEDEF && grab.index >= 0 && grab.index < map.iLinedefs &&
        vertexAt(map.linedefs[grab.index].v1))
      return true;
  }
  if (grabbing && grab.kind == OBJ_THING && !things.empty() && thingAt(grab.index)) return true;
  if (!vertices.empty()) return vertexAt(vertices.front());
  if (!things.empty()) return thingAt(things.front());
  return false;
}

}  // namespace

void UpdateDraggingState(MAPWINDATA& window, int32_t x, int32_t y) {
  int32_t refX = 0, refY = 0;
  bool refThing = false;
  DragReference(window, refX, refY, refThing);
  int32_t tx = XMOUSE_WIN_TO_MAP(window.view, x) + refX - window.anchorX;
  int32_t ty = YMOUSE_WIN_TO_MAP(window.view, y) + refY - window.anchorY;
  uint8_t flags = window.snapFlags;
  if (refThing) flags &= static_cast<uint8_t>(~SNAP_LINEDEFS);
  RequiredSnapping(window, flags, tx, ty);
  int32_t dx = tx - refX, dy = ty - refY;
  if (dx == 0 && dy == 0) return;
  // The engine keeps the moved objects' box inside the 16-bit range and says what it did.
  if (!MoveDraggedObjects(*window.map, window.aux.vertices, window.aux.things, dx, dy)) return;
  window.anchorX += dx;
  window.anchorY += dy;
  window.dragOffsetX += dx;
  window.dragOffsetY += dy;
  RequestRedraw(window);
}

void PostDragCleanup(MAPWINDATA& window) {
  CancelDragResectoring(*window.map, window.dragResectoring);
  CleanAuxiliarySelection(window);
  if (window.deselectAfterwards) DeselectAllBruteForce(window);
}

void EndDragOperation(MAPWINDATA& window) {
  MAP& map = *window.map;
  const bool paste = window.operation == OP_PASTE;
  if (!paste && window.dragOffsetX == 0 && window.dragOffsetY == 0) {
    // Nothing moved (the mouse came back, or snapping held everything in place): the
    // drag changed nothing, so it leaves no frame and keeps the redo stack.
    PostDragCleanup(window);
    WithdrawUndoFrame(window);
  } else {
    WaitCursor wait(window);
    bool stitchFrame = false, sectorsOpened = false;
    const bool stitched = FinishDragResectoring(
        map, window.dragResectoring, window.aux.vertices, window.autostitch, paste, window.settings.stitch,
        [&] {
          if (!window.settings.undostitch) return;
          PushUndoFrame(window, kUndoAutostitch);
          stitchFrame = true;
        },
        &sectorsOpened);
    if (stitchFrame && !stitched) WithdrawUndoFrame(window);
    // Stitching deletes and renumbers vertices and linedefs: the marks are the truth.
    ClearHighlightBruteForce(window);
    RebuildSelection(window);
    PostDragCleanup(window);
    if (sectorsOpened && !paste) {
      // The drop would leave sectors open or facing the wrong way (geometry finer than
      // the stitch and the corrections can follow): the drag is taken back whole.
      if (stitchFrame && stitched && UndoTopLabel(window) == kUndoAutostitch) RollBackUndoFrame(window);
      if (UndoTopLabel(window) == kUndoDrag) RollBackUndoFrame(window);
      Beep(window);
    } else {
      CompleteUndoableAction(window);
    }
  }
  window.operation = OP_NONE;
  window.operationButton = 0;
  window.grab = {};
  UpdateHighlight(window, window.mouseX, window.mouseY);
  NotifyInfoBar(window);
  NotifyStatusBar(window, SBP_SECTORS | SBP_LINEDEFS | SBP_SIDEDEFS | SBP_VERTICES);
  RequestRedraw(window);
  NotifyToolbar(window);
}

PrefabStatus BeginPasteOperation(MAPWINDATA& window, const std::vector<uint8_t>& block) {
  CancelCurrentOperation(window);
  DeselectAll(window);
  const PrefabStatus check = CheckPrefab(block);
  if (check != PrefabStatus::Ok) {
    Beep(window);
    return check;
  }
  WaitCursor wait(window);
  MAP& map = *window.map;
  InitEdgeScrollBoundaries(window, window.mouseX, window.mouseY);
  ClearHighlight(window);
  PushUndoFrame(window, kUndoPaste);
  const PrefabStatus status = InsertPrefab(map, block, ConfigGetSubsection(window.gameConfig, u"__things"));
  if (status != PrefabStatus::Ok) {
    WithdrawUndoFrame(window);
    Beep(window);
    return status;
  }
  window.operation = OP_PASTE;
  window.operationButton = 0;
  RebuildSelection(window);  // the pasted objects arrive selected
  CreateAuxiliarySelection(window);
  window.dragResectoring = BeginPasteResectoring(map);
  // The block must not snap onto itself while it follows the mouse.
  LabelDraggingVertices(map, window.aux.vertices);

  // Centre the block on the mouse, as far as the coordinate range lets it.
  int32_t minX, maxX, minY, maxY;
  FindAuxSelectionBoundaries(window, &minX, &maxX, &minY, &maxY);
  int32_t ax = MouseMapX(window), ay = MouseMapY(window);
  if (minX <= maxX) {
    const int32_t w = maxX - minX, h = maxY - minY;
    ax = std::clamp(ax, -32768 + w / 2, std::max(-32768 + w / 2, 32766 + (w & 1) - w / 2));
    ay = std::clamp(ay, -32768 + h / 2, std::max(-32768 + h / 2, 32766 + (h & 1) - h / 2));
    int32_t dx = ax - (minX + maxX) / 2, dy = ay - (minY + maxY) / 2;
    MoveDraggedObjects(map, window.aux.vertices, window.aux.things, dx, dy);
  }
  window.anchorX = ax;
  window.anchorY = ay;
  window.dragOffsetX = window.dragOffsetY = 0;
  window.grab = {};
  RequestRedraw(window);
  NotifyToolbar(window);
  return PrefabStatus::Ok;
}

}  // namespace tessaly
