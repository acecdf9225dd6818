// FOFs on real maps with the shipped ZEPH configuration: control squares added to
// Freedoom's MAP01 survive a save and a reload, zdbsp builds the map and Chocolate Doom
// plays it; on MAP12 control squares are placed until there is no room left.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "config/mapconfig.h"
#include "engine/drawing.h"
#include "engine/editing.h"
#include "engine/fof_control.h"
#include "engine/fof_model.h"
#include "engine/mapload.h"
#include "foundation/bytes.h"
#include "foundation/config.h"
#include "support/build_and_play.h"
#include "support/fixtures.h"
#include "support/fof_describe.h"
#include "support/freedoom_fixture.h"
#include "support/map_check.h"
#include "support/map_copy.h"
#include "support/name_field.h"
#include "support/sector_check.h"
#include "wad/map.h"
#include "wad/wad.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

// Exact: the two closed segments share a point.
bool SegmentsTouch(const VERTEX& a, const VERTEX& b, const VERTEX& c, const VERTEX& d) {
  // The sign tells on which side of the line through p and q the point r lies, with 0 for a point
  // on it. Products are taken in 64 bits because coordinate differences up to 65535 multiply to
  // about 4.29 billion, more than 32 signed bits hold.
  auto orient = [](const VERTEX& p, const VERTEX& q, const VERTEX& r) {
    const int64_t v =
        (int64_t(q.x) - p.x) * (int64_t(r.y) - p.y) - (int64_t(q.y) - p.y) * (int64_t(r.x) - p.x);
    return (v > 0) - (v < 0);
  };
  // This is only a bounding-box check, so it answers correctly only for a point already known to
  // be on the line, which is why each use below comes after a test for 0.
  auto onSegment = [](const VERTEX& p, const VERTEX& q, const VERTEX& r) {
    return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
           r.y <= std::max(p.y, q.y);
  };
  const int o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
  // The ends of each segment are not on the same side of the other. An end lying exactly on the
  // other segment gives 0 against 1 or -1, so touching in a T also counts here.
  if (o1 != o2 && o3 != o4) return true;
  // What remains is mainly segments on one line, where all four signs are 0 and only the extents
  // can tell whether they meet.
  return (o1 == 0 && onSegment(a, b, c)) || (o2 == 0 && onSegment(a, b, d)) ||
         (o3 == 0 && onSegment(c, d, a)) || (o4 == 0 && onSegment(c, d, b));
}

// The first new linedef (index `from` on) touching a linedef of `old`, as text; empty
// when none does.
std::string NewLinedefTouchingOld(const MAP& map, int32_t from, const MAP& old) {
  // New linedefs are appended, so passing the old count as `from` skips the originals. The old
  // ends are looked up in the old map's own vertices, so the comparison does not depend on what
  // happened to the vertices of the changed map.
  for (int32_t i = from; i < map.iLinedefs; ++i) {
    const VERTEX& a = map.vertices[map.linedefs[i].v1];
    const VERTEX& b = map.vertices[map.linedefs[i].v2];
    for (int32_t j = 0; j < old.iLinedefs; ++j)
      if (SegmentsTouch(a, b, old.vertices[old.linedefs[j].v1], old.vertices[old.linedefs[j].v2]))
        return "new linedef " + std::to_string(i) + " touches old linedef " + std::to_string(j);
  }
  return "";
}

// The bounding box of a sector's linedefs.
MAPRECT SectorBox(const MAP& map, int32_t sector) {
  // The box starts inside out, with the left at the maximum and the right at the minimum, so the
  // first vertex sets all four sides. A sector without linedefs would return it in this state.
  MAPRECT r{32767, -32768, -32768, 32767};
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    if (!LinedefBelongsToSector(map, i, sector)) continue;
    for (const uint16_t v : {map.linedefs[i].v1, map.linedefs[i].v2}) {
      r.left = std::min<int32_t>(r.left, map.vertices[v].x);
      r.right = std::max<int32_t>(r.right, map.vertices[v].x);
      r.bottom = std::min<int32_t>(r.bottom, map.vertices[v].y);
      r.top = std::max<int32_t>(r.top, map.vertices[v].y);
    }
  }
  return r;
}

using test::FieldName;

