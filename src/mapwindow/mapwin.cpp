/*
 * Builds a map window's record from configuration and settings, and supplies the small services
 * the rest of the window code leans on. Settings are first read into a MAPWINSETTINGS, from which
 * CreateMapWindowData fills a new record and ApplyMapWinSettings refreshes an open one. Requests
 * to the widget pass through hooks that may be empty. The undo helpers expect a pushed frame to be
 * completed, withdrawn or rolled back, and FillRedrawParams turns the record's present state into
 * the input of one drawn frame.
 */
#include "mapwindow/mapwin.h"

#include <algorithm>
#include <utility>

#include "mapwindow/mapwin_mouse.h"
#include "mapwindow/mapwin_selection.h"

namespace tessaly {

namespace {

// A null tree and a missing key both give the fallback, so callers need no check of their own.
int32_t IntegerOr(const CONFIG* config, std::u16string_view key, int32_t fallback) {
  return config && ConfigNodeExists(config, key) ? ConfigGetInteger(config, key) : fallback;
}

// Any number other than 0 counts as true, negative ones included.
bool FlagOr(const CONFIG* config, std::u16string_view key, bool fallback) {
  return IntegerOr(config, key, fallback ? 1 : 0) != 0;
}

// A grid spacing as the view keeps it: 1 .. 65535 (a setting of 0 or less counts as 1).
uint16_t Spacing(int32_t value) { return static_cast<uint16_t>(std::clamp(value, 1, 65535)); }

}  // namespace

MAPWINSETTINGS MapWinSettingsFromConfig(const CONFIG* editorConfig,
                                        const std::array<int32_t, kNumShortcuts>& shortcutCodes,
                                        const RENDEROPTIONS& render) {
  const CONFIG* c = editorConfig;
  MAPWINSETTINGS s;
  // Each fallback is the field's own initial value, so the defaults are written once, in the
  // structures' declarations. A negative threshold is raised to 0, with which the first move of a
  // press on an object already drags it.
  s.dragthreshold = std::max(0, IntegerOr(c, u"dragthreshold", s.dragthreshold));
  s.additiveselect = FlagOr(c, u"additiveselect", s.additiveselect);
  s.nothingdeselects = FlagOr(c, u"nothingdeselects", s.nothingdeselects);
  s.contextmenus = FlagOr(c, u"contextmenus", s.contextmenus);
  s.contextcross = FlagOr(c, u"contextcross", s.contextcross);
  s.newthingdialogue = FlagOr(c, u"newthingdialogue", s.newthingdialogue);
  s.newsectordialogue = FlagOr(c, u"newsectordialogue", s.newsectordialogue);
  s.undostitch = FlagOr(c, u"undostitch", s.undostitch);
  s.zoomspeed = IntegerOr(c, u"zoomspeed", s.zoomspeed);
  s.zoommouse = FlagOr(c, u"zoommouse", s.zoommouse);
  s.scrollspeed = IntegerOr(c, u"scrollspeed", s.scrollspeed);
  s.draw = DrawSettingsFromConfig(c);
  s.stitch = StitchSettingsFromConfig(c);
  s.render = render;

  MAPWINKEYS& k = s.keys;
  k.quickMove = shortcutCodes[SCK_EDITQUICKMOVE];
  k.drawSector = shortcutCodes[SCK_DRAWSECTOR];
  k.backtrackDraw = shortcutCodes[SCK_BACKTRACKDRAW];
  k.quickDrag = shortcutCodes[SCK_QUICKDRAG];
  k.quickFOF = shortcutCodes[SCK_QUICKFOF];
  k.scrollUp = shortcutCodes[SCK_SCROLLUP];
  k.scrollDown = shortcutCodes[SCK_SCROLLDOWN];
  k.scrollLeft = shortcutCodes[SCK_SCROLLLEFT];
  k.scrollRight = shortcutCodes[SCK_SCROLLRIGHT];
  k.zoomIn = shortcutCodes[SCK_ZOOMIN];
  k.zoomOut = shortcutCodes[SCK_ZOOMOUT];

  MAPWINDEFAULTS& d = s.newWindow;
  d.gridX = IntegerOr(c, u"cxgrid", d.gridX);
  d.gridY = IntegerOr(c, u"cygrid", d.gridY);
  d.gridOffsetX = IntegerOr(c, u"xoffgrid", d.gridOffsetX);
  d.gridOffsetY = IntegerOr(c, u"yoffgrid", d.gridOffsetY);
  d.showGrid = FlagOr(c, u"gridshow", d.showGrid);
  d.showGrid64 = FlagOr(c, u"grid64show", d.showGrid64);
  d.showAxes = FlagOr(c, u"drawaxes", d.showAxes);
  d.vertexSnapDistance = IntegerOr(c, u"vertexsnapdistance", d.vertexSnapDistance);
  d.lineSnapDistance = IntegerOr(c, u"linesnapdistance", d.lineSnapDistance);
  // The configuration holds signed integers, so the flags are cast to signed for the fallback and
  // back again; the bits survive the round trip.
  d.lineColourFlags =
      static_cast<uint32_t>(IntegerOr(c, u"linecolourflags", static_cast<int32_t>(d.lineColourFlags)));
  d.showGyrePath = FlagOr(c, u"showgyrepath", d.showGyrePath);
  d.autostitch = FlagOr(c, u"defaultstitch", d.autostitch);
  // Bits that are no snap flag are dropped: a configured 7 (binary 0111) masked with 1 | 4 | 8
  // leaves 5, grid and vertices.
  d.snapFlags = static_cast<uint8_t>(IntegerOr(c, u"defaultsnap", d.snapFlags) &
                                     (SNAP_GRID | SNAP_VERTICES | SNAP_LINEDEFS));
  return s;
}

MapWinPtr CreateMapWindowData(MapPtr map, std::string_view lumpName, const CONFIG* gameConfig,
                              const CONFIG* mapOptions, const MAPWINSETTINGS& settings) {
  auto window = std::make_unique<MAPWINDATA>();
  MAPWINDATA& w = *window;
  w.map = std::move(map);
  // Cut to the 8 characters a lump name may have; a shorter name passes whole. The string is a
  // copy, so the caller's view need not outlive the call.
  w.lumpName = std::string(lumpName.substr(0, 8));
  w.gameConfig = gameConfig;
  w.mapOptions = mapOptions;
  w.settings = settings;
  // Taken from w.map after the move above, since the parameter is empty by then. The undo state
  // holds a plain pointer, so replacing the window's map means setting this again.
  w.undo.map = w.map.get();
  w.undo.things = ConfigGetSubsection(gameConfig, u"__things");
  w.skyFlat = ConfigGetStringValueA(gameConfig, u"sky").substr(0, 8);
  w.thingTemplate.angle = 0;
  w.thingTemplate.type = static_cast<uint16_t>(ConfigGetInteger(gameConfig, u"defaultthing"));
  w.thingTemplate.flags = static_cast<uint16_t>(ConfigGetInteger(gameConfig, u"defaultthingflags"));

  const MAPWINDEFAULTS& d = settings.newWindow;
  MAPVIEW& v = w.view;
  v.gridX = Spacing(d.gridX);
  v.gridY = Spacing(d.gridY);
  v.gridOffsetX = ClampToInt16(d.gridOffsetX);
  v.gridOffsetY = ClampToInt16(d.gridOffsetY);
  v.showGrid = d.showGrid;
  v.showGrid64 = d.showGrid64;
  v.showAxes = d.showAxes;
  // A negative distance from the configuration becomes 0.
  v.vertexSnapDistance = std::max(0, d.vertexSnapDistance);
  v.lineSnapDistance = std::max(0, d.lineSnapDistance);
  v.lineColourFlags = d.lineColourFlags;
  v.resizePending = true;
  // Set through SetZoom rather than by assignment, as it also takes the render options;
  // ApplyMapWinSettings repeats the call for the same reason.
  SetZoom(v, 1.0, settings.render);
  w.snapFlags = d.snapFlags;
  w.autostitch = d.autostitch;
  w.showGyrePath = d.showGyrePath;
  return window;
}

// Only the stored settings and the zoom are renewed. The grid, snapping and autostitch of an open
// window stay as they are, because the newWindow defaults are read at creation alone.
void ApplyMapWinSettings(MAPWINDATA& window, const MAPWINSETTINGS& settings) {
  window.settings = settings;
  SetZoom(window.view, window.view.zoom, settings.render);
}

void NotifyInfoBar(MAPWINDATA& window) {
  if (window.hooks.infoBar) window.hooks.infoBar();
}

void NotifyToolbar(MAPWINDATA& window) {
  if (window.hooks.toolbar) window.hooks.toolbar();
}

void NotifyStatusBar(MAPWINDATA& window, uint32_t parts) {
  if (window.hooks.statusBar) window.hooks.statusBar(parts);
}

void Beep(MAPWINDATA& window) {
  if (window.hooks.beep) window.hooks.beep();
}

void SetWindowCursor(MAPWINDATA& window, MapCursor cursor) {
  // Recorded even when the hook is empty, because WaitCursor reads this field to know what to put
  // back.
  window.cursor = cursor;
  if (window.hooks.setCursor) window.hooks.setCursor(cursor);
}

void CaptureMouse(MAPWINDATA& window, bool grab) {
  if (window.hooks.capture) window.hooks.capture(grab);
}

WaitCursor::WaitCursor(MAPWINDATA& window) : window_(window) {
  // Calls the hook directly and leaves window.cursor alone; SetWindowCursor would overwrite the
  // shape the destructor has to restore.
  if (window_.hooks.setCursor) window_.hooks.setCursor(MapCursor::Wait);
}

WaitCursor::~WaitCursor() {
  // Reads the field at this moment, so a cursor set during the long action is the one that appears
  // afterwards.
  if (window_.hooks.setCursor) window_.hooks.setCursor(window_.cursor);
}

void InitEdgeScrollBoundaries(MAPWINDATA& window, int32_t x, int32_t y) {
  const int32_t w = window.view.width, h = window.view.height;
  EDGESCROLLLIMITS& e = window.edgeScroll;
  // A mouse that starts inside the margin sets the limit where it is, on each side
  // alike, so the view scrolls only once it moves further towards the edge (a limit one
  // past the mouse on the left and top would scroll from the first tick).
  e.left = std::min(x, 32);
  // With a width of 640, a start at x = 300 gives the limit 607, and a start at x = 620, inside
  // the margin, gives 620.
  e.right = x < w - 32 ? w - 33 : x;
  e.top = std::min(y, 32);
  e.bottom = y < h - 32 ? h - 33 : y;
}

int32_t MouseMapX(const MAPWINDATA& window) { return XMOUSE_WIN_TO_MAP(window.view, window.mouseX); }
int32_t MouseMapY(const MAPWINDATA& window) { return YMOUSE_WIN_TO_MAP(window.view, window.mouseY); }
float MouseMapXFloat(const MAPWINDATA& window) { return XMOUSE_WIN_TO_MAP_FLOAT(window.view, window.mouseX); }
float MouseMapYFloat(const MAPWINDATA& window) { return YMOUSE_WIN_TO_MAP_FLOAT(window.view, window.mouseY); }

// ---------------------------------------------------------------------------------
// Undo.

void PushUndoFrame(MAPWINDATA& window, int label) { CreateUndo(window.undo, label); }

// To be called once the action has succeeded: the redo frames describe a map that the new change
// has left behind, so they are dropped here and not when the frame is pushed.
void CompleteUndoableAction(MAPWINDATA& window) {
  ClearRedoStack(window.undo.redo);
  window.modified = true;
}

void WithdrawUndoFrame(MAPWINDATA& window) { WithdrawUndo(window.undo.undo); }

void RollBackUndoFrame(MAPWINDATA& window) {
  // Without a frame to undo nothing was restored, so the lists and the redo stack are left alone.
  if (!PerformUndo(window.undo)) return;
  // Undoing leaves a redo frame for the abandoned action; it is dropped so that Redo cannot bring
  // that action back, while older redo frames remain.
  WithdrawRedo(window.undo.redo);
  AfterRecordsRestored(window);
}

int UndoTopLabel(const MAPWINDATA& window) {
  return window.undo.undo ? GetUndoTopStringIndex(*window.undo.undo) : 0;
}

void AfterRecordsRestored(MAPWINDATA& window) {
  // The highlight goes first, since its index may now name another record or none. The selection
  // is then rebuilt, and clearing the flag after that records that the work is done.
  ClearHighlightBruteForce(window);
  RebuildSelection(window);
  window.undo.selectionMustBeRebuilt = false;
  RequestRedraw(window);
}

// ---------------------------------------------------------------------------------
// One frame of the plan view.

void FillRedrawParams(const MAPWINDATA& window, REDRAWPARAMS& params) {
  const MAP& map = *window.map;
  params.editMode = window.editMode;
  params.operation = window.operation;
  params.insertMode = window.insertMode;
  params.view = window.view;
  // A pointer and not a copy: the parameters must not be used after the window is gone.
  params.selection = &window.selection;
  params.highlightKind = window.highlight.kind;
  params.highlightTag = 0;
  // The index is checked against the map's present count, so a highlight left over from a larger
  // map gives tag 0 instead of a read past the array.
  const int32_t h = window.highlight.index;
  if (window.highlight.kind == OBJ_LINEDEF && h >= 0 && h < map.iLinedefs)
    params.highlightTag = static_cast<uint16_t>(map.linedefs[h].tag);
  else if (window.highlight.kind == OBJ_SECTOR && h >= 0 && h < map.iSectors)
    params.highlightTag = static_cast<uint16_t>(map.sectors[h].tag);

  params.flags = 0;
  if (window.contextCrossShown) {
    int32_t x = XMOUSE_WIN_TO_MAP(window.view, window.contextX);
    int32_t y = YMOUSE_WIN_TO_MAP(window.view, window.contextY);
    // The cross is snapped with the window's own flags, so it marks the snapped map point and not
    // the raw pixel of the click.
    RequiredSnapping(window, window.snapFlags, x, y);
    params.flags |= RDF_CONTEXTCROSS;
    params.crossX = ClampToInt16(x);
    params.crossY = ClampToInt16(y);
  }
  // -1 stands for no type. The path is flagged only when the configuration supplies both types;
  // with one of them missing both fields stay -1.
  params.gyreAxisType = params.gyreAxisLineType = -1;
  if (window.showGyrePath) {
    const CONFIG* gyre = ConfigGetSubsection(window.gameConfig, u"gyre");
    auto type = [&](std::u16string_view key) {
      return gyre && ConfigNodeExists(gyre, key) ? ConfigGetInteger(gyre, key) : -1;
    };
    const int32_t axis = type(u"axistransfer"), line = type(u"axistransferline");
    if (axis >= 0 && line >= 0) {
      params.flags |= RDF_GYREPATH;
      params.gyreAxisType = axis;
      params.gyreAxisLineType = line;
    }
  }

  // Reset for every operation, so parameters reused from an earlier frame carry no stale anchor or
  // cursor into one that has none.
  params.hasAnchor = false;
  params.anchorX = params.anchorY = params.cursorX = params.cursorY = 0;
  switch (window.operation) {
    case OP_DRAW:
    case OP_INSERT: {
      int32_t ax, ay;
      // Only a drawing with a vertex already placed has an anchor; before that, and in OP_INSERT,
      // just the snapped cursor is given.
      if (window.operation == OP_DRAW && GetLastDrawnVertexPosition(window, ax, ay)) {
        params.hasAnchor = true;
        params.anchorX = static_cast<float>(ax);
        params.anchorY = static_cast<float>(ay);
      }
      int32_t x = MouseMapX(window), y = MouseMapY(window);
      RequiredSnapping(window, InsertionSnapFlags(window), x, y);
      params.cursorX = static_cast<float>(x);
      params.cursorY = static_cast<float>(y);
      break;
    }
    // The band uses unrounded map positions, as UpdateRubberBand does, so the drawn rectangle
    // matches the one that selects.
    case OP_SELECTRECT:
      params.hasAnchor = true;
      params.anchorX = window.rubberX;
      params.anchorY = window.rubberY;
      params.cursorX = MouseMapXFloat(window);
      params.cursorY = MouseMapYFloat(window);
      break;
    case OP_ROTATETOMOUSE:
      params.cursorX = static_cast<float>(MouseMapX(window));
      params.cursorY = static_cast<float>(MouseMapY(window));
      break;
    default:
      break;
  }
}

}  // namespace tessaly
