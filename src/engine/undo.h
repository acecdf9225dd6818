// Undo and redo: stacks of whole-map snapshots that share unchanged records.
//
// Design notes.
// - A frame is a snapshot of the whole map: the five counts, a label (the string-table
//   number of the action's name) and, for each record kind, a run list. The runs of one
//   list cover indices 0 .. count-1 of that kind in order without gaps; an empty kind
//   has no runs.
// - A run is a stretch first..last of consecutive records with a pointer to saved
//   copies of exactly those records (whole in-memory records, editor tail included).
//   Whether a record changed since the previous frame is decided on its compared
//   prefix only (the k*CompareSize constants of map.h: disk fields plus the editor
//   fields that matter), which is why the map records carry explicit zero padding.
// - A run whose records are all unchanged since the previous frame shares that frame's
//   saved bytes instead of copying them; a run never straddles two runs of the
//   previous frame and never mixes changed and unchanged records. Moving one vertex
//   therefore costs three vertex runs, only the middle one copied, plus one shared run
//   per other kind.
// - Saved bytes live in data blocks owned by the stack. A run of a newer frame may
//   point into a block that was allocated for any older frame, so popping a frame
//   cannot know which blocks are still referenced: blocks are freed only with the
//   whole stack. Blocks are never reallocated once written, so run pointers stay valid.
// - Restoring copies whole records. The uncompared tail bytes of a shared run (marks,
//   a thing's type-derived fields) come from the frame that first stored them, so
//   after every restore the protocol below clears the transient marks, refreshes the
//   thing fields and tells the window to rebuild its selection from the restored
//   marks. Records past the restored counts are left as they are and are dead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/config.h"
#include "wad/map.h"

namespace tessaly {

// Label used for the per-vertex frames of a drawing in progress.
constexpr int kIntermediateLineUndoLabel = 332;

struct UNDORUN {
  int32_t first = 0, last = 0;    // inclusive
  const uint8_t* data = nullptr;  // saved records first..last, inside a block of the stack
};

using UNDORUNLIST = std::vector<UNDORUN>;

enum UndoKind : int { kUndoSectors, kUndoLinedefs, kUndoSidedefs, kUndoVertices, kUndoThings, kUndoKinds };

struct UNDOFRAME {
  int32_t iSectors = 0, iLinedefs = 0, iSidedefs = 0, iVertices = 0, iThings = 0;
  int label = 0;
  UNDORUNLIST runs[kUndoKinds];  // indexed by UndoKind
  size_t copiedBytes = 0;        // bytes of the data blocks allocated for this frame
};

struct UNDOSTACK {
  // Every block of saved record bytes ever allocated, in allocation order. Moving a
  // std::vector keeps its buffer, so growing this list never moves saved bytes.
  std::vector<std::vector<uint8_t>> blocks;
  size_t dataBytes = 0;  // total size of the blocks
  // frames[0] is the base frame (a complete copy); frames.back() is the top.
  std::vector<UNDOFRAME> frames;
};

using UndoStackPtr = std::unique_ptr<UNDOSTACK>;

// A new stack whose base frame copies the whole map (one copied run per non-empty kind).
UndoStackPtr CreateUndoStack(const MAP& map, int label);
// Appends a frame made from the map against the current top frame; the map is unchanged.
void PushNewUndoFrame(UNDOSTACK& stack, const MAP& map, int label);
// Sets the map's counts and records from the top frame; the stack is unchanged.
void PerformTopUndo(const UNDOSTACK& stack, MAP& map);
// Removes the top frame (data blocks stay); false and nothing changed on a one-frame stack.
bool PopUndoFrame(UNDOSTACK& stack);
bool UndoStackHasOnlyOneFrame(const UNDOSTACK& stack);
// The top frame's label.
int GetUndoTopStringIndex(const UNDOSTACK& stack);
// Frees the stack with every frame and block; the pointer becomes empty.
void FreeUndoStack(UndoStackPtr& stack);
// Total bytes of saved record data the stack holds.
size_t UndoStackDataBytes(const UNDOSTACK& stack);

// The run list for one kind of the current map (count records of recordSize bytes at
// array) against the previous frame's list of that kind; unchanged stretches share the
// previous bytes, changed and appended ones are copied into new blocks of the stack.
UNDORUNLIST CreateUndoItemList(UNDOSTACK& stack, const UNDORUNLIST& previous, const void* array,
                               int32_t count, size_t recordSize, size_t compareLength);
// A run holding a copy of records first..last of the array, in a new block of the stack.
UNDORUN CreateUndoListNodeFromData(UNDOSTACK& stack, int32_t first, int32_t last, size_t recordSize,
                                   const void* array);
// Copies every run's records back to their places in the array.
void ApplyUndoItemList(const UNDORUNLIST& runs, void* array, size_t recordSize);
// Free runs, never the data they point at.
void FreeUndoItemList(UNDORUNLIST& runs);
void FreeUndoFrameItems(UNDOFRAME& frame);

// The map-window side: a map with its two stacks (each empty while it has no frame).
struct UNDOSTATE {
  MAP* map = nullptr;
  UndoStackPtr undo, redo;
  // The game configuration's thing types ("__things"), not owned: every restore
  // recomputes the things' type-derived fields from it. May be null.
  const CONFIG* things = nullptr;
  // Called after every restore, after the fields above are refreshed; may be empty.
  std::function<void(MAP&)> refreshThingFields;
  // Set by every restore: the window's selection lists and highlight may refer to
  // objects that no longer exist and must be rebuilt from the records' marks
  // (RebuildSelectionFromMarks).
  bool selectionMustBeRebuilt = false;
};

// Before an action: pushes a frame of the current map, creating the undo stack if needed.
void CreateUndo(UNDOSTATE& state, int label);
// Drops the top frame, or frees the stack when only its base frame is left. No-op when empty.
void WithdrawUndo(UndoStackPtr& undo);
void WithdrawRedo(UndoStackPtr& redo);
// Frees the redo stack entirely.
void ClearRedoStack(UndoStackPtr& redo);
// Restores the map from the top undo frame, saving the current map on the redo stack
// under the same label; clears dragging marks, refreshes thing fields and sets
// selectionMustBeRebuilt. False and nothing changed when there is no undo stack.
bool PerformUndo(UNDOSTATE& state);
// The reverse of PerformUndo, and everything is deselected (selected bytes cleared).
// False and nothing changed when there is no redo stack (the caller beeps); cancelling
// an operation in progress, the modified flag and repainting are the window's.
bool PerformRedo(UNDOSTATE& state);
// Withdraws undo frames while the top one is an intermediate line-draw frame.
void RemoveIntermediateLineUndoFrames(UNDOSTATE& state);
// The prefix string (53 "&Undo " or 54 "&Redo ") followed by the top label's text, or
// the prefix without its trailing character when there is no stack.
std::u16string MakeUndoRedoText(const UNDOSTACK* stack, int prefixString);

}  // namespace tessaly
