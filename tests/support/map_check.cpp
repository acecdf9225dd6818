/*
 * Looks for broken references and leftover editor marks in a map, and tells whether a map has
 * changed since an earlier moment. CheckMap collects its findings as text, and MapIsConsistent
 * turns them into a GoogleTest result. MapSnapshot copies the counted records when constructed,
 * and Matches holds the map's later counts and bytes against that copy. The map itself is only
 * read.
 */
#include "support/map_check.h"

#include <cstring>

namespace tessaly::test {

namespace {

// Takes digits from the low end and puts each in front of the last: 0x1A yields "a", then "1a".
// The do loop runs once even for 0, giving "0x0".
std::string Hex(uint32_t v) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  do {
    s.insert(s.begin(), digits[v & 15]);
    v >>= 4;
  } while (v);
  return "0x" + s;
}

}  // namespace

std::vector<std::string> CheckMap(const MAP& map, const MapCheckAllowance& allow) {
  std::vector<std::string> faults;
  auto fault = [&](std::string text) { faults.push_back(std::move(text)); };
  auto checkCount = [&](const char* what, int32_t count, int32_t limit) {
    if (count < 0 || count > limit)
      fault(std::string(what) + " count " + std::to_string(count) + " outside 0.." + std::to_string(limit));
  };
  checkCount("sector", map.iSectors, kMaxMapRecords);
  checkCount("linedef", map.iLinedefs, kMaxMapRecords);
  checkCount("vertex", map.iVertices, kMaxMapRecords);
  // 0xFFFF means "no sidedef", so sidedef 65535 could never be referenced.
  checkCount("sidedef", map.iSidedefs, kMaxMapRecords - 1);
  checkCount("thing", map.iThings, kMaxMapRecords);
  // The loops below trust the counts as array bounds, so with a bad count they are skipped and the
  // count faults alone are returned.
  if (!faults.empty()) return faults;

  // Bits a selected byte may hold. A byte of 0x02 is a fault by default but passes with
  // tentativeSelection.
  const uint8_t selectedBits = allow.tentativeSelection ? 0x03 : 0x01;
  for (int32_t i = 0; i < map.iLinedefs; ++i) {
    const LINEDEF& l = map.linedefs[i];
    const std::string name = "linedef " + std::to_string(i);
    // Indices start at 0, so one equal to the count is already out: with 4 vertices, 3 passes and
    // 4 is reported.
    if (l.v1 >= map.iVertices) fault(name + ": first vertex " + std::to_string(l.v1) + " does not exist");
    if (l.v2 >= map.iVertices) fault(name + ": second vertex " + std::to_string(l.v2) + " does not exist");
    // An empty side is accepted, on the front as well as on the back.
    if (l.s1 != kNoSidedef && l.s1 >= map.iSidedefs)
      fault(name + ": front sidedef " + std::to_string(l.s1) + " does not exist");
    if (l.s2 != kNoSidedef && l.s2 >= map.iSidedefs)
      fault(name + ": back sidedef " + std::to_string(l.s2) + " does not exist");
    // Reports just the marks beyond the allowance: 0x06 with 0x02 allowed gives 0x4.
    if (l.editflags & ~allow.linedefMarks)
      fault(name + ": editor marks " + Hex(l.editflags & ~allow.linedefMarks) + " left set");
    if (l.selected & ~selectedBits) fault(name + ": selected byte " + Hex(l.selected));
  }
  for (int32_t i = 0; i < map.iSidedefs; ++i) {
    const int16_t s = map.sidedefs[i].sector;
    if (s >= map.iSectors)
      fault("sidedef " + std::to_string(i) + ": sector " + std::to_string(s) + " does not exist");
  }
  for (int32_t i = 0; i < map.iVertices; ++i) {
    const VERTEX& v = map.vertices[i];
    if (v.editflags & ~allow.vertexMarks)
      fault("vertex " + std::to_string(i) + ": editor marks " + Hex(v.editflags & ~allow.vertexMarks) +
            " left set");
    if (v.selected & ~selectedBits)
      fault("vertex " + std::to_string(i) + ": selected byte " + Hex(v.selected));
  }
  // Of sectors and things only the selected byte is looked at.
  for (int32_t i = 0; i < map.iSectors; ++i)
    if (map.sectors[i].selected & ~selectedBits)
      fault("sector " + std::to_string(i) + ": selected byte " + Hex(map.sectors[i].selected));
  for (int32_t i = 0; i < map.iThings; ++i)
    if (map.things[i].selected & ~selectedBits)
      fault("thing " + std::to_string(i) + ": selected byte " + Hex(map.things[i].selected));
  return faults;
}

::testing::AssertionResult MapIsConsistent(const MAP& map, const MapCheckAllowance& allow) {
  std::vector<std::string> faults = CheckMap(map, allow);
  if (faults.empty()) return ::testing::AssertionSuccess();
  ::testing::AssertionResult result = ::testing::AssertionFailure();
  result << faults.size() << " fault(s):";
  // The heading counts all faults but the list stops at 20, so 25 faults print "25 fault(s):" and
  // the first 20.
  for (size_t i = 0; i < faults.size() && i < 20; ++i) result << "\n  " << faults[i];
  return result;
}

// Copies the records in use only; slots beyond a count are ignored, so the counts must be valid
// when the snapshot is taken.
MapSnapshot::MapSnapshot(const MAP& map)
    : sectors(map.sectors.get(), map.sectors.get() + map.iSectors),
      linedefs(map.linedefs.get(), map.linedefs.get() + map.iLinedefs),
      sidedefs(map.sidedefs.get(), map.sidedefs.get() + map.iSidedefs),
      vertices(map.vertices.get(), map.vertices.get() + map.iVertices),
      things(map.things.get(), map.things.get() + map.iThings) {}

namespace {

// Sizes are compared first, so that memcmp reads no more records than the map now counts, and
// empty arrays never reach it. Whole records are compared, so a change in a selected byte or in
// editflags counts as a difference too.
template <class Record>
bool SameRecords(const std::vector<Record>& kept, const Record* now, int32_t count) {
  return static_cast<int32_t>(kept.size()) == count &&
         (kept.empty() || std::memcmp(kept.data(), now, kept.size() * sizeof(Record)) == 0);
}

}  // namespace

::testing::AssertionResult MapSnapshot::Matches(const MAP& map) const {
  // Names the first array that differs, in this order: if linedefs and things both changed, the
  // message says "linedefs".
  const char* differs = !SameRecords(sectors, map.sectors.get(), map.iSectors)      ? "sectors"
                        : !SameRecords(linedefs, map.linedefs.get(), map.iLinedefs) ? "linedefs"
                        : !SameRecords(sidedefs, map.sidedefs.get(), map.iSidedefs) ? "sidedefs"
                        : !SameRecords(vertices, map.vertices.get(), map.iVertices) ? "vertices"
                        : !SameRecords(things, map.things.get(), map.iThings)       ? "things"
                                                                                    : nullptr;
  if (!differs) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the map's " << differs << " changed";
}

}  // namespace tessaly::test
