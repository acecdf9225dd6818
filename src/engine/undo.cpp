/*
 * Builds snapshots of a map as run lists and copies them back. A new frame is made by comparing
 * each record array with the top frame of the same stack, so unchanged stretches point at bytes
 * the stack already holds. Undo and redo share one routine with the two stacks swapped: it saves
 * the current map on the opposite stack, copies the top frame into the map, drops that frame and
 * then repairs the fields a restore leaves stale.
 */
#include "engine/undo.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <type_traits>

#include "engine/editing.h"
#include "engine/things.h"
#include "foundation/messages.h"

namespace tessaly {

namespace {

// Records compared at once while looking for the end of an unchanged stretch.
constexpr int32_t kChunkRecords = 64;

// This table and the next are indexed by UndoKind, so their entries must stay in the order of that
// enum.
constexpr size_t kRecordSize[kUndoKinds] = {sizeof(SECTOR), sizeof(LINEDEF), sizeof(SIDEDEF), sizeof(VERTEX),
                                            sizeof(THING)};
constexpr size_t kCompareLength[kUndoKinds] = {kSectorCompareSize, kLinedefCompareSize, kSidedefCompareSize,
                                               kVertexCompareSize, kThingCompareSize};

// The record array of one kind, as bytes; const in, const out.
template <class Map>
auto KindArray(Map& map, int kind) {
  using Byte = std::conditional_t<std::is_const_v<Map>, const uint8_t, uint8_t>;
  switch (kind) {
    case kUndoSectors:
      return reinterpret_cast<Byte*>(map.sectors.get());
    case kUndoLinedefs:
      return reinterpret_cast<Byte*>(map.linedefs.get());
    case kUndoSidedefs:
      return reinterpret_cast<Byte*>(map.sidedefs.get());
    case kUndoVertices:
      return reinterpret_cast<Byte*>(map.vertices.get());
    default:
      return reinterpret_cast<Byte*>(map.things.get());
  }
}

// The count of one kind in a map or a frame (both name their counts alike).
template <class Counts>
auto& KindCount(Counts& counts, int kind) {
  // The result is a reference, which lets MakeFrame and PerformTopUndo assign a count through it.
  switch (kind) {
    case kUndoSectors:
      return counts.iSectors;
    case kUndoLinedefs:
      return counts.iLinedefs;
    case kUndoSidedefs:
      return counts.iSidedefs;
    case kUndoVertices:
      return counts.iVertices;
    default:
      return counts.iThings;
  }
}

// Without a previous frame, each kind is copied whole as a single run. A kind with no records gets
// no run, because a run's inclusive last index cannot express an empty stretch.
UNDOFRAME MakeFrame(UNDOSTACK& stack, const MAP& map, int label, const UNDOFRAME* previous) {
  UNDOFRAME frame;
  frame.label = label;
  const size_t bytesBefore = UndoStackDataBytes(stack);
  for (int kind = 0; kind < kUndoKinds; ++kind) {
    const uint8_t* array = KindArray(map, kind);
    const int32_t count = KindCount(map, kind);
    KindCount(frame, kind) = count;
    if (previous) {
      frame.runs[kind] = CreateUndoItemList(stack, previous->runs[kind], array, count, kRecordSize[kind],
                                            kCompareLength[kind]);
    } else if (count > 0) {
      frame.runs[kind].push_back(CreateUndoListNodeFromData(stack, 0, count - 1, kRecordSize[kind], array));
    }
  }
  // Shared runs add nothing to the stack's total, so the difference is what this frame alone
  // copied.
  frame.copiedBytes = UndoStackDataBytes(stack) - bytesBefore;
  return frame;
}

// Restored records carry whatever tail bytes their frame first stored: drag marks of
// a frame taken mid-drag, highlight marks, stale thing display fields.
void AfterRestore(UNDOSTATE& state) {
  MAP& map = *state.map;
  ClearDraggingFlags(map);
  for (int32_t i = 0; i < map.iLinedefs; ++i) map.linedefs[i].highlighted = 0;
  for (int32_t i = 0; i < map.iVertices; ++i) map.vertices[i].highlighted = 0;
  for (int32_t i = 0; i < map.iThings; ++i) map.things[i].highlighted = 0;
  // The callback comes after the type-derived fields are set, so it works on current values.
  if (state.things) SetAllThingPropertiesFromType(&map, state.things);
  if (state.refreshThingFields) state.refreshThingFields(map);
  state.selectionMustBeRebuilt = true;
}

void DeselectAllRecords(MAP& map) {
  for (int32_t i = 0; i < map.iSectors; ++i) map.sectors[i].selected = 0;
  for (int32_t i = 0; i < map.iLinedefs; ++i) map.linedefs[i].selected = 0;
  for (int32_t i = 0; i < map.iVertices; ++i) map.vertices[i].selected = 0;
  for (int32_t i = 0; i < map.iThings; ++i) map.things[i].selected = 0;
}

// Moves the top state of `from` into the map, saving the current map on `to`.
bool Transfer(UNDOSTATE& state, UndoStackPtr& from, UndoStackPtr& to) {
  if (!from || !state.map) return false;
  // The label is carried over to the other stack, so undo and redo name the same action.
  const int label = GetUndoTopStringIndex(*from);
  if (to)
    PushNewUndoFrame(*to, *state.map, label);
  else
    to = CreateUndoStack(*state.map, label);
  // The order matters: the current map is saved above because this call overwrites it, and the
  // frame is withdrawn afterwards because dropping the last one frees the bytes its runs point at.
  PerformTopUndo(*from, *state.map);
  WithdrawUndo(from);
  AfterRestore(state);
  return true;
}

}  // namespace

UndoStackPtr CreateUndoStack(const MAP& map, int label) {
  auto stack = std::make_unique<UNDOSTACK>();
  stack->frames.push_back(MakeFrame(*stack, map, label, nullptr));
  return stack;
}

void PushNewUndoFrame(UNDOSTACK& stack, const MAP& map, int label) {
  assert(!stack.frames.empty());
  // The frame is finished before it is appended, since MakeFrame reads the top frame through a
  // pointer that growing the vector could invalidate.
  UNDOFRAME frame = MakeFrame(stack, map, label, &stack.frames.back());
  stack.frames.push_back(std::move(frame));
}

// The record arrays are not resized here, so they must already have room for the frame's counts.
void PerformTopUndo(const UNDOSTACK& stack, MAP& map) {
  BumpRevision(map);
  const UNDOFRAME& top = stack.frames.back();
  for (int kind = 0; kind < kUndoKinds; ++kind) {
    KindCount(map, kind) = KindCount(top, kind);
    ApplyUndoItemList(top.runs[kind], KindArray(map, kind), kRecordSize[kind]);
  }
}

bool PopUndoFrame(UNDOSTACK& stack) {
  if (stack.frames.size() <= 1) return false;
  stack.frames.pop_back();
  return true;
}

bool UndoStackHasOnlyOneFrame(const UNDOSTACK& stack) { return stack.frames.size() <= 1; }

int GetUndoTopStringIndex(const UNDOSTACK& stack) { return stack.frames.back().label; }

void FreeUndoStack(UndoStackPtr& stack) { stack.reset(); }

size_t UndoStackDataBytes(const UNDOSTACK& stack) { return stack.dataBytes; }

UNDORUN CreateUndoListNodeFromData(UNDOSTACK& stack, int32_t first, int32_t last, size_t recordSize,
                                   const void* array) {
  assert(first >= 0 && last >= first);
  // Both ends are inclusive: first 3 and last 5 give 3 records, read from byte offset 3 *
  // recordSize.
  const size_t records = static_cast<size_t>(last - first) + 1;
  const uint8_t* source = static_cast<const uint8_t*>(array) + static_cast<size_t>(first) * recordSize;
  stack.blocks.emplace_back(source, source + records * recordSize);
  stack.dataBytes += records * recordSize;
  return UNDORUN{first, last, stack.blocks.back().data()};
}

// Walks the array and the previous runs side by side, cutting a new run wherever the changed state
// flips or a previous run ends. For example, with 10 records, one previous run 0..9 and only
// record 4 changed, the result is 0..3 shared, 4..4 copied and 5..9 shared.
UNDORUNLIST CreateUndoItemList(UNDOSTACK& stack, const UNDORUNLIST& previous, const void* array,
                               int32_t count, size_t recordSize, size_t compareLength) {
  UNDORUNLIST runs;
  const uint8_t* current = static_cast<const uint8_t*>(array);
  // A run's data begins at its own first record, hence the offset relative to p.first.
  auto saved = [&](const UNDORUN& p, int32_t i) {
    return p.data + static_cast<size_t>(i - p.first) * recordSize;
  };
  auto same = [&](const UNDORUN& p, int32_t i) {
    return std::memcmp(current + static_cast<size_t>(i) * recordSize, saved(p, i), compareLength) == 0;
  };

  int32_t i = 0;
  size_t pi = 0;
  while (i < count && pi < previous.size()) {
    const UNDORUN& p = previous[pi];
    const int32_t start = i;
    const bool unchanged = same(p, i);
    // The stretch may pass neither the end of the saved run nor the end of the current array,
    // which is shorter than before when records were deleted.
    const int32_t limit = std::min(count - 1, p.last);
    if (unchanged) {
      // Long unchanged stretches are the rule: compare them a chunk at a time, whole
      // records included; only a chunk that differs somewhere is walked record by
      // record (its difference may lie in uncompared bytes).
      while (i < limit) {
        const int32_t chunk = std::min(kChunkRecords, limit - i);
        // Record i is already known to match, so the chunk starts at i + 1.
        if (std::memcmp(current + static_cast<size_t>(i + 1) * recordSize, saved(p, i + 1),
                        static_cast<size_t>(chunk) * recordSize) == 0) {
          i += chunk;
          continue;
        }
        const int32_t end = i + chunk;
        while (i < end && same(p, i + 1)) ++i;
        // Stopping short of end means record i + 1 changed and the stretch closes at i. Reaching
        // end means the chunk differed only in uncompared bytes, so the stretch goes on.
        if (i < end) break;
      }
    } else {
      while (i < limit && !same(p, i + 1)) ++i;
    }
    if (unchanged)
      runs.push_back(UNDORUN{start, i, p.data + static_cast<size_t>(start - p.first) * recordSize});
    else
      runs.push_back(CreateUndoListNodeFromData(stack, start, i, recordSize, array));
    // Keeps i inside previous[pi]: the next saved run is taken up only once the last record of
    // this one has been used.
    if (i == p.last) ++pi;
    ++i;
  }
  // Records appended since the previous frame.
  if (i < count) runs.push_back(CreateUndoListNodeFromData(stack, i, count - 1, recordSize, array));
  return runs;
}

void ApplyUndoItemList(const UNDORUNLIST& runs, void* array, size_t recordSize) {
  uint8_t* target = static_cast<uint8_t*>(array);
  for (const UNDORUN& run : runs) {
    const size_t records = static_cast<size_t>(run.last - run.first) + 1;
    std::memcpy(target + static_cast<size_t>(run.first) * recordSize, run.data, records * recordSize);
  }
}

// Swapping with an empty temporary also releases the list's capacity, which clear() is not
// required to do.
void FreeUndoItemList(UNDORUNLIST& runs) { UNDORUNLIST().swap(runs); }

void FreeUndoFrameItems(UNDOFRAME& frame) {
  for (auto& list : frame.runs) FreeUndoItemList(list);
}

void CreateUndo(UNDOSTATE& state, int label) {
  if (!state.map) return;
  // The redo stack is left alone here; emptying it is a separate call to ClearRedoStack.
  if (state.undo)
    PushNewUndoFrame(*state.undo, *state.map, label);
  else
    state.undo = CreateUndoStack(*state.map, label);
}

void WithdrawUndo(UndoStackPtr& undo) {
  if (!undo) return;
  // The base frame cannot be popped, so the whole stack goes instead, and a null pointer then
  // means there is nothing to restore.
  if (!PopUndoFrame(*undo)) FreeUndoStack(undo);
}

void WithdrawRedo(UndoStackPtr& redo) { WithdrawUndo(redo); }

void ClearRedoStack(UndoStackPtr& redo) { FreeUndoStack(redo); }

bool PerformUndo(UNDOSTATE& state) { return Transfer(state, state.undo, state.redo); }

bool PerformRedo(UNDOSTATE& state) {
  if (!Transfer(state, state.redo, state.undo)) return false;
  // The restored records bring back their selected marks, so clearing has to follow the transfer.
  DeselectAllRecords(*state.map);
  return true;
}

void RemoveIntermediateLineUndoFrames(UNDOSTATE& state) {
  // The pointer is tested on every pass because withdrawing the last frame empties it.
  while (state.undo && GetUndoTopStringIndex(*state.undo) == kIntermediateLineUndoLabel)
    WithdrawUndo(state.undo);
}

std::u16string MakeUndoRedoText(const UNDOSTACK* stack, int prefixString) {
  // The emptiness check below matters because pop_back on an empty string is undefined.
  std::u16string text = LoadStringFromTable(prefixString);
  if (stack)
    text += LoadStringFromTable(GetUndoTopStringIndex(*stack));
  else if (!text.empty())
    text.pop_back();
  return text;
}

}  // namespace tessaly