// The IWAD's TEXTURE1 with a texture (a copy of the first) added under every wall name
// of the map that the IWAD lacks: the engine that plays the map stops at an unknown
// texture, and the FOF's values live in texture slots.
std::vector<uint8_t> TexturesFor(const MAP& map, const WAD* iwad) {
  // The lump is a 32-bit count, then one 32-bit offset per texture measured from the start of the
  // lump, then the entries themselves.
  const std::vector<uint8_t> old = *ReadLump(iwad, GetLumpIndex(iwad, 0, -1, "TEXTURE1"));
  const uint32_t count = ReadLE32(old.data());
  std::vector<std::vector<uint8_t>> entries;
  std::set<std::string> known;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = ReadLE32(old.data() + 4 + 4 * i);
    // An entry is 22 bytes, ending with the 16-bit patch count at offset 20, followed by 10 bytes
    // per patch. A texture with two patches thus takes 42 bytes.
    const uint32_t patches = ReadLE16(old.data() + at + 20);
    entries.emplace_back(old.begin() + at, old.begin() + at + 22 + 10 * patches);
    std::string name(reinterpret_cast<const char*>(old.data() + at), 8);
    // A name of eight characters has no terminator in the lump, so the length is limited to 8;
    // shorter names lose their zero padding and compare equal to the names read from the sidedefs.
    name.resize(strnlen(name.c_str(), 8));
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    known.insert(name);
  }
  // The model is the entry at index 1, so the lump must hold at least two textures. It is a copy
  // because the vector grows in the loop below, and a reference into it could be left dangling.
  const std::vector<uint8_t> model = entries[1];
  for (int32_t i = 0; i < map.iSidedefs; ++i) {
    const SIDEDEF& s = map.sidedefs[i];
    for (const char* slot : {s.upper, s.middle, s.lower}) {
      std::string name(slot, strnlen(slot, 8));
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (name == "-" || name.empty() || known.count(name)) continue;
      // Recording the name at once keeps a texture used on several sidedefs from being added
      // twice.
      known.insert(name);
      std::vector<uint8_t> entry = model;
      // All eight bytes are cleared first, or the tail of the model's name would remain behind a
      // shorter one.
      std::memset(entry.data(), 0, 8);
      std::memcpy(entry.data(), name.data(), name.size());
      entries.push_back(entry);
    }
  }
  std::vector<uint8_t> out(4 + 4 * entries.size());
  WriteLE32(out.data(), static_cast<uint32_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    // The current size of the output is where the next entry will start, so the offset must be
    // written before the entry is appended. With three textures the first offset is 4 + 4 * 3 =
    // 16. The data pointer is fetched anew each time, since appending may move the buffer.
    WriteLE32(out.data() + 4 + 4 * i, static_cast<uint32_t>(out.size()));
    out.insert(out.end(), entries[i].begin(), entries[i].end());
  }
  return out;
}

// Both tests share the configuration loaded here: SetUp finds ZEPH and derives the FOF settings
// from it, Load reads a map in the matching thing mode, and OptionsFor supplies the defaults for
// new sectors and walls.
class FreedoomFofs : public test::FreedoomMapTest {
 protected:
  void SetUp() override {
    FreedoomMapTest::SetUp();
    // A skip in the base class only returns from its own SetUp, so without this check the rest
    // would run without its fixture.
    if (IsSkipped()) return;
    zeph = GetMapConfigByID(u"ZEPH");
    ASSERT_NE(zeph, nullptr);
    config = GetFOFConfig(zeph);
    ASSERT_NE(config.specials, nullptr);
  }

  // The map is reloaded after saving with this same flag, so that both readings treat thing types
  // alike.
  MapPtr Load(const char* name) { return FreedoomMapTest::Load(name, MLF_EDIT_THINGNYBBLE); }

  // Map options whose new walls and flats are ones the map already uses.
  ConfigPtr OptionsFor(const MAP& map) {
    ConfigPtr options = ConfigCreate();
    CONFIG* sector = ConfigAddSubsection(options.get(), u"defaultsector");
    ConfigSetStringA(sector, u"tfloor", FieldName(map.sectors[0].tfloor));
    ConfigSetStringA(sector, u"tceiling", FieldName(map.sectors[0].tceiling));
    ConfigSetInteger(sector, u"hceiling", 128);
    ConfigSetInteger(sector, u"brightness", 192);
    CONFIG* texture = ConfigAddSubsection(options.get(), u"defaulttexture");
    for (const char16_t* slot : {u"upper", u"middle", u"lower"})
      ConfigSetStringA(texture, slot, FieldName(map.sidedefs[map.linedefs[0].s1].middle));
    return options;
  }

