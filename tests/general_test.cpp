/*
 * Checks the foundation helpers one group at a time, by feeding them literal inputs and comparing
 * exact results: pattern matching, integer lists, arithmetic, text conversion, paths and message
 * boxes. The tests share no state, so they can run in any order. Only the first path test writes
 * to disk, in a temporary folder it removes at the end. The message test installs a scripted host
 * first, so that boxes, beeps and the quit code land in a record it can read.
 */
#include "foundation/general.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "foundation/like.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "support/scripted_host.h"

using namespace tessaly;
namespace fs = std::filesystem;

// The pattern must account for the whole text: # takes one digit, ? exactly one character, * any
// run including an empty one. So E1M10 fails E#M# because the final 0 is left over. Letters
// compare with case, and an empty or unclosed bracket set matches nothing.
TEST(LikeA, MatchesMapLumpPatternsAndWildcards) {
  struct Case {
    const char* text;
    const char* pattern;
    bool match;
  } cases[] = {
      {"MAP01", "MAP##", true},
      {"MAP1", "MAP##", false},
      {"map01", "MAP##", false},
      {"MAPZZ", "MAP[A-Z][0-9A-Z]", true},
      {"MAPA0", "MAP[A-Z][0-9A-Z]", true},
      {"MAP0A", "MAP[A-Z][0-9A-Z]", false},
      {"E1M1", "E#M#", true},
      {"E1M10", "E#M#", false},
      {"AB7", "A*#", true},
      {"A", "A*", true},
      {"", "*", true},
      {"ABC", "A**C", true},
      {"AXYC", "A*C", true},
      {"AXYD", "A*C", false},
      {"B", "[!A]", true},
      {"A", "[!A]", false},
      {"A", "[]", false},
      {"A", "[A", false},
      {"", "[A-Z]", false},
      {"", "?", false},
      {"Q", "?", true},
      {"ABAB", "*AB", true},
      {"a-", "a[-]", true},
  };
  for (const Case& c : cases) {
    // The failure text would otherwise show the same expressions for every row; the trace names
    // the pair.
    SCOPED_TRACE(std::string(c.text) + " ~ " + c.pattern);
    EXPECT_EQ(LikeA(c.text, c.pattern), c.match);
  }
}

// Adding 5, 3, 5 moves the repeated 5 to the end, giving 3, 5, while the repetition variant keeps
// all three.
TEST(SelectionList, AddKeepsEachValueOnceWithTheLatestLast) {
  SELECTION_LIST once, repeated;
  for (int v : {5, 3, 5}) {
    AddToSelectionList(once, v);
    AddToSelectionListWithRepetition(repeated, v);
  }
  EXPECT_EQ(once.items, (std::vector<int32_t>{3, 5}));
  EXPECT_EQ(repeated.items, (std::vector<int32_t>{5, 3, 5}));
  // Removal takes only the first 5, so 5, 3, 5 becomes 3, 5; an absent value changes nothing and
  // returns false.
  EXPECT_TRUE(RemoveFromSelectionList(repeated, 5));
  EXPECT_EQ(repeated.items, (std::vector<int32_t>{3, 5}));
  EXPECT_FALSE(RemoveFromSelectionList(repeated, 9));
  EXPECT_TRUE(ExistsInSelectionList(repeated, 3));
}

TEST(DynamicIntArray, AddsInOrderSortsAndClearsKeepingItsStorage) {
  DYNAMICINTARRAY a;
  InitialiseDynamicIntArray(a, 16);
  for (int32_t v : {5, -3, 9, -3}) AddToDynamicIntArray(a, v);
  EXPECT_EQ(a.items, (std::vector<int32_t>{5, -3, 9, -3}));
  SortDynamicIntArray(a);
  EXPECT_EQ(a.items, (std::vector<int32_t>{-3, -3, 5, 9}));
  // Read before clearing, to show that an emptied array can be refilled without allocating again.
  const size_t capacity = a.items.capacity();
  ClearDynamicIntArray(a);
  EXPECT_EQ(a.count(), 0);
  EXPECT_EQ(a.items.capacity(), capacity);
}

// Values beyond the 32-bit range clamp to its nearer end and NaN gives 0. The minimum is written
// as -2147483647 - 1 because 2147483648 does not fit an int.
TEST(Arithmetic, RoundingHalvesAwayFromZeroAndSaturating) {
  struct Case {
    double x;
    int32_t rounded;
  } cases[] = {
      {2.5, 3},           {-2.5, -3},
      {-0.5, -1},         {0.49, 0},
      {1e20, 2147483647}, {-1e20, -2147483647 - 1},
      {NAN, 0},           {2147483647.4, 2147483647},
  };
  for (const Case& c : cases) EXPECT_EQ(Round(c.x), c.rounded) << c.x;
}

