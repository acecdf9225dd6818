/*
 * Checks that undo frames bring a map back exactly while copying only the records that changed. A
 * frame is taken before an edit; undoing restores it and saves the present state on the redo
 * stack, and redoing goes the other way. The stack tests look at the runs that tile each record
 * kind and at the bytes they share with earlier frames, and the protocol tests look at the two
 * stacks together with labels, marks and cancelled actions. States are compared through byte
 * snapshots of the part of each record that counts as a change, so selection marks and drawing
 * fields need checks of their own.
 */
#include "engine/undo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/mapload.h"
#include "support/fixtures.h"
#include "wad/wad.h"

namespace tessaly {
namespace {

// The compared content of every live record, kind by kind, with the counts: what an
// undo must restore exactly.
struct MapState {
  // Records of a kind lie back to back, each cut to its compared size, so two states can be
  // compared as plain bytes.
  std::vector<uint8_t> kinds[kUndoKinds];
  int32_t counts[kUndoKinds] = {};
  bool operator==(const MapState&) const = default;
};

// Copies the first compare bytes of each record, stepping through the source by the full record
// size. This relies on the compared fields standing at the front of the record; a field moved
// behind that boundary drops out of the comparison. With count 0 the output is empty and nothing
// is indexed.
template <class T>
void Capture(std::vector<uint8_t>& out, const T* records, int32_t count, size_t compare) {
  out.resize(static_cast<size_t>(count) * compare);
  for (int32_t i = 0; i < count; ++i)
    std::memcpy(&out[static_cast<size_t>(i) * compare], &records[i], compare);
}

MapState CaptureState(const MAP& map) {
  MapState s;
  Capture(s.kinds[kUndoSectors], map.sectors.get(), map.iSectors, kSectorCompareSize);
  Capture(s.kinds[kUndoLinedefs], map.linedefs.get(), map.iLinedefs, kLinedefCompareSize);
  Capture(s.kinds[kUndoSidedefs], map.sidedefs.get(), map.iSidedefs, kSidedefCompareSize);
  Capture(s.kinds[kUndoVertices], map.vertices.get(), map.iVertices, kVertexCompareSize);
  Capture(s.kinds[kUndoThings], map.things.get(), map.iThings, kThingCompareSize);
  s.counts[kUndoSectors] = map.iSectors;
  s.counts[kUndoLinedefs] = map.iLinedefs;
  s.counts[kUndoSidedefs] = map.iSidedefs;
  s.counts[kUndoVertices] = map.iVertices;
  s.counts[kUndoThings] = map.iThings;
  return s;
}

// A frame's runs must cover 0 .. count-1 in order without gaps.
void ExpectRunsCover(const UNDOFRAME& frame) {
  // The counts are looked up by kind number, so their order here has to match the kUndo constants
  // that index frame.runs.
  const int32_t counts[kUndoKinds] = {frame.iSectors, frame.iLinedefs, frame.iSidedefs, frame.iVertices,
                                      frame.iThings};
  for (int kind = 0; kind < kUndoKinds; ++kind) {
    // Next is the first record not yet covered. Runs 0-4320, 4321-4321 and 4322-9999 move it to
    // 4321, 4322 and 10000, which must equal the count. A kind without records passes with no runs
    // at all.
    int32_t next = 0;
    for (const UNDORUN& run : frame.runs[kind]) {
      // A failed ASSERT leaves only this helper; the test that called it carries on.
      ASSERT_EQ(run.first, next) << "kind " << kind;
      ASSERT_LE(run.first, run.last);
      ASSERT_NE(run.data, nullptr);
      next = run.last + 1;
    }
    ASSERT_EQ(next, counts[kind]) << "kind " << kind;
  }
}

// freedoom2 MAP12, loaded as the editor loads it; null when the IWAD is missing.
MapPtr LoadMap12() { return test::LoadFreedoomMap("freedoom2.wad", "MAP12"); }

// Lays the vertices out in rows of 200, 8 units apart, so that no two coincide. Vertex 4321 gets x
// = 121 * 8 = 968 and y = 21 * 8 = 168. Even 10000 vertices stay within 16 bits, at 1592 and 392.
// A count of 0 gives a map without vertices.
MapPtr MapWithVertices(int32_t count) {
  MapPtr map = AllocateMapStructure();
  for (int32_t i = 0; i < count; ++i) {
    map->vertices[i].x = static_cast<int16_t>(i % 200 * 8);
    map->vertices[i].y = static_cast<int16_t>(i / 200 * 8);
  }
  map->iVertices = count;
  return map;
}

TEST(UndoStack, UndoingTheOnlyFrameRestoresTheMapAndLeavesNoUndoStack) {
  MapPtr map = MapWithVertices(4);
  UNDOSTATE state;
  state.map = map.get();
  const MapState before = CaptureState(*map);

  // The frame has to be taken before the edit, since it holds the state to which undo returns.
  CreateUndo(state, 50);
  // One record changes and one is appended, so undo has to restore the contents as well as the
  // count, from 5 back to 4.
  map->vertices[2].x = 999;
  map->vertices[map->iVertices++] = VERTEX{7, 7, 0, 0, 0, 0};

  ASSERT_TRUE(PerformUndo(state));
  EXPECT_EQ(CaptureState(*map), before);
  // An emptied stack is dropped altogether, so a null pointer is how callers see that nothing can
  // be undone.
  EXPECT_FALSE(state.undo);
  ASSERT_TRUE(state.redo);
  EXPECT_TRUE(UndoStackHasOnlyOneFrame(*state.redo));
  // The label moves to the redo stack with the state, so the menu can name the same action for
  // Redo.
  EXPECT_EQ(GetUndoTopStringIndex(*state.redo), 50);
  EXPECT_FALSE(PerformUndo(state)) << "nothing left to undo";

  ASSERT_TRUE(PerformRedo(state));
  EXPECT_EQ(map->vertices[2].x, 999);
  EXPECT_EQ(map->iVertices, 5);
  EXPECT_FALSE(state.redo);
  EXPECT_FALSE(PerformRedo(state)) << "nothing left to redo";
}

// An unchanged stretch points into the block of an earlier frame, and only the stretch that
// differs is copied. One changed record in the middle therefore splits the array into three runs,
// whatever the size of the map.
TEST(UndoStack, MovingOneVertexOfALargeMapCostsThreeRunsAndOneCopiedRecord) {
  MapPtr map = MapWithVertices(10000);
  UndoStackPtr stack = CreateUndoStack(*map, 50);
  EXPECT_EQ(UndoStackDataBytes(*stack), 10000 * sizeof(VERTEX)) << "the base frame is a complete copy";

  map->vertices[4321].x += 16;
  PushNewUndoFrame(*stack, *map, 50);
  const UNDOFRAME& top = stack->frames.back();
  ExpectRunsCover(top);

  // The frame's memory: one copied 8-byte vertex and three run records.
  EXPECT_EQ(top.copiedBytes, sizeof(VERTEX));
  EXPECT_EQ(UndoStackDataBytes(*stack), 10001 * sizeof(VERTEX));
  const UNDORUNLIST& runs = top.runs[kUndoVertices];
  ASSERT_EQ(runs.size(), 3u);
  // Pointers are compared with the base frame's block, since equal contents alone would not show
  // that the bytes are shared.
  const UNDORUN& base = stack->frames.front().runs[kUndoVertices][0];
  EXPECT_EQ(runs[0].first, 0);
  EXPECT_EQ(runs[0].last, 4320);
  EXPECT_EQ(runs[0].data, base.data) << "shared, not copied";
  EXPECT_EQ(runs[1].first, 4321);
  EXPECT_EQ(runs[1].last, 4321);
  EXPECT_EQ(runs[2].first, 4322);
  // Data addresses bytes, so the third run starts 4322 whole records into the base block.
  EXPECT_EQ(runs[2].data, base.data + 4322 * sizeof(VERTEX)) << "shared, not copied";
  RecordProperty("frame_bytes", std::to_string(top.copiedBytes + 3 * sizeof(UNDORUN)));

  // Moving it back makes a frame whose middle run is copied again, since the previous
  // frame's middle run differs; a later frame can never share across previous runs.
  map->vertices[4321].x -= 16;
  PushNewUndoFrame(*stack, *map, 50);
  EXPECT_EQ(stack->frames.back().runs[kUndoVertices].size(), 3u);
  EXPECT_EQ(stack->frames.back().copiedBytes, sizeof(VERTEX));
}

// Run lists belong to a frame, but the bytes they point at belong to the stack, because later
// frames may share them. Clearing a frame therefore releases no saved bytes.
TEST(UndoStack, FreeingAFramesRunsLeavesTheSavedBytesToTheStack) {
  MapPtr map = MapWithVertices(100);
  UndoStackPtr stack = CreateUndoStack(*map, 50);
  const size_t bytes = UndoStackDataBytes(*stack);
  UNDOFRAME& base = stack->frames.front();
  ASSERT_FALSE(base.runs[kUndoVertices].empty());
  FreeUndoFrameItems(base);
  for (const UNDORUNLIST& runs : base.runs) EXPECT_TRUE(runs.empty());
  EXPECT_EQ(UndoStackDataBytes(*stack), bytes) << "blocks go only with the whole stack";
  // Takes the caller's pointer by reference and leaves it null.
  FreeUndoStack(stack);
  EXPECT_FALSE(stack);
}

// Builds four frames with 10, 15, 7 and 0 vertices, then walks back down. PerformTopUndo restores
// the top frame without removing it, so every step down is a pop followed by a restore.
TEST(UndoStack, AppendedRecordsAreOneCopiedRunAndRemovedOnesAreCutOff) {
  MapPtr map = MapWithVertices(10);
  UndoStackPtr stack = CreateUndoStack(*map, 51);
  const MapState ten = CaptureState(*map);

  for (int i = 0; i < 5; ++i) map->vertices[map->iVertices++] = VERTEX{int16_t(-i), 3, 0, 0, 0, 0};
  PushNewUndoFrame(*stack, *map, 51);
  const MapState fifteen = CaptureState(*map);
  const UNDORUNLIST& grown = stack->frames.back().runs[kUndoVertices];
  // The first run shares vertices 0-9 with the base frame; the second holds the five new ones,
  // 10-14.
  ASSERT_EQ(grown.size(), 2u);
  EXPECT_EQ(grown[1].first, 10);
  EXPECT_EQ(grown[1].last, 14);
  EXPECT_EQ(stack->frames.back().copiedBytes, 5 * sizeof(VERTEX));

  // Lowering the count is the whole deletion here. The seven remaining vertices equal the start of
  // the previous frame, so its run is cut short and no byte is copied.
  map->iVertices = 7;
  PushNewUndoFrame(*stack, *map, 76);
  ExpectRunsCover(stack->frames.back());
  EXPECT_EQ(stack->frames.back().copiedBytes, 0u);

  map->iVertices = 0;  // an emptied kind has no runs
  PushNewUndoFrame(*stack, *map, 76);
  EXPECT_TRUE(stack->frames.back().runs[kUndoVertices].empty());

  // The top frame already describes the emptied map, so this first restore leaves the count at 0.
  PerformTopUndo(*stack, *map);
  EXPECT_EQ(map->iVertices, 0);
  ASSERT_TRUE(PopUndoFrame(*stack));
  PerformTopUndo(*stack, *map);
  EXPECT_EQ(map->iVertices, 7);
  ASSERT_TRUE(PopUndoFrame(*stack));
  // Only seven vertices were live, so 7-14 have to come back from the saved bytes along with the
  // count.
  PerformTopUndo(*stack, *map);
  EXPECT_EQ(CaptureState(*map), fifteen);
  ASSERT_TRUE(PopUndoFrame(*stack));
  PerformTopUndo(*stack, *map);
  EXPECT_EQ(CaptureState(*map), ten);
  EXPECT_FALSE(PopUndoFrame(*stack)) << "the base frame is never popped";
}

TEST(UndoStack, OnlyTheComparedPartOfARecordCountsAsAChange) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*edit)(MAP&);
    bool counts;
  };
  const Case cases[] = {
      {"vertex selected", [](MAP& m) { m.vertices[1].selected = 1; }, false},
      {"vertex highlighted", [](MAP& m) { m.vertices[1].highlighted = 1; }, false},
      {"vertex editor flags", [](MAP& m) { m.vertices[1].editflags = 0x04; }, true},
      {"linedef selected", [](MAP& m) { m.linedefs[1].selected = 1; }, false},
      {"linedef editor flags", [](MAP& m) { m.linedefs[1].editflags = 0x80000000u; }, true},
      {"sector selected", [](MAP& m) { m.sectors[1].selected = 1; }, false},
      {"sector tag", [](MAP& m) { m.sectors[1].tag = 9; }, true},
      {"sidedef sector", [](MAP& m) { m.sidedefs[1].sector = 2; }, true},
      {"thing selected", [](MAP& m) { m.things[1].selected = 1; }, false},
      {"thing colour", [](MAP& m) { m.things[1].colour = 0xFF0000; }, false},
      {"thing arrow", [](MAP& m) { m.things[1].arrow = 1; }, false},
      {"thing type parameter", [](MAP& m) { m.things[1].typeparam = 3; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapPtr map = AllocateMapStructure();
    // Three records of each kind give the edited record, index 1, an unchanged neighbour on both
    // sides.
    map->iVertices = map->iLinedefs = map->iSectors = map->iSidedefs = map->iThings = 3;
    UndoStackPtr stack = CreateUndoStack(*map, 44);
    c.edit(*map);
    PushNewUndoFrame(*stack, *map, 44);
    const UNDOFRAME& top = stack->frames.back();
    size_t runs = 0;
    for (const auto& list : top.runs) runs += list.size();
    EXPECT_EQ(top.copiedBytes > 0, c.counts);
    // Five kinds with one shared run each make 5. A counted change splits one kind into records 0,
    // 1 and 2, so 4 + 3 = 7.
    EXPECT_EQ(runs, c.counts ? 7u : 5u);
  }
}

// Each click while drawing pushes a frame of its own so that it can be undone singly. Finishing
// has to fold these away, leaving one step for the whole drawing.
TEST(UndoProtocol, FinishingADrawingLeavesOneDrawFrame) {
  MapPtr map = MapWithVertices(0);
  UNDOSTATE state;
  state.map = map.get();
  CreateUndo(state, 60);  // an earlier, unrelated action
  CreateUndo(state, 52);
  // Five clicks bring the stack to seven frames: 60, 52 and five intermediate ones. Removing the
  // five leaves two, with 52 on top.
  for (int click = 0; click < 5; ++click) {
    map->vertices[map->iVertices++] = VERTEX{int16_t(click * 64), 0, 0x01, 0, 0, 0};
    CreateUndo(state, kIntermediateLineUndoLabel);
  }
  RemoveIntermediateLineUndoFrames(state);
  ASSERT_TRUE(state.undo);
  EXPECT_EQ(state.undo->frames.size(), 2u);
  EXPECT_EQ(GetUndoTopStringIndex(*state.undo), 52);

  // A stack holding only line-draw frames disappears entirely.
  UNDOSTATE drawing;
  drawing.map = map.get();
  CreateUndo(drawing, kIntermediateLineUndoLabel);
  CreateUndo(drawing, kIntermediateLineUndoLabel);
  RemoveIntermediateLineUndoFrames(drawing);
  EXPECT_FALSE(drawing.undo);
}

TEST(UndoProtocol, MenuTextsFollowTheTopFrameOrDropTheTrailingSpace) {
  MapPtr map = MapWithVertices(1);
  // Without a stack only the command word remains. 53 selects the Undo text and 54 the Redo text,
  // while the rest comes from the label of the top frame, such as 48 for Join Sectors.
  EXPECT_EQ(MakeUndoRedoText(nullptr, 53), u"&Undo");
  EXPECT_EQ(MakeUndoRedoText(nullptr, 54), u"&Redo");
  UndoStackPtr stack = CreateUndoStack(*map, 48);
  EXPECT_EQ(MakeUndoRedoText(stack.get(), 53), u"&Undo Join Sectors");
  // The map has not changed, yet a frame is pushed all the same and its label becomes the one
  // shown.
  PushNewUndoFrame(*stack, *map, 52);
  EXPECT_EQ(MakeUndoRedoText(stack.get(), 54), u"&Redo Draw");
}

TEST(UndoProtocol, RestoringClearsDragMarksRefreshesThingsAndAsksForASelectionRebuild) {
  MapPtr map = AllocateMapStructure();
  map->iVertices = 2;
  map->iLinedefs = 1;
  map->iThings = 1;
  map->linedefs[0] = LINEDEF{0, 1, 1, 0, 0, kNoSidedef, kNoSidedef, 0, 0, 0, 0, 0};
  UNDOSTATE state;
  state.map = map.get();
  ConfigPtr things = ConfigCreate();  // lists no type: every thing is drawn grey
  state.things = things.get();
  int refreshed = 0;
  // Counts the calls, to show that undo and redo each refresh the thing fields exactly once.
  state.refreshThingFields = [&](MAP&) { ++refreshed; };
  // Colour lies outside the compared content, so undo must derive it anew; this value must not
  // survive.
  map->things[0].colour = 0x123456;

  // The marks a drag sets are part of the compared content, so a frame taken in the
  // middle of a drag carries them; restoring it must not leave them behind.
  map->vertices[0].editflags = 0x08 | 0x04;
  map->linedefs[0].editflags = 0x80 | 0x100000 | 0x10 | 0x1;
  map->vertices[1].selected = 1;
  // Taken after the marks are set, so they are in the saved records and the restore has to strip
  // them.
  CreateUndo(state, 50);
  map->vertices[0].x = 100;

  ASSERT_TRUE(PerformUndo(state));
  EXPECT_EQ(map->vertices[0].x, 0);
  EXPECT_EQ(map->vertices[0].editflags, 0x04) << "only the dragging bit goes";
  EXPECT_EQ(map->linedefs[0].editflags, 0x1u) << "changing, RS and enclosure bits go";
  EXPECT_EQ(map->vertices[1].selected, 1) << "undo keeps the marks the selection is rebuilt from";
  EXPECT_EQ(map->things[0].colour, 8421504u) << "type fields come from the configuration again";
  EXPECT_EQ(refreshed, 1);
  EXPECT_TRUE(state.selectionMustBeRebuilt);

  // Cleared by hand so that the check after the redo proves that redo sets it too.
  state.selectionMustBeRebuilt = false;
  ASSERT_TRUE(PerformRedo(state));
  EXPECT_EQ(map->vertices[0].x, 100);
  EXPECT_EQ(map->vertices[1].selected, 0) << "redo deselects everything";
  EXPECT_EQ(refreshed, 2);
  EXPECT_TRUE(state.selectionMustBeRebuilt);
}

// Cancelling is an undo whose redo frame is thrown away. The order matters: WithdrawRedo removes
// the frame that PerformUndo has just pushed, and without that undo it would take an older one.
TEST(UndoProtocol, ACancelledActionUndoesItselfAndLeavesRedoAsItWas) {
  MapPtr map = MapWithVertices(3);
  UNDOSTATE state;
  state.map = map.get();
  CreateUndo(state, 51);
  map->vertices[0].x = 5;
  ASSERT_TRUE(PerformUndo(state));  // redo now holds the x = 5 state
  ASSERT_TRUE(state.redo);
  const size_t redoFrames = state.redo->frames.size();
  const MapState before = CaptureState(*map);

  // CreateUndo leaves the redo stack alone, which is what allows a cancelled action to preserve
  // it. An edit that is kept has to call ClearRedoStack itself.
  CreateUndo(state, 60);
  map->things[map->iThings++] = THING{};
  // Redo now holds two frames, 51 and 60; withdrawing the upper one brings 51 back to the top.
  PerformUndo(state);
  WithdrawRedo(state.redo);

  EXPECT_EQ(CaptureState(*map), before);
  EXPECT_FALSE(state.undo);
  ASSERT_TRUE(state.redo);
  EXPECT_EQ(state.redo->frames.size(), redoFrames);
  EXPECT_EQ(GetUndoTopStringIndex(*state.redo), 51);

  ClearRedoStack(state.redo);
  EXPECT_FALSE(state.redo);
}

// One random edit of the kinds real commands make: moves, property changes,
// additions at the end, deletions that close the gap, and mark-only changes.
void RandomEdit(MAP& map, std::mt19937& rng) {
  // Needs a count above zero, as the remainder by zero is undefined; the callers check this first.
  auto pick = [&](int32_t count) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(count)); };
  // Moves the records behind the index down by one. With 5 records and index 2, two are moved; for
  // the last record the length is 0. Indexes held by other records are not renumbered, which does
  // not matter to a comparison of bytes.
  auto eraseAt = [](auto* records, int32_t& count, int32_t index) {
    std::memmove(&records[index], &records[index + 1],
                 sizeof(records[0]) * static_cast<size_t>(count - index - 1));
    --count;
  };
  // Ten equally likely values: moving a vertex takes two of them, and the default branch is
  // reached only by 9.
  switch (rng() % 10) {
    case 0:
    case 1:
      if (map.iVertices) {
        VERTEX& v = map.vertices[pick(map.iVertices)];
        v.x = static_cast<int16_t>(v.x + 8);
      }
      break;
    // Changes every sector at once, so no sector can be shared with the previous frame.
    case 2:
      for (int32_t i = 0; i < map.iSectors; ++i)
        map.sectors[i].hfloor = static_cast<int16_t>(map.sectors[i].hfloor + 8);
      break;
    case 3:
      if (map.iVertices < kMaxMapRecords)
        map.vertices[map.iVertices++] = VERTEX{int16_t(rng()), int16_t(rng()), 0, 0, 0, 0};
      // The new line joins the last two vertices, so there must be at least two.
      if (map.iLinedefs < kMaxMapRecords && map.iVertices > 1)
        map.linedefs[map.iLinedefs++] = LINEDEF{uint16_t(map.iVertices - 1),
                                                uint16_t(map.iVertices - 2),
                                                1,
                                                0,
                                                0,
                                                kNoSidedef,
                                                kNoSidedef,
                                                0,
                                                0x2,
                                                0,
                                                0,
                                                0};
      break;
    case 4:
      if (map.iLinedefs) eraseAt(map.linedefs.get(), map.iLinedefs, pick(map.iLinedefs));
      break;
    case 5:
      if (map.iThings) eraseAt(map.things.get(), map.iThings, pick(map.iThings));
      if (map.iSidedefs) eraseAt(map.sidedefs.get(), map.iSidedefs, pick(map.iSidedefs));
      break;
    case 6:
      if (map.iThings < kMaxMapRecords) {
        THING t{};
        t.x = static_cast<int16_t>(rng());
        t.type = 3004;
        t.colour = rng();
        map.things[map.iThings++] = t;
      }
      if (map.iSectors < kMaxMapRecords) {
        SECTOR s{};
        s.hceiling = 128;
        // The name fills all eight bytes of the field, so no terminator is copied.
        std::memcpy(s.tfloor, "FLOOR0_1", 8);
        s.brightness = 160;
        map.sectors[map.iSectors++] = s;
      }
      break;
    case 7:
      if (map.iSidedefs) std::memcpy(map.sidedefs[pick(map.iSidedefs)].middle, "STARTAN3", 8);
      if (map.iLinedefs) map.linedefs[pick(map.iLinedefs)].editflags ^= 0x80000000u;
      break;
    // Touches only fields outside the compared content, so the next frame should see no change
    // from this edit.
    case 8:
      if (map.iVertices) map.vertices[pick(map.iVertices)].selected ^= 1;
      if (map.iThings) map.things[pick(map.iThings)].colour = rng();
      break;
    default:
      if (map.iVertices > 10) map.iVertices -= 3;  // a deletion of the last few
      break;
  }
}

