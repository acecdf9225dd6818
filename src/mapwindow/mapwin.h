// The record of one map window (`MAPWINDATA`) with what it is handed from outside: the
// editor settings it uses (`MAPWINSETTINGS`) and the hooks through which it asks its
// widget to do what only a window can (`MAPWINHOOKS`). No Qt: the widget turns its
// events into the records of mapwin_events.h and fills the hooks.
//
// Design notes: the invariants of a window's record.
// - Lists are marks. Each of the four selection lists names exactly the records of its
//   kind whose selected byte is not zero (bit 0 selected, bit 1 tentatively selected by
//   the rubber band in progress), each once, in the order they were selected. Every
//   operation changes both together; after anything that restores or renumbers records
//   (undo, redo, a drag's stitching, a paste) the lists are rebuilt from the marks
//   (RebuildSelectionFromMarks keeps the order of what survives). Adding an object that
//   is already selected keeps its place.
// - The highlight marks agree with the record: with no highlight no highlighted byte is
//   set; a highlighted vertex, linedef or thing sets exactly its own byte; a highlighted
//   sector sets exactly the bytes of the linedefs with a sidedef facing it. Whatever
//   restores or renumbers records clears every highlighted byte first.
// - Drag marks live only inside a drag or a paste. VEF_DRAGGING, LEF_CHANGING, the
//   re-sectoring, loop and enclosure marks, the auxiliary selection and the drag's loops
//   exist only while the operation is OP_DRAG or OP_PASTE (and for the length of a
//   transform command); every way out of those operations clears them.
// - Drawing marks (VEF_DRAWN, LEF_DRAWN, LEF_SIDES_PENDING) exist only while a drawing
//   is begun, that is in OP_INSERT for lines, rectangles and vertices, and in OP_DRAW.
// - The window owns its map, its undo and redo stacks, its drawing and its grids; two
//   windows share nothing but what they are handed (configurations, settings). Nothing
//   here reads a global.
// - Every action that pushes an undo frame either completes (the redo stack is cleared
//   and the map marked modified) or withdraws the frame again, leaving the redo stack and
//   the modified flag as they were; a refused or failed action beeps.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "config/keyboard.h"
#include "config/options.h"
#include "engine/drawing.h"
#include "engine/fof_control.h"
#include "engine/mapobjgrid.h"
#include "engine/sectors.h"
#include "engine/selection.h"
#include "engine/stitching.h"
#include "engine/undo.h"
#include "foundation/config.h"
#include "render/editmodes.h"
#include "render/mapview.h"
#include "render/model3d.h"
#include "render/planview.h"
#include "render/texture.h"
#include "wad/map.h"
#include "wad/soc.h"