TEST(Arithmetic, SmallHelpers) {
  struct Log2 {
    uint32_t n;
    int log;
  } logs[] = {{0, -1}, {1, 0}, {3, 1}, {0x80000000u, 31}};
  for (const Log2& c : logs) EXPECT_EQ(Log2Floor(c.n), c.log) << c.n;
  // Bytes 10, 20, 30, 40 -> 30, 20, 10, 0, and back without the top byte.
  EXPECT_EQ(RGBQUADToCOLORREF(0x281E140Au), 0x000A141Eu);
  EXPECT_EQ(COLORREFToRGBQUAD(0x000A141Eu), 0x001E140Au);
  const uint8_t buf[] = {1, 2, 3}, needle[] = {2, 3};
  EXPECT_TRUE(BufferSearch(buf, buf, 3, 3));
  EXPECT_FALSE(BufferSearch(buf, buf, 2, 3)) << "a needle longer than the buffer";
  // The match starts at offset 1 and ends exactly at the buffer's end, the last position a search
  // may try.
  EXPECT_TRUE(BufferSearch(buf, needle, 3, 2));
  struct Compare {
    int64_t a, b;
    int result;
  } compares[] = {{-2147483647 - 1, 2147483647, -1}, {2147483647, -2147483647 - 1, 1}, {5, 5, 0}};
  // The extreme pairs rule out comparing by subtraction: the minimum minus the maximum is
  // -4294967295, which does not fit 32 bits.
  for (const Compare& c : compares) {
    EXPECT_EQ(CompareInt32(static_cast<int32_t>(c.a), static_cast<int32_t>(c.b)), c.result);
  }
  EXPECT_EQ(CompareUInt16(0, 65535), -1);
  EXPECT_EQ(CompareUInt16(65535, 0), 1);
  EXPECT_EQ(CompareUInt16(7, 7), 0);
}

TEST(Text, EveryAnsiByteSurvivesARoundTrip) {
  std::string all;
  // Starts at 1, so the zero byte is not part of the round trip.
  for (int i = 1; i < 256; ++i) all.push_back(static_cast<char>(i));
  std::u16string wide = AnsiToU16(all);
  EXPECT_EQ(U16ToAnsi(wide), all);
  EXPECT_EQ(AnsiCharToU16(0x80), u'\u20ac');
  // Windows-1252 assigns no character to 0x81 or 0x9D; mapping them to the code points of the same
  // number keeps the round trip lossless.
  EXPECT_EQ(AnsiCharToU16(0x81), u'\u0081');
  EXPECT_EQ(AnsiCharToU16(0x9D), u'\u009d');
  EXPECT_EQ(U16CharToAnsi(u'\u4e00'), '?');
  // The last character takes four bytes in UTF-8 and a surrogate pair in UTF-16, so both halves
  // must be joined again on the way back.
  EXPECT_EQ(U16ToUtf8(Utf8ToU16("caf\xc3\xa9 \xf0\x9f\x98\x80")), "caf\xc3\xa9 \xf0\x9f\x98\x80");
  EXPECT_EQ(Utf8ToU16("\xff"), u"\ufffd");
  EXPECT_EQ(ParseInt(std::string_view("-12")), -12);
  EXPECT_FALSE(ParseInt(std::string_view("1 2")));
  EXPECT_EQ(IntToString(-2147483647 - 1), "-2147483648");
}

TEST(Paths, SameFileThroughAnotherFormOfItsPath) {
  // The process id keeps simultaneous runs out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("tessaly-paths-" + std::to_string(::getpid()));
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "a.wad") << "x";
  std::ofstream(dir / "A.wad") << "y";
  std::error_code ec;
  // Creating a hard link fails if the name exists, so a leftover goes first; with an error code, a
  // missing file does not throw.
  fs::remove(dir / "hard.wad", ec);
  fs::create_hard_link(dir / "a.wad", dir / "hard.wad", ec);
  EXPECT_TRUE(EqualPaths(dir / "a.wad", dir / "sub" / ".." / "a.wad"));
  EXPECT_FALSE(EqualPaths(dir / "a.wad", dir / "A.wad"));  // Linux names are case sensitive
  // Two different names for one file: only a look at the file itself, not at the path text, can
  // tell.
  EXPECT_TRUE(PathsReferToSameFile(dir / "a.wad", dir / "hard.wad"));
  EXPECT_FALSE(PathsReferToSameFile(dir / "a.wad", dir / "A.wad"));
  EXPECT_FALSE(PathsReferToSameFile(dir / "a.wad", dir / "missing.wad"));
  fs::remove_all(dir);
}

TEST(Paths, TheUtf16FormKeepsEveryByteAndAbsoluteFormsStartAtTheRoot) {
  const fs::path name = "/tmp/caf\xc3\xa9/\xe2\x82\xac.wad";
  EXPECT_EQ(PathToU16(name), u"/tmp/caf\u00e9/\u20ac.wad");
  EXPECT_EQ(U16ToPath(PathToU16(name)), name);
  EXPECT_EQ(AbsolutePath("/already/there"), fs::path("/already/there"));
  EXPECT_EQ(AbsolutePath("x.wad"), fs::current_path() / "x.wad");
}

TEST(Messages, StringTableMessageBoxesAndDie) {
  test::ScriptedHost script;
  test::ScopedScriptedHost guard(script);
  EXPECT_EQ(LoadStringFromTable(5), u"Unable to load configuration file.");
  EXPECT_EQ(LoadStringFromTable(99999), u"");
  script.answers.push_back(IDYES);
  EXPECT_EQ(MessageBoxFromStringTable(394, MB_YESNO | MB_ICONWARNING), IDYES);
  Die(3);
  // Stops here unless both boxes were recorded, since index 1, the box from Die, is read next.
  ASSERT_EQ(script.messages.size(), 2u);
  EXPECT_EQ(script.messages[1].text, u"Out of memory.");
  EXPECT_EQ(script.messages[1].caption, u"ZEPH Tessaly");
  EXPECT_EQ(script.messages[1].style, static_cast<unsigned>(MB_OK | MB_ICONERROR));
  EXPECT_EQ(script.quitCode, 1);
  EXPECT_EQ(FormatMessage(u"%s has %d%%", {u"MAP01", u"5"}), u"MAP01 has 5%");
  HostBeep();
  EXPECT_EQ(script.beeps, 1);
}