TEST(UndoStack, UndoingEveryFrameOfARandomEditSequenceOnARealMapRestoresEachState) {
  MapPtr map = LoadMap12();
  ASSERT_TRUE(map) << "freedoom2.wad MAP12 is needed";
  // A fixed seed makes the sequence repeatable, so a failure at a given edit can be reproduced.
  std::mt19937 rng(1234);
  UNDOSTATE state;
  state.map = map.get();

  constexpr int kEdits = 200;
  std::vector<MapState> states;
  for (int edit = 0; edit < kEdits; ++edit) {
    // states[k] is the map just before edit k, so undoing edit k must give states[k] and redoing
    // it must give states[k + 1].
    states.push_back(CaptureState(*map));
    CreateUndo(state, 44 + edit % 5);
    ExpectRunsCover(state.undo->frames.back());
    RandomEdit(*map, rng);
  }
  // The state after the final edit has no slot in states, so it is kept apart for the last redo.
  const MapState last = CaptureState(*map);
  EXPECT_EQ(state.undo->frames.size(), size_t(kEdits));

  for (int edit = kEdits - 1; edit >= 0; --edit) {
    ASSERT_TRUE(PerformUndo(state));
    ASSERT_EQ(CaptureState(*map), states[edit]) << "after undoing edit " << edit;
  }
  EXPECT_FALSE(state.undo);
  // Starts at 1 because the first redo repeats edit 0 and leads to states[1]. These 199 redos and
  // the one after the loop restore all 200 edits.
  for (int edit = 1; edit < kEdits; ++edit) {
    ASSERT_TRUE(PerformRedo(state));
    ASSERT_EQ(CaptureState(*map), states[edit]) << "after redoing edit " << edit - 1;
  }
  ASSERT_TRUE(PerformRedo(state));
  EXPECT_EQ(CaptureState(*map), last);
  EXPECT_FALSE(state.redo);

  // Interleaved: undo half way, make a new edit, and the old future is gone.
  for (int i = 0; i < kEdits / 2; ++i) ASSERT_TRUE(PerformUndo(state));
  const MapState middle = CaptureState(*map);
  CreateUndo(state, 50);
  // Starting a new action does not drop the old future by itself; this call does.
  ClearRedoStack(state.redo);
  RandomEdit(*map, rng);
  ASSERT_TRUE(PerformUndo(state));
  EXPECT_EQ(CaptureState(*map), middle);
}

}  // namespace
}  // namespace tessaly