  const CONFIG* zeph = nullptr;
  FOFCONFIG config;
  test::TempDir dir{"fofs"};
};

TEST_F(FreedoomFofs, FOFsAddedToMap01ReadBackAfterSavingAndTheMapIsBuiltAndPlayedInChocolateDoom) {
  MapPtr map = Load("MAP01");
  const MapPtr original = test::CopyOfMap(*map);
  ConfigPtr options = OptionsFor(*map);
  // The sector of the first player start receives the FOFs.
  int32_t start = -1;
  for (int32_t i = 0; i < map->iThings && start < 0; ++i)
    if (map->things[i].type == 1) start = i;
  ASSERT_GE(start, 0);
  // Half a unit keeps the probe off vertices and off horizontal or vertical linedefs, which lie on
  // whole coordinates, so the side test is not left undecided there.
  const int32_t target = test::SectorByHalfLine(*map, map->things[start].x + 0.5, map->things[start].y + 0.5);
  ASSERT_GE(target, 0);
  // The tag must be one nothing else uses, or the read-back by tag could pick up FOFs that were in
  // the map already.
  const int32_t tag = NextUnusedTag(*map);

  FOFLIST list;
  const SECTOR& room = map->sectors[target];
  for (const uint16_t type : {100, 102, 259, 150, 190}) {
    FOFINFO& r = AddNewDefaultFOFToList(list, zeph, options.get(), room.hfloor, room.brightness);
    r.type = type;
    r.flags = static_cast<uint32_t>(ConfigGetInteger(GetFOFEffectConfig(config.specials, type), u"flags"));
    // The new entry is already counted in the size, so the first FOF spans floor + 48 to floor +
    // 80 and the fifth floor + 112 to floor + 144. Each is 32 thick and has its own heights, so a
    // changed order would show in the comparison after reloading.
    r.topHeight = static_cast<int16_t>(room.hfloor + 64 + 16 * list.size());
    r.bottomHeight = static_cast<int16_t>(room.hfloor + 32 + 16 * list.size());
    if (type == 102) {
      r.alpha = 100;
      r.marks |= FOFM_TRANSLUCENT;
    }
    if (type == 259) r.flags = 0x19F;
  }
  list.front().marks |= FOFM_COLOURMAP;
  list.front().colourmapColour = GetColourmapFromString("FF8000");
  list.front().colourmapAlpha = 35;

  CTRLSECCURSOR cursor;
  DRAWOP drawop;
  FOFPLACEMENT placement{cursor, drawop, options.get(), "F_SKY1"};
  ASSERT_TRUE(ApplyFOFListToMap(*map, tag, list, config, placement));
  // ApplyFOFListToMap is given the tag but not the receiving sector; this assignment is what ties
  // the start room to the new control sectors.
  map->sectors[target].tag = static_cast<int16_t>(tag);

  // Five control squares, three interior squares and the colourmap's square, where no
  // sector was and clear of every old linedef; the old records as they were.
  EXPECT_EQ(map->iSectors, original->iSectors + 9);
  EXPECT_TRUE(test::MapIsConsistent(*map));
  EXPECT_TRUE(test::SectorsAreConsistent(*map, [&] {
    std::vector<int32_t> added;
    for (int32_t s = original->iSectors; s < map->iSectors; ++s) added.push_back(s);
    return added;
  }()));
  EXPECT_EQ(NewLinedefTouchingOld(*map, original->iLinedefs, *original), "");
  // Checking linedefs alone would miss a square lying wholly inside an old room, since it touches
  // nothing. Probing two corners and the middle against the original map rules that out; the
  // fractions keep the points off whole coordinates.
  for (int32_t s = original->iSectors; s < map->iSectors; ++s) {
    SCOPED_TRACE(s);
    const MAPRECT box = SectorBox(*map, s);
    for (const auto& [x, y] :
         {std::pair{box.left + 1.5, box.bottom + 1.5}, std::pair{box.right - 1.5, box.top - 1.5},
          std::pair{(box.left + box.right) / 2.0 + 0.25, (box.top + box.bottom) / 2.0 + 0.25}})
      EXPECT_LT(test::SectorByHalfLine(*original, x, y), 0) << "a sector was at " << x << ", " << y;
  }
  // New records go after the old ones, so every old index must still hold the same bytes.
  for (int32_t i = 0; i < original->iLinedefs; ++i)
    ASSERT_EQ(std::memcmp(&map->linedefs[i], &original->linedefs[i], sizeof(LINEDEF)), 0) << i;
  for (int32_t i = 0; i < original->iSidedefs; ++i)
    ASSERT_EQ(std::memcmp(&map->sidedefs[i], &original->sidedefs[i], sizeof(SIDEDEF)), 0) << i;
  // The colourmap is stored as text in the upper slot: a hash, six colour digits and one character
  // for the strength, where 35 is written as 9. That makes eight characters, the full width of the
  // slot.
  const std::string colourmapText =
      FieldName(map->sidedefs[map->linedefs[list.front().colourmapLinedef].s1].upper);
  EXPECT_EQ(colourmapText, "#FF80009");

  // Saved, loaded again and read: the same FOFs.
  const fs::path saved = dir / "fofs.wad";
  {
    // The inner block releases this WAD before the saved file is opened again, so what is read
    // next comes from disk.
    WadPtr wad = CreateWad();
    ASSERT_TRUE(UpdateMapToWadStructure(map.get(), wad.get(), "MAP01", zeph));
    const int32_t textures = CreateLump(wad.get(), "TEXTURE1", -1);
    // A TEXTURE1 lump in an added WAD replaces the IWAD's as a whole, so this one has to carry all
    // the original textures as well as the extra ones.
    const std::vector<uint8_t> lump = TexturesFor(*map, iwad.get());
    ASSERT_TRUE(SetLump(wad.get(), textures, lump.data(), lump.size()));
    ASSERT_TRUE(WriteWad(wad.get(), saved));
  }
  WadPtr reopened = OpenWad(saved);
  ASSERT_TRUE(reopened);
  MapPtr again = AllocateMapStructure();
  ASSERT_EQ(MapLoad(again.get(), reopened.get(), "MAP01", MLF_EDIT_THINGNYBBLE), MAPLOAD_OK);
  FOFLIST back;
  // The count is asserted before the loop because the loop advances through the original list in
  // step and would run past its end if more than five came back.
  ASSERT_EQ(AddFOFsToListByTag(*again, tag, back, config), 5);
  auto expected = list.begin();
  for (const FOFINFO& r : back) EXPECT_EQ(test::DescribeFof(r), test::DescribeFof(*expected++));

  // The skip comes after the checks on the saved file, so those still run on a machine without the
  // external programs.
  if (const std::string missing = test::MissingGameProgram(); !missing.empty())
    GTEST_SKIP() << missing << " is not installed";
  test::BuildNodesAndPlay(saved, "MAP01", "1", dir.path);
}