namespace tessaly {

struct WAD;

// Object kinds share the numbers of the edit modes that show them.
constexpr int32_t OBJ_NONE = 0;
constexpr int32_t OBJ_VERTEX = EM_VERTICES;
constexpr int32_t OBJ_LINEDEF = EM_LINES;
constexpr int32_t OBJ_SECTOR = EM_SECTORS;
constexpr int32_t OBJ_THING = EM_THINGS;

// A reference to one map object.
struct MAPOBJREF {
  int32_t kind = OBJ_NONE;
  int32_t index = -1;
  bool operator==(const MAPOBJREF&) const = default;
};

// Snap flags of a window.
constexpr uint8_t SNAP_GRID = 0x1;
constexpr uint8_t SNAP_VERTICES = 0x4;
constexpr uint8_t SNAP_LINEDEFS = 0x8;

// Key-scroll flags, set while a scroll key is held.
constexpr uint8_t KSF_UP = 0x1;
constexpr uint8_t KSF_DOWN = 0x2;
constexpr uint8_t KSF_LEFT = 0x4;
constexpr uint8_t KSF_RIGHT = 0x8;

// Status-bar parts (the bits the window hands to its statusBar hook).
constexpr uint32_t SBP_MODE = 0x1;
constexpr uint32_t SBP_SECTORS = 0x2;
constexpr uint32_t SBP_LINEDEFS = 0x4;
constexpr uint32_t SBP_SIDEDEFS = 0x8;
constexpr uint32_t SBP_VERTICES = 0x10;
constexpr uint32_t SBP_THINGS = 0x20;
constexpr uint32_t SBP_GRID = 0x40;
constexpr uint32_t SBP_ZOOM = 0x80;
constexpr uint32_t SBP_COORDS = 0x100;
constexpr uint32_t SBP_GAME = 0x200;

// Undo captions (string-table numbers) of the window's own actions.
constexpr int kUndoPropertyChange = 44;
constexpr int kUndoDrag = 50;
constexpr int kUndoInsertVertex = 51;
constexpr int kUndoDraw = 52;
constexpr int kUndoPaste = 58;
constexpr int kUndoInsertThing = 60;
constexpr int kUndoInsertSector = 78;
constexpr int kUndoRotateThings = 122;
constexpr int kUndoAutostitch = 193;

// The cursor shapes a window asks for: the arrow, move mode's cursor (resource 104),
// the panning hand (105) and the wait cursor of long actions.
enum class MapCursor { Arrow, Move, Pan, Wait };

// The shortcut codes (shifted virtual-key codes, config/keyboard.h) of the keys the window
// handles itself; 0 binds nothing.
struct MAPWINKEYS {
  int32_t quickMove = 0, drawSector = 0, backtrackDraw = 0, quickDrag = 0, quickFOF = 0;
  int32_t scrollUp = 0, scrollDown = 0, scrollLeft = 0, scrollRight = 0;
  int32_t zoomIn = 0, zoomOut = 0;
};

// A new window's starting state, from the editor configuration.
struct MAPWINDEFAULTS {
  int32_t gridX = 32, gridY = 32, gridOffsetX = 0, gridOffsetY = 0;  // "cxgrid" ... "yoffgrid"
  bool showGrid = true, showGrid64 = false, showAxes = true;         // "gridshow", "grid64show", "drawaxes"
  int32_t vertexSnapDistance = 8, lineSnapDistance = 6;           // "vertexsnapdistance", "linesnapdistance"
  uint32_t lineColourFlags = 3;                                   // "linecolourflags"
  bool showGyrePath = false;                                      // "showgyrepath"
  bool autostitch = true;                                         // "defaultstitch"
  uint8_t snapFlags = SNAP_GRID | SNAP_VERTICES | SNAP_LINEDEFS;  // "defaultsnap"
};

// The editor settings a window uses, made by its owner from the editor configuration and
// handed in again whenever the options change.
struct MAPWINSETTINGS {
  int32_t dragthreshold = 2;  // pixels a press must move before it drags
  bool additiveselect = false;
  bool nothingdeselects = true;
  bool contextmenus = true;
  bool contextcross = true;
  bool newthingdialogue = false;
  bool newsectordialogue = false;
  bool undostitch = true;   // a drop that stitches gets its own "Autostitch" frame
  int32_t zoomspeed = 200;  // per mille
  bool zoommouse = true;
  int32_t scrollspeed = 9;
  DRAWSETTINGS draw;
  STITCHSETTINGS stitch;
  RENDEROPTIONS render;
  MAPWINKEYS keys;
  MAPWINDEFAULTS newWindow;
};

// The settings from an editor configuration tree (missing keys, or a null tree, give the
// defaults of a fresh "tessaly.cfg") and the live shortcut codes.
MAPWINSETTINGS MapWinSettingsFromConfig(const CONFIG* editorConfig,
                                        const std::array<int32_t, kNumShortcuts>& shortcutCodes,
                                        const RENDEROPTIONS& render);

// What the insert-sector dialogue asks for: it starts from the window's values and
// writes back what was chosen.
struct INSERTSECTORREQUEST {
  int32_t sides = 4;
  int32_t radius = 32;
  bool radiusToVertices = false;  // the radius reaches the vertices, not the middle of the sides
  bool snap = true;
};

// What the window asks its widget to do. Every hook may be empty (nothing happens, and a
// question counts as cancelled).
struct MAPWINHOOKS {
  std::function<void()> repaint;                  // the tick found a redraw requested
  std::function<void(MapCursor)> setCursor;       // the cursor over the client area
  std::function<void(bool grab)> capture;         // grab or release the mouse
  std::function<void(uint32_t parts)> statusBar;  // refresh these SBP_* parts from the record
  std::function<void()> infoBar;                  // the info bar shows the record's objects
  std::function<void()> toolbar;                  // the toolbar follows the record's state
  std::function<void()> beep;                     // an action found nothing to act on
  // The context menu at the client point, with the record's selection; the widget runs
  // the chosen command before returning.
  std::function<void(int32_t x, int32_t y)> contextMenu;
  // The property sheet of the selection, opening on the page of `type` (an edit mode:
  // EM_ANY, EM_VERTICES ... EM_THINGS); true when confirmed. It writes through the engine.
  std::function<bool(int32_t type)> properties;
  // The insert-sector dialogue; true when confirmed, the request then holding the choice.
  std::function<bool(INSERTSECTORREQUEST& request)> insertSector;
  // The quick FOF editor on the selection (the window checked that it applies).
  std::function<void()> quickFOF;
};

// The four edge-scroll limits in client pixels.
struct EDGESCROLLLIMITS {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The record of one map window. Fields follow the order of the window's description;
// window-system handles (window, device context, image lists) live in the widget.
struct MAPWINDATA {
  int32_t wadId = -1;          // the wad holding the map
  int32_t iwadId = -1;         // the game configuration's IWAD; -1 none
  int32_t resourceWadId = -1;  // the map options' "resourcewad"; -1 none
  const WAD* iwad = nullptr;
  MapPtr map;
  std::string lumpName;  // at most 8 characters
  int32_t editMode = EM_ANY;
  int32_t previousMode = EM_ANY;  // where EM_MOVE returns to
  int32_t operation = OP_NONE;
  MapCursor cursor = MapCursor::Arrow;
  int16_t mouseX = 0, mouseY = 0;  // last mouse position, client pixels
  bool mouseInWindow = false;
  MAPVIEW view;
  bool redrawRequested = false;
  MAPOBJREF highlight;
  MAPOBJREF grab;  // what was highlighted when the button went down
  SELECTION_SET selection;
  SELECTION_SET aux;  // the auxiliary selection: vertices and things only
  const CONFIG* gameConfig = nullptr;
  TEXCACHE flatCache, textureCache;
  std::unique_ptr<TEXTUREDIRECTORY> textureDirectory;
  std::array<uint32_t, 256> palette{};  // 0xRRGGBB from the IWAD's PLAYPAL
  DRAWOP drawop;
  bool drawing = false;  // a drawing is begun (BeginDrawOperation .. EndDrawOperation)
  uint8_t snapFlags = SNAP_GRID | SNAP_VERTICES | SNAP_LINEDEFS;
  int32_t anchorX = 0, anchorY = 0;  // drag anchor, map units
  bool deselectAfterwards = false;
  bool toggleOnRelease = false;
  UNDOSTATE undo;  // the map with its undo and redo stacks
  bool modified = false;
  DRAGRESECTORING dragResectoring;
  bool autostitch = true;
  THING thingTemplate{};
  const CONFIG* mapOptions = nullptr;
  int16_t contextX = 0, contextY = 0;  // context-menu point, client pixels
  float rubberX = 0, rubberY = 0;      // rubber-band start, map units
  EDGESCROLLLIMITS edgeScroll;
  uint8_t keyScroll = 0;  // KSF_*
  CONFIG* gameOptions = nullptr;
  int32_t identicalSectorSearch = 0;
  int32_t insertMode = INS_LINES;
  std::string skyFlat;  // the game configuration's "sky", at most 8 characters
  bool contextCrossShown = false;
  MAPHEADER header;
  bool headerModified = false;
  // What the window wrote into its wad for the save under way, so that a save that
  // fails can mark it modified again (mapwin_lifecycle's WriteMapBack and SaveEnded).
  bool wroteMapBack = false, wroteHeaderBack = false;
  CTRLSECCURSOR controlSectorCursor;
  bool showGyrePath = false;
  bool lockPositions = false;
  std::unique_ptr<MAPSURFACES> isometric;  // none while the plan view is shown

