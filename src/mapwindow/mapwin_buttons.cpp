// The mouse: moves, presses, releases and double-clicks by operation, the rubber band,
// panning, rotating things towards the mouse, and cancelling an operation.
#include <algorithm>
#include <cmath>

#include "engine/editing_transform.h"
#include "mapwindow/mapwin_internal.h"
#include "mapwindow/mapwin_mouse.h"
#include "mapwindow/mapwin_select_marks.h"
#include "mapwindow/mapwin_selection.h"

namespace tessaly {

namespace {

// The modes in which linedefs can be picked; the rubber band and the sector shortcut of the right
// button both go by it.
bool ShowsLines(int32_t mode) { return mode == EM_ANY || mode == EM_LINES || mode == EM_SECTORS; }

// What a double-click (or a right click with context menus off) on empty space arms.
int32_t InsertModeForClick(const MAPWINDATA& window, const KeyModifiers& modifiers) {
  // The mode decides first, so Shift matters only outside vertices and things mode, where it
  // chooses a rectangle instead of lines.
  if (window.editMode == EM_VERTICES) return INS_VERTEX;
  if (window.editMode == EM_THINGS) return INS_THING;
  return modifiers.shift ? INS_RECTANGLE : INS_LINES;
}

// A button event at a point the last move did not report: the move comes first, so that
// the highlight and the operation see where the button went down.
void FollowMouse(MAPWINDATA& window, int32_t x, int32_t y) {
  // Compared after clamping, because the stored position is clamped too: a raw 40000 would never
  // equal the stored 32767. A mouse recorded as outside forces a move even at the same point.
  if (ClampToInt16(x) != window.mouseX || ClampToInt16(y) != window.mouseY || !window.mouseInWindow)
    MouseMove(window, x, y);
}

void InsertAtMouse(MAPWINDATA& window) {
  // Uses the snapping of insertions, the same flags FillRedrawParams uses for the cursor, so the
  // object lands where the overlay showed it.
  int32_t x, y;
  SnappedMousePosition(window, InsertionSnapFlags(window), x, y);
  DoInsertOperation(window, x, y);
  ClearHighlight(window);
  RequestRedraw(window);
}

// Left release of a press that did not become a drag or a rubber band.
void EndClick(MAPWINDATA& window) {
  // An additive click on an object that was already selected removes it only now, on release; had
  // the press done so, dragging a selection by that object would have left it behind.
  if (window.grab.kind != OBJ_NONE && window.toggleOnRelease)
    RemoveObjectFromSelection(window, window.grab.kind, window.grab.index);
  if (window.grab.kind == OBJ_NONE && window.settings.nothingdeselects) {
    DeselectAll(window);
    NotifyInfoBar(window);
    RequestRedraw(window);
  }
  // The operation ends before the highlight is refreshed, and the grabbed object is forgotten, so
  // that the next press starts afresh.
  window.operation = OP_NONE;
  window.grab = {};
  NotifyToolbar(window);
  UpdateHighlight(window, window.mouseX, window.mouseY);
  RequestRedraw(window);
}

// Right release of a press or rubber band: the context menu (or the properties) on the
// selection, which a press on an unselected object made for this moment only.
void EndRightClick(MAPWINDATA& window, bool interactive) {
  // Back to OP_NONE before the menu opens, so that a command chosen there finds an idle window and
  // may begin an operation of its own.
  window.operation = OP_NONE;
  window.grab = {};
  // False when the mouse was taken away rather than released: the press ends without opening a
  // menu or a property sheet.
  if (interactive) {
    if (window.settings.contextmenus)
      ShowContextMenu(window, window.mouseX, window.mouseY);
    else if (SelectionCount(window) > 0)
      ShowSelectionProperties(window, true);
  }
  // A command of the menu that began an operation (a paste, turning things to the mouse)
  // works on the selection it found: it is not taken away under it.
  if (window.deselectAfterwards && window.operation == OP_NONE) DeselectAll(window);
  RequestRedraw(window);
  NotifyInfoBar(window);
  NotifyToolbar(window);
  // An operation begun from the menu keeps control; the highlight is looked up only when the
  // window is still idle.
  if (window.operation == OP_NONE) UpdateHighlight(window, window.mouseX, window.mouseY);
}

void RotateSelectedThingsToMouse(MAPWINDATA& window) {
  // The frame is pushed before the first angle changes. The operation itself pushes none while it
  // waits for the click, so cancelling it has nothing to undo.
  PushUndoFrame(window, kUndoRotateThings);
  const int32_t x = MouseMapX(window), y = MouseMapY(window);
  for (const int32_t t : window.selection.things.items) RotateThingToPoint(*window.map, t, x, y);
  window.operation = OP_NONE;
  CompleteUndoableAction(window);
  RequestRedraw(window);
  NotifyInfoBar(window);
  NotifyToolbar(window);
}

// Shared by real releases and by LoseMouseGrab, which passes interactive as false.
void ButtonUp(MAPWINDATA& window, uint32_t button, bool interactive) {
  if (button == MBUTTON_LEFT || button == MBUTTON_RIGHT) CaptureMouse(window, false);
  if (window.operationButton == static_cast<int32_t>(button)) window.operationButton = 0;
  // Read once before anything ends, so that a handler which changes the operation cannot lead to a
  // second one.
  const int32_t op = window.operation;
  if (button == MBUTTON_LEFT) {
    switch (op) {
      case OP_DRAG:
        EndDragOperation(window);
        break;
      case OP_DRAW:
        // While drawing, vertices are placed on release; the press only takes the capture.
        PlaceDrawingVertex(window);
        break;
      case OP_SELECTRECT:
        EndSelectOperation(window);
        NotifyToolbar(window);
        RequestRedraw(window);
        UpdateHighlight(window, window.mouseX, window.mouseY);
        break;
      case OP_PAN:
        EndPan(window);
        break;
      case OP_INSERT:
        InsertAtMouse(window);
        break;
      case OP_PREDRAG:
        EndClick(window);
        break;
      default:
        break;
    }
  } else if (button == MBUTTON_RIGHT) {
    switch (op) {
      case OP_DRAG:
        EndDragOperation(window);
        break;
      case OP_SELECTRECT:
        // The band must settle its selection first, because the menu or the property sheet that
        // follows works on it.
        EndSelectOperation(window);
        EndRightClick(window, interactive);
        break;
      case OP_PREDRAG:
        EndRightClick(window, interactive);
        break;
      case OP_INSERT:
        InsertAtMouse(window);
        break;
      default:
        break;
    }
  } else if (button == MBUTTON_MIDDLE) {
    // Harmless outside a pan, since EndPan returns at once when no pan is running.
    EndPan(window);
  }
}

}  // namespace

// Works out the tentative marks afresh from the whole rectangle on each move, so objects the band
// has left lose their mark. Edges count as inside, and the corners are sorted, so the band may be
// pulled in any direction.
void UpdateRubberBand(MAPWINDATA& window, int32_t px, int32_t py) {
  MAP& map = *window.map;
  const int32_t mode = window.editMode;
  const float cx = XMOUSE_WIN_TO_MAP_FLOAT(window.view, px), cy = YMOUSE_WIN_TO_MAP_FLOAT(window.view, py);
  const float x0 = std::min(window.rubberX, cx), x1 = std::max(window.rubberX, cx);
  const float y0 = std::min(window.rubberY, cy), y1 = std::max(window.rubberY, cy);
  auto inside = [&](int32_t x, int32_t y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
  bool changed = false;
  // Only objects not already selected take or lose the tentative bit.
  auto tentative = [&](uint8_t& byte, bool in) {
    // Bit 0 means selected before the band began; such objects are left alone and stay selected
    // wherever the band goes.
    if (byte & 1) return;
    const uint8_t want = in ? 2 : 0;
    if (byte != want) {
      byte = want;
      changed = true;
    }
  };
  if (mode == EM_THINGS || mode == EM_ANY)
    for (int32_t t = 0; t < map.iThings; ++t)
      tentative(map.things[t].selected, inside(map.things[t].x, map.things[t].y));
  // Computed once in every mode, since lines are judged by their end points even where vertices
  // themselves are not selectable.
  std::vector<char> vertexInside(static_cast<size_t>(map.iVertices));
  for (int32_t v = 0; v < map.iVertices; ++v)
    vertexInside[static_cast<size_t>(v)] = inside(map.vertices[v].x, map.vertices[v].y);
  if (mode == EM_VERTICES || mode == EM_ANY)
    for (int32_t v = 0; v < map.iVertices; ++v)
      tentative(map.vertices[v].selected, vertexInside[static_cast<size_t>(v)]);
  if (ShowsLines(mode))
    for (int32_t l = 0; l < map.iLinedefs; ++l) {
      // A line is inside only when both its vertices are. The indices are compared with the vertex
      // count first, so a line naming a vertex that does not exist counts as outside.
      const LINEDEF& ld = map.linedefs[l];
      const bool in =
          ld.v1 < map.iVertices && ld.v2 < map.iVertices && vertexInside[ld.v1] && vertexInside[ld.v2];
      tentative(map.linedefs[l].selected, in);
    }
  // Sectors follow from their lines. Their tentative bits are wiped before MarkSectorsFromLines
  // sets them again, as otherwise a sector the band has left would stay marked.
  for (int32_t s = 0; s < map.iSectors; ++s)
    if (map.sectors[s].selected & 2) map.sectors[s].selected &= static_cast<uint8_t>(~2);
  MarkSectorsFromLines(map);
  // Runs after the sectors are known, because it takes the marks off lines whose sector is not
  // wholly chosen.
  if (mode == EM_SECTORS) UnmarkLinesOfPartialSectors(map);
  BumpRevision(map);
  // One pass over the lists for the whole move, however many objects changed.
  SyncListsWithMarks(window);
  if (changed) NotifyInfoBar(window);
  RequestRedraw(window);
}

void MouseMove(MAPWINDATA& window, int32_t x, int32_t y) {
  const int16_t nx = ClampToInt16(x), ny = ClampToInt16(y);
  // A repeated position is ignored, unless the mouse was outside, where entering at the old point
  // still has to bring the highlight back.
  if (nx == window.mouseX && ny == window.mouseY && window.mouseInWindow) return;
  // The stored position is overwritten only after the switch, so the handlers are given the new
  // point as arguments.
  const int32_t oldX = window.mouseX, oldY = window.mouseY;
  const bool wasInWindow = window.mouseInWindow;
  window.mouseInWindow = true;
  switch (window.operation) {
    case OP_NONE:
      UpdateHighlight(window, nx, ny);
      break;
    case OP_SELECTRECT:
      UpdateRubberBand(window, nx, ny);
      break;
    case OP_PAN:
      // After a stay outside the old position is stale, and using it would make the view jump.
      if (wasInWindow) {
        // Pixels are divided by the zoom: at zoom 2, a move of 20 pixels to the right lowers left
        // by 10. Map y grows upwards, so 20 pixels down raise top by 10, and the map follows the
        // hand both ways.
        window.view.left += static_cast<float>((oldX - nx) / static_cast<double>(window.view.zoom));
        window.view.top -= static_cast<float>((oldY - ny) / static_cast<double>(window.view.zoom));
        RequestRedraw(window);
      }
      break;
    case OP_PREDRAG:
      // With nothing grabbed, or with positions locked, the first move turns the press into a
      // rubber band; the drag threshold does not apply.
      if (window.grab.kind == OBJ_NONE || window.lockPositions) {
        window.operation = OP_SELECTRECT;
        RequestRedraw(window);
        UpdateRubberBand(window, nx, ny);
      } else {
        const MAPVIEW& v = window.view;
        // The anchor is turned back into client pixels to measure the distance. With left 0 and
        // zoom 1, anchor 100 is pixel 100; at a threshold of 2, a mouse on the same row at 101
        // still waits, and at 102 the drag begins.
        const double ax = std::ceil((window.anchorX - v.left - 0.5) * v.zoom);
        const double ay = std::floor((v.top - window.anchorY + 0.5) * v.zoom);
        if (std::hypot(nx - ax, ny - ay) >= window.settings.dragthreshold) {
          BeginDragOperation(window);
          // The new point is passed on at once, so the objects cover the distance already moved
          // instead of waiting for the next event.
          UpdateDraggingState(window, nx, ny);
        }
      }
      break;
    case OP_DRAG:
    case OP_PASTE:
      UpdateDraggingState(window, nx, ny);
      break;
    default:
      // Drawing, inserting and rotating only show an overlay at the mouse, which the next frame
      // takes from the stored position.
      RequestRedraw(window);
      break;
  }
  window.mouseX = nx;
  window.mouseY = ny;
  NotifyStatusBar(window, SBP_COORDS);
}

void MouseButtonDown(MAPWINDATA& window, uint32_t button, int32_t x, int32_t y, KeyModifiers modifiers) {
  FollowMouse(window, x, y);
  if (button == MBUTTON_LEFT || button == MBUTTON_RIGHT) CaptureMouse(window, true);
  // Read after FollowMouse, since the move it may send can itself change the operation, from a
  // press to a drag for instance.
  const int32_t op = window.operation;
  if (button == MBUTTON_LEFT) {
    switch (op) {
      case OP_NONE:
        if (window.editMode == EM_MOVE) {
          StartPan(window);
          // Set after StartPan, which clears the button when it cancels or ends an earlier
          // operation.
          window.operationButton = MBUTTON_LEFT;
          break;
        }
        InitEdgeScrollBoundaries(window, window.mouseX, window.mouseY);
        if (window.highlight.kind != OBJ_NONE) {
          const MAPOBJREF object = window.highlight;
          // Shift or Ctrl reverses the setting: with additiveselect off a modifier makes the press
          // additive, and with it on a modifier makes it exclusive.
          const bool additive = window.settings.additiveselect != (modifiers.shift || modifiers.ctrl);
          if (ObjectSelected(window, object.kind, object.index)) {
            // The object belongs to a selection the user made, so that selection outlives a drag,
            // and only an additive click takes the object out on release.
            window.deselectAfterwards = false;
            window.toggleOnRelease = additive;
          } else {
            // An exclusive press on an unselected object replaces the selection; an additive one
            // keeps it and adds the object.
            if (!additive) DeselectAll(window);
            AddObjectToSelection(window, object.kind, object.index);
            window.deselectAfterwards = true;
            window.toggleOnRelease = false;
          }
          NotifyToolbar(window);
        }
        BeginPreDrag(window);
        window.operationButton = MBUTTON_LEFT;
        break;
      case OP_PASTE:
        // A paste follows the mouse without a held button, so the press is what drops it; the
        // release that comes after finds no operation to end.
        window.deselectAfterwards = true;
        EndDragOperation(window);
        break;
      case OP_PAN:
        EndPan(window);
        break;
      case OP_ROTATETOMOUSE:
        RotateSelectedThingsToMouse(window);
        break;
      default:
        break;
    }
  } else if (button == MBUTTON_RIGHT) {
    if (op == OP_NONE) {
      if (ShowsLines(window.editMode) && modifiers.ctrl) {
        DeselectAll(window);
        int32_t mx, my;
        // Ctrl with the right button places the sector at the press, snapped with the window's
        // flags; no operation is left waiting for the release.
        SnappedMousePosition(window, window.snapFlags, mx, my);
        InsertPolygonalSector(window, mx, my);
        RequestRedraw(window);
      } else if (window.highlight.kind != OBJ_NONE) {
        const MAPOBJREF object = window.highlight;
        if (ObjectSelected(window, object.kind, object.index)) {
          window.deselectAfterwards = false;
        } else {
          // The right button ignores additive selection: an unselected object becomes the whole
          // selection for the menu, and deselectAfterwards lets EndRightClick remove it again.
          DeselectAll(window);
          AddObjectToSelection(window, object.kind, object.index);
          window.deselectAfterwards = true;
        }
        window.toggleOnRelease = false;
        BeginPreDrag(window);
        window.operationButton = MBUTTON_RIGHT;
        NotifyToolbar(window);
      } else if (window.settings.contextmenus) {
        window.deselectAfterwards = false;
        // On empty space the selection is cleared so that the menu opens without objects. The
        // press still waits as a pre-drag, so moving the mouse makes a rubber band.
        DeselectAll(window);
        BeginPreDrag(window);
        window.operationButton = MBUTTON_RIGHT;
      } else {
        // Only armed here; the release of this same press then reaches OP_INSERT in ButtonUp and
        // inserts at the mouse.
        BeginInsertOperation(window, InsertModeForClick(window, modifiers));
      }
    } else if (op == OP_DRAW) {
      FinishDrawing(window);
      UpdateHighlight(window, window.mouseX, window.mouseY);
      NotifyInfoBar(window);
    }
  } else if (button == MBUTTON_MIDDLE) {
    // In move mode the left button already pans, so the middle one does nothing.
    if (window.editMode != EM_MOVE) {
      StartPan(window);
      window.operationButton = MBUTTON_MIDDLE;
    }
  }
}

void MouseButtonUp(MAPWINDATA& window, uint32_t button, int32_t x, int32_t y, KeyModifiers) {
  FollowMouse(window, x, y);
  ButtonUp(window, button, true);
}

void MouseDoubleClick(MAPWINDATA& window, uint32_t button, int32_t x, int32_t y, KeyModifiers modifiers) {
  if (button != MBUTTON_LEFT) {
    // Only the left button has double-click actions; a quick second press of another
    // button is a press like the first.
    MouseButtonDown(window, button, x, y, modifiers);
    return;
  }
  FollowMouse(window, x, y);
  if (window.operation == OP_NONE && window.editMode != EM_MOVE) {
    if (window.highlight.kind != OBJ_NONE) {
      const MAPOBJREF object = window.highlight;
      // The first click may have taken the object out of the selection, so it is added again
      // before the property sheet opens.
      if (!ObjectSelected(window, object.kind, object.index))
        AddObjectToSelection(window, object.kind, object.index);
      NotifyToolbar(window);
      ShowSelectionProperties(window, true);
    } else {
      // The release that ends the double-click inserts the first point.
      BeginInsertOperation(window, InsertModeForClick(window, modifiers));
    }
  } else if (window.operation == OP_DRAW) {
    FinishDrawing(window);
    UpdateHighlight(window, window.mouseX, window.mouseY);
    NotifyInfoBar(window);
  }
}

void MouseLeave(MAPWINDATA& window) {
  // The position is kept, but this flag makes the next MouseMove count even at the same point and
  // keeps a pan from using the old one.
  window.mouseInWindow = false;
  ClearHighlight(window);
  NotifyStatusBar(window, SBP_COORDS);
}

void LoseMouseGrab(MAPWINDATA& window) {
  const uint32_t button = static_cast<uint32_t>(window.operationButton);
  // 0 means that no operation is waiting for a release, so nothing has to be ended.
  if (!button) return;
  const int32_t op = window.operation;
  // These operations end as if the button had been released, but without menu or dialogue: a drag
  // drops its objects where they are. Others do not hang on a held button and merely forget it.
  if (op == OP_PREDRAG || op == OP_SELECTRECT || op == OP_DRAG || op == OP_PAN)
    ButtonUp(window, button, false);
  else
    window.operationButton = 0;
}

void FocusOut(MAPWINDATA& window) {
  // Key releases will not arrive without the focus, so scrolling stops here; a pan held by a key
  // ends below for the same reason.
  window.keyScroll = 0;
  if (window.operation == OP_PAN && window.panByKey) EndPan(window);
  // A quick drag follows the mouse until a button is released; that release cannot
  // come to a window without the focus, so the drop happens now.
  if (window.operation == OP_DRAG && !window.operationButton) EndDragOperation(window);
  LoseMouseGrab(window);
}

void MenuLoopBegins(MAPWINDATA& window) {
  // A paste survives the menu because it follows the mouse with no button held; any other
  // operation is cancelled.
  if (window.operation != OP_PASTE) CancelCurrentOperation(window);
}

void MenuLoopEnds(MAPWINDATA& window, int32_t x, int32_t y, bool mouseInWindow) {
  // Written directly and not through MouseMove, so the distance travelled while the menu was open
  // does not move the pasted objects at this point.
  window.mouseX = ClampToInt16(x);
  window.mouseY = ClampToInt16(y);
  window.mouseInWindow = mouseInWindow;
  if (window.operation == OP_NONE)
    UpdateHighlight(window, window.mouseX, window.mouseY);
  else if (!mouseInWindow)
    ClearHighlight(window);
}

void StartPan(MAPWINDATA& window, bool byKey) {
  // Comes first, as cancelling resets operation and panByKey, which are set for the new pan below.
  CancelCurrentOperation(window);
  window.operation = OP_PAN;
  window.panByKey = byKey;
  CaptureMouse(window, true);
  SetWindowCursor(window, MapCursor::Pan);
  NotifyToolbar(window);
}

void EndPan(MAPWINDATA& window) {
  if (window.operation != OP_PAN) return;
  window.operation = OP_NONE;
  window.panByKey = false;
  window.operationButton = 0;
  CaptureMouse(window, false);
  SetWindowCursor(window, window.editMode == EM_MOVE ? MapCursor::Move : MapCursor::Arrow);
  NotifyToolbar(window);
}

bool BeginRotateToMouse(MAPWINDATA& window) {
  // Checked before the cancel below, so a refusal beeps and leaves a running drag or paste
  // untouched.
  if (window.selection.things.items.empty() || window.operation == OP_DRAG || window.operation == OP_PASTE) {
    Beep(window);
    return false;
  }
  CancelCurrentOperation(window);
  ClearHighlight(window);
  InitEdgeScrollBoundaries(window, window.mouseX, window.mouseY);
  window.operation = OP_ROTATETOMOUSE;
  RequestRedraw(window);
  NotifyToolbar(window);
  return true;
}

// Brings the window back to OP_NONE from any operation. Each case undoes what is particular to it,
// and the lines after the switch reset what they share.
void CancelCurrentOperation(MAPWINDATA& window) {
  switch (window.operation) {
    case OP_NONE:
      return;
    case OP_DRAW:
      EndDrawing(window);
      // The intermediate frames of single lines go first, so that one rollback can take back the
      // drawing as a whole.
      RemoveIntermediateLineUndoFrames(window.undo);
      // The caption is checked so that a frame pushed by some other action is not undone when the
      // drawing has none on top.
      if (const int label = UndoTopLabel(window); label == kUndoDraw || label == kUndoInsertVertex)
        RollBackUndoFrame(window);
      DeselectAllBruteForce(window);
      break;
    case OP_PAN:
      EndPan(window);
      break;
    case OP_SELECTRECT:
      // The objects inside the band so far stay selected, and the marks say so.
      EndSelectOperation(window);
      break;
    case OP_ROTATETOMOUSE:
      break;
    case OP_INSERT:
      EndDrawing(window);
      DeselectAllBruteForce(window);
      break;
    case OP_DRAG:
    case OP_PASTE:
      CaptureMouse(window, false);
      // The drag marks are cleared before the rollback, which restores the records and rebuilds
      // the selection from what they hold.
      PostDragCleanup(window);
      if (const int label = UndoTopLabel(window); label == kUndoDrag || label == kUndoPaste)
        RollBackUndoFrame(window);
      DeselectAllBruteForce(window);
      break;
    case OP_PREDRAG:
      CaptureMouse(window, false);
      DeselectAllBruteForce(window);
      break;
    default:
      break;
  }
  RequestRedraw(window);
  // Must precede UpdateHighlight and NotifyToolbar, so that both see an idle window.
  window.operation = OP_NONE;
  window.operationButton = 0;
  window.panByKey = false;
  window.grab = {};
  UpdateHighlight(window, window.mouseX, window.mouseY);
  NotifyToolbar(window);
}

bool ShowSelectionProperties(MAPWINDATA& window, bool withUndo) {
  // Move mode has no page of its own, so the sheet opens for the mode the window returns to.
  const int32_t type = window.editMode == EM_MOVE ? window.previousMode : window.editMode;
  // Pushed before the sheet opens, because the sheet writes to the map itself. If it is cancelled,
  // or the hook is empty, the frame is withdrawn and the redo stack stays.
  if (withUndo) PushUndoFrame(window, kUndoPropertyChange);
  const bool confirmed = window.hooks.properties && window.hooks.properties(type);
  if (withUndo) {
    if (confirmed) {
      CompleteUndoableAction(window);
      NotifyInfoBar(window);
      NotifyToolbar(window);
    } else {
      WithdrawUndoFrame(window);
    }
  }
  // The sheet may have given sidedefs other sectors.
  if (confirmed) RefreshHighlight(window);
  RequestRedraw(window);
  return confirmed;
}

void ShowContextMenu(MAPWINDATA& window, int32_t x, int32_t y) {
  // Stored before the hook runs: FillRedrawParams places the cross from this point.
  window.contextX = ClampToInt16(x);
  window.contextY = ClampToInt16(y);
  if (window.settings.contextcross) {
    window.contextCrossShown = true;
    RequestRedraw(window);
  }
  if (window.hooks.contextMenu) window.hooks.contextMenu(window.contextX, window.contextY);
  // The hook returns only after the menu has closed and its command has run, so the cross can go
  // now.
  if (window.contextCrossShown) {
    window.contextCrossShown = false;
    RequestRedraw(window);
  }
  if (window.operation == OP_NONE) UpdateHighlight(window, window.mouseX, window.mouseY);
}

}  // namespace tessaly
