// The keys a map window handles itself (the zoom step they ask for is mapwin_view's).
#include <algorithm>

#include "config/keyboard.h"
#include "engine/drawing.h"
#include "engine/fof_model.h"
#include "mapwindow/mapwin_internal.h"
#include "mapwindow/mapwin_mouse.h"
#include "mapwindow/mapwin_selection.h"
#include "mapwindow/mapwin_view.h"

namespace tessaly {

namespace {

// A binding of 0 means the action has no key and matches nothing. Otherwise the whole code must
// match, modifier bits included.
bool Bound(int32_t binding, int32_t code) { return binding != 0 && binding == code; }
// Releases are matched by the key alone: the modifiers may have been let go first.
bool SameKey(int32_t binding, int32_t code) {
  return binding != 0 && (binding & SKC_KEYMASK) == (code & SKC_KEYMASK);
}

// Asks for exactly one selected linedef, no running operation, and lines or any-object mode before
// the configuration is looked at. Without a "specials" section the answer is no.
bool CanLineEditFOF(const MAPWINDATA& window) {
  if (window.selection.linedefs.count() != 1 || window.operation != OP_NONE) return false;
  if (window.editMode != EM_LINES && window.editMode != EM_ANY) return false;
  const CONFIG* fofs = ConfigGetSubsection(window.gameConfig, u"fofs");
  const CONFIG* specials = ConfigGetSubsection(fofs, u"specials");
  return specials && IsFOFLinedef(*window.map, window.selection.linedefs.items.front(), specials);
}

}  // namespace

// Bindings are tried in a fixed order and the first match ends the search, so when two actions
// share a key the one tested earlier gets it. A bound key returns true even when its action is
// refused with a beep; only code 0 or an unbound key returns false.
bool MapKeyDown(MAPWINDATA& window, int32_t code, bool autoRepeat) {
  if (code == 0) return false;
  const MAPWINKEYS& keys = window.settings.keys;
  const int32_t mode = window.editMode;

  if (Bound(keys.quickMove, code)) {
    // Holding the key repeats it; the pan it began goes on.
    if (!autoRepeat && mode != EM_MOVE) {
      CancelCurrentOperation(window);
      StartPan(window, true);
    }
    return true;
  }
  if (Bound(keys.drawSector, code)) {
    CancelCurrentOperation(window);
    ClearHighlight(window);
    // A mode outside this range still loses its operation and highlight above, but nothing is
    // inserted.
    if (mode >= EM_ANY && mode <= EM_THINGS)
      BeginInsertOperation(window, mode == EM_VERTICES ? INS_VERTEX
                                   : mode == EM_THINGS ? INS_THING
                                                       : INS_LINES);
    return true;
  }
  if (Bound(keys.backtrackDraw, code)) {
    // Only clicks after the first have their own frame; the first is the whole drawing's.
    if (window.operation == OP_DRAW && window.drawing && UndoTopLabel(window) == kIntermediateLineUndoLabel) {
      // The map is rolled back before the drawing's own state is popped, and the grids come last
      // because they are recalculated from both.
      RollBackUndoFrame(window);
      PopDrawOpState(window.drawop);
      RecalcDrawOpMOGs(*window.map, window.drawop);
      RequestRedraw(window);
    } else {
      Beep(window);
    }
    return true;
  }
  if (Bound(keys.quickDrag, code)) {
    if (window.operation == OP_NONE && SelectionCount(window) > 0 && !window.lockPositions) {
      // The grab is checked between these two steps so that the drag begins with either a selected
      // object or none. The update afterwards applies the last known mouse position at once,
      // without waiting for a move.
      BeginPreDrag(window);
      // The selection follows the mouse; an unselected object under it does not lead.
      if (!ObjectSelected(window, window.grab.kind, window.grab.index)) window.grab = {};
      BeginDragOperation(window);
      UpdateDraggingState(window, window.mouseX, window.mouseY);
    } else {
      Beep(window);
    }
    return true;
  }
  if (Bound(keys.quickFOF, code)) {
    const bool sectors = window.selection.sectors.count() > 0 && window.operation == OP_NONE &&
                         (mode == EM_SECTORS || mode == EM_ANY);
    // A missing hook ends in the same beep as an unsuitable selection.
    if ((sectors || CanLineEditFOF(window)) && window.hooks.quickFOF)
      window.hooks.quickFOF();
    else
      Beep(window);
    return true;
  }
  const std::pair<int32_t, uint8_t> scrolls[] = {{keys.scrollUp, KSF_UP},
                                                 {keys.scrollDown, KSF_DOWN},
                                                 {keys.scrollLeft, KSF_LEFT},
                                                 {keys.scrollRight, KSF_RIGHT}};
  for (const auto& [binding, flag] : scrolls)
    if (Bound(binding, code)) {
      // Directions are separate bits, so up and left can be held together; each stays set until
      // MapKeyUp clears it.
      if (!autoRepeat) window.keyScroll |= flag;
      return true;
    }
  if (Bound(keys.zoomIn, code) || Bound(keys.zoomOut, code)) {
    ZoomMapWindow(window, Bound(keys.zoomIn, code));
    return true;
  }
  return false;
}

// No test returns early, so one release clears each scroll direction whose binding shares the key,
// even if the bindings differ in modifiers. Clearing a bit that is not set changes nothing.
void MapKeyUp(MAPWINDATA& window, int32_t code) {
  const MAPWINKEYS& keys = window.settings.keys;
  if (SameKey(keys.quickMove, code) && window.operation == OP_PAN && window.panByKey) EndPan(window);
  if (SameKey(keys.scrollUp, code)) window.keyScroll &= static_cast<uint8_t>(~KSF_UP);
  if (SameKey(keys.scrollDown, code)) window.keyScroll &= static_cast<uint8_t>(~KSF_DOWN);
  if (SameKey(keys.scrollLeft, code)) window.keyScroll &= static_cast<uint8_t>(~KSF_LEFT);
  if (SameKey(keys.scrollRight, code)) window.keyScroll &= static_cast<uint8_t>(~KSF_RIGHT);
}

}  // namespace tessaly