  // Not stored state of the map but of its window.
  MAPWINSETTINGS settings;
  MAPWINHOOKS hooks;
  // Which mouse button began the operation waiting for its release (0 none, or the
  // MouseButton of mapwin_events.h), and whether the pan follows the quick-move key.
  int32_t operationButton = 0;
  bool panByKey = false;
  int32_t wheelRemainder = 0;                // wheel delta not yet a whole step
  int32_t dragOffsetX = 0, dragOffsetY = 0;  // how far the drag in progress has moved its objects
  // Grids for what lies under the mouse, made again whenever the map's revision moved.
  MogPtr pointerVertexGrid, pointerLinedefGrid;

  MAPWINDATA() = default;
  MAPWINDATA(const MAPWINDATA&) = delete;  // the undo state points at the map
  MAPWINDATA& operator=(const MAPWINDATA&) = delete;
};

using MapWinPtr = std::unique_ptr<MAPWINDATA>;

// A window's record over the map: any-object mode, no operation, the view, grid, snapping
// and autostitch of a new window from the settings' defaults, the sky flat and the thing
// template ("defaultthing", "defaultthingflags") from the game configuration, and undo
// stacks that refresh thing fields from its "__things". The wads are left to the caller.
MapWinPtr CreateMapWindowData(MapPtr map, std::string_view lumpName, const CONFIG* gameConfig,
                              const CONFIG* mapOptions, const MAPWINSETTINGS& settings);

// Takes new settings (the editor options changed).
void ApplyMapWinSettings(MAPWINDATA& window, const MAPWINSETTINGS& settings);

// Sets the redraw-requested flag; the next tick repaints.
inline void RequestRedraw(MAPWINDATA& window) { window.redrawRequested = true; }

// Hook calls that do nothing when the hook is empty.
void NotifyInfoBar(MAPWINDATA& window);
void NotifyToolbar(MAPWINDATA& window);
void NotifyStatusBar(MAPWINDATA& window, uint32_t parts);
void Beep(MAPWINDATA& window);
void SetWindowCursor(MAPWINDATA& window, MapCursor cursor);
void CaptureMouse(MAPWINDATA& window, bool grab);

// Shows the wait cursor for its lifetime, then the window's own cursor again.
class WaitCursor {
 public:
  explicit WaitCursor(MAPWINDATA& window);
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  MAPWINDATA& window_;
};

// Arms edge scrolling for a new operation at the client point: each limit is 32 pixels
// from its edge (33 on the right and bottom, counted from the size), or where the mouse
// is when it starts nearer the edge than that.
void InitEdgeScrollBoundaries(MAPWINDATA& window, int32_t x, int32_t y);

// The map point under the last mouse position, rounded (clamped to 16 bits) and unrounded.
int32_t MouseMapX(const MAPWINDATA& window);
int32_t MouseMapY(const MAPWINDATA& window);
float MouseMapXFloat(const MAPWINDATA& window);
float MouseMapYFloat(const MAPWINDATA& window);

// Undo protocol of the window. An action pushes its frame, then either completes it
// (CompleteUndoableAction: redo cleared, map modified) or withdraws it (the redo stack and
// the modified flag untouched). RollBackUndoFrame undoes an action that already changed the
// map (the frame is restored and dropped, the redo stack left as it was).
void PushUndoFrame(MAPWINDATA& window, int label);
void CompleteUndoableAction(MAPWINDATA& window);
void WithdrawUndoFrame(MAPWINDATA& window);
void RollBackUndoFrame(MAPWINDATA& window);
// The top undo frame's caption, or 0 without an undo stack.
int UndoTopLabel(const MAPWINDATA& window);
// After anything restored or renumbered records behind the lists: highlighted bytes
// cleared, the lists rebuilt from the selected marks and corrected for the mode.
void AfterRecordsRestored(MAPWINDATA& window);

// The parameters of one plan-view frame of the window: mode, operation, view, selection,
// highlight tag and kind, the overlay's anchor and snapped cursor, the context cross and
// the Gyre path. The palette and render options are the caller's.
void FillRedrawParams(const MAPWINDATA& window, REDRAWPARAMS& params);

}  // namespace tessaly