TEST_F(FreedoomFofs, ControlSquaresFillTheFreeSpotsOfMap12WithoutOverlapping) {
  MapPtr map = Load("MAP12");
  const MapPtr original = test::CopyOfMap(*map);
  ConfigPtr options = OptionsFor(*map);
  CTRLSECCURSOR cursor;
  DRAWOP drawop;
  FOFPLACEMENT placement{cursor, drawop, options.get(), "F_SKY1"};
  std::vector<MAPRECT> squares;
  int32_t sector = -1, linedef = -1;
  // Each successful call adds one square and reports its sector; the loop ends when no free spot
  // is left.
  while (CreateControlSector(*map, sector, linedef, placement)) {
    // This bound stops the test if the search keeps offering spots and never reports that it is
    // finished.
    ASSERT_LT(squares.size(), 768u) << "more squares than the walk has spots";
    ASSERT_EQ(sector, map->iSectors - 1);
    squares.push_back(SectorBox(*map, sector));
  }
  EXPECT_EQ(cursor.x, 0);
  EXPECT_EQ(cursor.y, 0);
  EXPECT_GT(squares.size(), 100u);
  for (size_t i = 0; i < squares.size(); ++i) {
    const MAPRECT& a = squares[i];
    ASSERT_EQ(a.right - a.left, 64);
    ASSERT_EQ(a.top - a.bottom, 64);
    for (size_t j = i + 1; j < squares.size(); ++j) {
      const MAPRECT& b = squares[j];
      // The comparisons are strict, so squares that merely share an edge or a corner also fail: at
      // least one unit must lie between any two.
      ASSERT_TRUE(a.right < b.left || b.right < a.left || a.top < b.bottom || b.top < a.bottom)
          << "squares " << i << " and " << j << " overlap";
    }
  }
  EXPECT_EQ(NewLinedefTouchingOld(*map, original->iLinedefs, *original), "");
  EXPECT_TRUE(test::MapIsConsistent(*map));
}

}  // namespace
}  // namespace tessaly
