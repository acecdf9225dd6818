// Insertions and drawings: lines, rectangles, single vertices, things and polygonal
// sectors, each click through the engine's drawing (engine/drawing.h) with its undo frames.
#include <vector>

#include "engine/drawing.h"
#include "engine/editing.h"
#include "engine/things.h"
#include "mapwindow/mapwin_internal.h"
#include "mapwindow/mapwin_mouse.h"
#include "mapwindow/mapwin_select_marks.h"
#include "mapwindow/mapwin_selection.h"

namespace tessaly {

namespace {

// Things are left out, since neither line drawing nor sector insertion adds any.
constexpr uint32_t kDrawStatusParts = SBP_SECTORS | SBP_LINEDEFS | SBP_SIDEDEFS | SBP_VERTICES;

// One click of the drawing; -1 when the engine refused it (nothing changed), else what
// DrawToNewVertex answered (0: the drawing is complete).
int DrawClick(MAPWINDATA& window, int32_t x, int32_t y) {
  const int result = DrawToNewVertex(*window.map, window.drawop, window.mapOptions, x, y, window.autostitch);
  // A split linedef's new half inherits the selected mark.
  SyncListsWithMarks(window);
  // The refused flag outranks the result, so callers can tell a click that placed nothing (-1)
  // from one that completed the drawing (0).
  return window.drawop.refused ? -1 : result;
}

}  // namespace

// Does nothing unless a drawing is open, and clears the flag afterwards, so a second call is
// harmless.
void EndDrawing(MAPWINDATA& window) {
  if (!window.drawing) return;
  EndDrawOperation(*window.map, window.drawop, window.mapOptions, window.skyFlat);
  window.drawing = false;
}

// Only arms the insertion. No undo frame is pushed until DoInsertOperation handles the first
// click, so the map has no step to undo yet.
void BeginInsertOperation(MAPWINDATA& window, int32_t insertMode) {
  InitEdgeScrollBoundaries(window, window.mouseX, window.mouseY);
  window.insertMode = insertMode;
  DeselectAll(window);
  window.operation = OP_INSERT;
  window.operationButton = 0;
  if (insertMode == INS_LINES || insertMode == INS_RECTANGLE || insertMode == INS_VERTEX) {
    BeginDrawOperation(window.drawop, *window.map, window.settings.draw);
    window.drawing = true;
  }
  RequestRedraw(window);
  NotifyToolbar(window);
}

// Handles the first click of an armed insertion. A thing or a single vertex is finished here,
// while lines and rectangles move on to OP_DRAW with the drawing still open, for
// PlaceDrawingVertex to continue.
void DoInsertOperation(MAPWINDATA& window, int32_t x, int32_t y) {
  DeselectAll(window);
  if (window.insertMode == INS_THING) {
    EditorInsertThing(window, x, y);
    window.operation = OP_NONE;
  } else if (window.drawing) {
    const bool vertexOnly = window.insertMode == INS_VERTEX;
    // The frame must come before the click, because the click changes the map.
    PushUndoFrame(window, vertexOnly ? kUndoInsertVertex : kUndoDraw);
    if (DrawClick(window, x, y) < 0) {
      // Nothing was placed: the insertion stays armed for another click.
      WithdrawUndoFrame(window);
      Beep(window);
    } else {
      window.operation = OP_DRAW;
      if (vertexOnly) {
        EndDrawing(window);
        window.operation = OP_NONE;
        CompleteUndoableAction(window);
      }
    }
  }
  NotifyStatusBar(window, SBP_LINEDEFS | SBP_SIDEDEFS | SBP_VERTICES);
  NotifyToolbar(window);
}

// Closes the drawing before dropping the per-line frames, so that what remains to undo is one
// step: the frame DoInsertOperation pushed for the first click.
void FinishDrawing(MAPWINDATA& window) {
  EndDrawing(window);
  RemoveIntermediateLineUndoFrames(window.undo);
  window.operation = OP_NONE;
  CompleteUndoableAction(window);
  NotifyStatusBar(window, kDrawStatusParts);
  NotifyToolbar(window);
  RequestRedraw(window);
}

void PlaceDrawingVertex(MAPWINDATA& window) {
  int32_t x, y;
  SnappedMousePosition(window, window.snapFlags, x, y);
  if (window.insertMode == INS_LINES) {
    // The map frame and the draw state are pushed as a pair for each line. A refused click must
    // take both back, or the drawing's vertex list would no longer match the map.
    PushUndoFrame(window, kIntermediateLineUndoLabel);
    PushDrawOpState(window.drawop);
    int result;
    {
      WaitCursor wait(window);
      result = DrawClick(window, x, y);
    }
    if (result < 0) {
      WithdrawUndoFrame(window);
      PopDrawOpState(window.drawop);
      Beep(window);
      RequestRedraw(window);
    } else if (result > 0) {
      RequestRedraw(window);
    } else {
      FinishDrawing(window);
    }
  } else if (window.insertMode == INS_RECTANGLE) {
    int32_t sx, sy;
    // A rectangle needs width and height. If the mouse shares an x or y with the start corner, no
    // side is drawn and the drawing ends with just its first vertex.
    if (GetLastDrawnVertexPosition(window, sx, sy) && x != sx && y != sy) {
      WaitCursor wait(window);
      // Runs round from the start corner and back to it. With the start at (0, 0) and the mouse at
      // (64, 32) the clicks go to (64, 0), (64, 32), (0, 32) and (0, 0). No frames are pushed
      // here, so all sides belong to the first click's frame.
      const int32_t corners[4][2] = {{x, sy}, {x, y}, {sx, y}, {sx, sy}};
      for (const auto& corner : corners) {
        const int result = DrawClick(window, corner[0], corner[1]);
        if (result < 0) {
          Beep(window);
          break;
        }
        if (result == 0) break;
      }
    }
    FinishDrawing(window);
  } else {
    RequestRedraw(window);
  }
}

// On false, x and y are left untouched, so callers must test the result before using them.
bool GetLastDrawnVertexPosition(const MAPWINDATA& window, int32_t& x, int32_t& y) {
  if (!window.drawing || window.drawop.vertices.empty()) return false;
  const int32_t v = window.drawop.vertices.back();
  const MAP& map = *window.map;
  if (v < 0 || v >= map.iVertices) return false;
  x = map.vertices[v].x;
  y = map.vertices[v].y;
  return true;
}

// Returns false both when the engine adds no thing and when the properties dialogue is not
// confirmed; in either case no undo frame stays behind.
bool EditorInsertThing(MAPWINDATA& window, int32_t x, int32_t y) {
  MAP& map = *window.map;
  PushUndoFrame(window, kUndoInsertThing);
  const int32_t thing = AddThing(map, x, y);
  bool kept = thing >= 0;
  if (!kept) {
    WithdrawUndoFrame(window);
    Beep(window);
  } else {
    THING& t = map.things[thing];
    t.type = window.thingTemplate.type;
    t.flags = window.thingTemplate.flags;
    t.angle = window.thingTemplate.angle;
    // The template fields were written straight into the map, so the revision has to be raised
    // here.
    BumpRevision(map);
    SetThingPropertiesFromType(&map, thing, ConfigGetSubsection(window.gameConfig, u"__things"));
    if (window.settings.newthingdialogue) {
      AddObjectToSelection(window, OBJ_THING, thing);
      // The new thing is selected first so that the dialogue has it to work on. Without a
      // properties hook this counts as not confirmed, and the thing is rolled back.
      kept = window.hooks.properties && window.hooks.properties(EM_THINGS);
      DeselectAll(window);
      RemoveObjectFromSelection(window, OBJ_THING, thing);
    }
    if (kept)
      CompleteUndoableAction(window);
    else
      RollBackUndoFrame(window);
  }
  RequestRedraw(window);
  NotifyStatusBar(window, SBP_THINGS);
  NotifyToolbar(window);
  return kept;
}

void InsertPolygonalSector(MAPWINDATA& window, int32_t x, int32_t y) {
  DeselectAll(window);
  INSERTSECTORREQUEST request;
  request.radius = window.view.gridX;
  request.snap = (window.snapFlags & SNAP_GRID) != 0;
  // Leaving here needs no undo work, because the frame is pushed only after the request is
  // accepted.
  if (!window.hooks.insertSector || !window.hooks.insertSector(request)) return;
  MAP& map = *window.map;
  // The sector count before the insertion is the index of the first new one: with 5 sectors before
  // and 6 after, the loop below selects sector 5.
  const int32_t firstNewSector = map.iSectors;
  bool created;
  {
    // This scope ends the wait cursor before the properties dialogue can open.
    WaitCursor wait(window);
    PushUndoFrame(window, kUndoInsertSector);
    const MAPVIEW& v = window.view;
    created = CreatePolygonalSector(map, x, y, request.radius, request.sides, request.radiusToVertices,
                                    window.drawop, window.mapOptions, window.skyFlat, request.snap, v.gridX,
                                    v.gridY, v.gridOffsetX, v.gridOffsetY, window.settings.draw);
  }
  SyncListsWithMarks(window);
  if (!created) {
    WithdrawUndoFrame(window);
    Beep(window);
    return;
  }
  if (window.settings.newsectordialogue) {
    std::vector<int32_t> sectors;
    for (int32_t s = firstNewSector; s < map.iSectors; ++s) sectors.push_back(s);
    SelectObjects(window, OBJ_SECTOR, sectors);
    const bool confirmed = window.hooks.properties && window.hooks.properties(EM_SECTORS);
    DeselectAll(window);
    // The sector is already in the map, so the frame is rolled back rather than merely withdrawn.
    if (!confirmed) {
      RollBackUndoFrame(window);
      RequestRedraw(window);
      return;
    }
  }
  CompleteUndoableAction(window);
  RefreshHighlight(window);
  RequestRedraw(window);
  NotifyStatusBar(window, kDrawStatusParts);
}

}  // namespace tessaly
