/*
 * Exercises reading, completing and writing the text blocks that hold a map's header, each opened
 * by a LEVEL line. Tests build a WAD from literal texts, call the header functions and compare the
 * record or the exact lump text. Reading looks in the map's own lump, such as MAP05D, and then in
 * MAINCFG; writing replaces the block where it is found and otherwise puts it in the own lump. The
 * record's flags say which fields are present.
 */
#include "wad/soc.h"

#include <gtest/gtest.h>

#include "wad/wad.h"

namespace tessaly {
namespace {

// Lumps are added at the end, so the order of the calls gives the indices used later. A failed
// ASSERT_TRUE leaves only this helper, not the calling test.
void AddText(WAD& wad, const std::string& name, std::string_view text) {
  int32_t i = CreateLump(&wad, name, -1);
  ASSERT_TRUE(SetLump(&wad, i, text.data(), text.size()));
}

std::string LumpText(const WAD& wad, int32_t index) {
  auto data = ReadLump(&wad, index);
  return data ? std::string(data->begin(), data->end()) : std::string("(unreadable)");
}

int CountLumps(const WAD& wad, const std::string& name) {
  int n = 0;
  for (int32_t i = 0; i < GetLumpCount(&wad); ++i) n += GetLumpNameString(&wad, i) == name;
  return n;
}

TEST(MapHeaderRead, TheMapsOwnLumpWinsOverMaincfg) {
  WAD wad;
  AddText(wad, "MAINCFG", "LEVEL 5\nLEVELNAME = From Maincfg\n");
  AddText(wad, "MAP05D", "LEVEL 5\nLEVELNAME = Own\n");
  MAPHEADER h;
  EXPECT_EQ(GetMapHeader(&wad, 5, &h), MAPHEADER_FROM_OWN_LUMP);
  EXPECT_EQ(h.levelname, "Own");
  EXPECT_EQ(GetMapHeader(&wad, 6, &h), MAPHEADER_NOT_FOUND);
  EXPECT_EQ(h.levelname, "Own");  // untouched when nothing is found

  // An own lump that lacks the wanted block does not end the search: LEVEL 4 in MAP05D is passed
  // over and MAINCFG supplies ACT 3.
  WAD maincfgOnly;
  AddText(maincfgOnly, "MAP05D", "LEVEL 4\nACT = 2\n");  // the own lump has another map's block
  AddText(maincfgOnly, "MAINCFG", "LEVEL 5\nACT = 3\n");
  EXPECT_EQ(GetMapHeader(&maincfgOnly, 5, &h), MAPHEADER_FROM_MAINCFG);
  EXPECT_EQ(h.act, 3);
}

TEST(MapHeaderRead, LinesAreReadAsTheGameReadsThem) {
  WAD wad;
  AddText(wad, "MAINCFG",
          "# levels\r\n"
          "Level 1\r\n"
          "ACT = 1\r\n"
          "\r\n"
          "  level 7   # the seventh\r"
          "LevelName=Greenflower Zone\r"
          "act = 2 # second act\r"
          "SubTitle =  Spaces kept   # before the comment\r"
          "  MUSICSLOT\t==\t12abc\n"
          "NEXTLEVEL = -4\n"
          "TYPEOFLEVEL = 99999999999\n"
          "INTERSCREEN = INTERPIC123\n"
          "SKYNUM 9\n"  // no "=": ignored
          "UNKNOWN = 5\n"
          "\n"
          "LEVEL 8\nACT = 8\n");
  MAPHEADER h;
  h.skynum = 77;
  int64_t start = -1, end = -1;
  int32_t lump = -1;
  ASSERT_EQ(GetMapHeader(&wad, 7, &h, &start, &end, &lump), MAPHEADER_FROM_MAINCFG);
  EXPECT_EQ(h.levelname, "Greenflower Zone");
  EXPECT_EQ(h.act, 2);
  // Blanks before the value go, while those between it and the # stay part of it.
  EXPECT_EQ(h.subtitle, "Spaces kept   ");
  // Reading a number skips the second equals sign and stops at the first letter, so 12abc gives
  // 12. Below, 99999999999 is held at INT32_MAX and INTERPIC123 is cut to eight characters.
  EXPECT_EQ(h.musicslot, 12);
  EXPECT_EQ(h.nextlevel, -4);
  EXPECT_EQ(h.typeoflevel, INT32_MAX);
  EXPECT_EQ(h.interscreen, "INTERPIC");
  EXPECT_EQ(h.flags, MHF_LEVELNAME | MHF_ACT | MHF_SUBTITLE | MHF_MUSICSLOT | MHF_NEXTLEVEL |
                         MHF_TYPEOFLEVEL | MHF_INTERSCREEN);
  EXPECT_EQ(h.skynum, 0);  // the record is reset at the LEVEL line
  EXPECT_EQ(lump, 0);
  std::string text = LumpText(wad, 0);
  // The range starts at the indentation of the LEVEL line and ends before the blank line that
  // closes the block, so that blank line and LEVEL 8 lie outside it.
  EXPECT_EQ(text.substr(static_cast<size_t>(start), 9), "  level 7");
  EXPECT_EQ(text.substr(static_cast<size_t>(end)), "\nLEVEL 8\nACT = 8\n");
}

TEST(MapHeaderRead, NumbersWithoutAMapNameFindNothing) {
  WAD wad;
  AddText(wad, "MAINCFG", "LEVEL 0\nACT = 1\n\nLEVEL 1036\nACT = 1\n\nLEVEL -1\nACT = 1\n");
  // MAINCFG does hold blocks for these three numbers, so the refusal comes from the number itself
  // and not from a failed search. 1035 still gets a name and 1036 no longer does.
  for (int n : {0, -1, 1036}) {
    SCOPED_TRACE(n);
    MAPHEADER h;
    EXPECT_EQ(GetMapHeader(&wad, n, &h), MAPHEADER_NOT_FOUND);
    std::string name = "x";
    EXPECT_FALSE(MakeHeaderLumpname(name, n));
    EXPECT_EQ(name, "");
  }
  std::string name;
  EXPECT_TRUE(MakeHeaderLumpname(name, 1035));
  EXPECT_EQ(name, "MAPZZD");
  EXPECT_TRUE(MakeHeaderLumpname(name, 1));
  EXPECT_EQ(name, "MAP01D");
}

TEST(MapHeaderDefaults, MissingFieldsGetTheirDefaultsAndPresentOnesStay) {
  MAPHEADER h;
  h.flags = MHF_ACT | MHF_LEVELNAME;
  h.act = 3;
  h.levelname = "Name";
  h.countdown = 60;  // not present, not required: left alone
  // Only required fields whose flag is missing are filled: act stays 3, while nextlevel becomes
  // the map number plus one, 12 + 1 = 13.
  SetMissingRequiredMapHeaderFields(h, 12);
  EXPECT_EQ(h.flags, kMapHeaderRequiredFields | MHF_LEVELNAME);
  EXPECT_EQ(h.act, 3);
  EXPECT_EQ(h.musicslot, 1);
  EXPECT_EQ(h.skynum, 1);
  EXPECT_EQ(h.levelselect, 1);
  EXPECT_EQ(h.typeoflevel, 4099);
  EXPECT_EQ(h.nextlevel, 13);
  EXPECT_EQ(h.countdown, 60);
}

TEST(MapHeaderWrite, TheBlockIsWrittenInTheFixedOrder) {
  WAD wad;
  MAPHEADER h;
  // All 25 flag bits are set, one for each of the 19 numbers and six texts, so a field left out of
  // the output would be noticed.
  h.flags = 0x1FFFFFF;
  h.levelname = "Lev";
  h.mapcredits = "Me";
  h.interscreen = "INTER";
  h.scriptname = "SCR";
  h.runsoc = "RUN";
  h.subtitle = "Sub";
  // Listed in the order of the written lines, so the values 1 to 18 are also the lines' places
  // after LEVEL. weather is then changed to -19 to cover a negative number.
  int32_t MAPHEADER::*ints[] = {
      &MAPHEADER::hidden,         &MAPHEADER::levelselect,    &MAPHEADER::noreload,   &MAPHEADER::nossmusic,
      &MAPHEADER::nozone,         &MAPHEADER::scriptislump,   &MAPHEADER::speedmusic, &MAPHEADER::timeattack,
      &MAPHEADER::timeofday,      &MAPHEADER::typeoflevel,    &MAPHEADER::act,        &MAPHEADER::countdown,
      &MAPHEADER::cutscenenum,    &MAPHEADER::forcecharacter, &MAPHEADER::musicslot,  &MAPHEADER::nextlevel,
      &MAPHEADER::precutscenenum, &MAPHEADER::skynum,         &MAPHEADER::weather};
  int v = 1;
  for (auto f : ints) h.*f = v++;
  h.weather = -19;
  ASSERT_TRUE(SetMapHeader(&wad, 3, h));
  ASSERT_EQ(GetLumpCount(&wad), 1);
  EXPECT_EQ(GetLumpNameString(&wad, 0), "MAP03D");
  EXPECT_EQ(
      LumpText(wad, 0),
      "LEVEL 3\nHIDDEN = 1\nLEVELSELECT = 2\nNORELOAD = 3\nNOSSMUSIC = 4\nNOZONE = 5\nSCRIPTISLUMP = 6\n"
      "SPEEDMUSIC = 7\nTIMEATTACK = 8\nTIMEOFDAY = 9\nTYPEOFLEVEL = 10\nACT = 11\nCOUNTDOWN = 12\n"
      "CUTSCENENUM = 13\nFORCECHARACTER = 14\nMUSICSLOT = 15\nNEXTLEVEL = 16\nPRECUTSCENENUM = 17\n"
      "SKYNUM = 18\nWEATHER = -19\nINTERSCREEN = INTER\nLEVELNAME = Lev\nMAPCREDITS = Me\nRUNSOC = RUN\n"
      "SCRIPTNAME = SCR\nSUBTITLE = Sub\n");

  // Read back, every field is as written.
  MAPHEADER back;
  ASSERT_EQ(GetMapHeader(&wad, 3, &back), MAPHEADER_FROM_OWN_LUMP);
  EXPECT_EQ(back.flags, h.flags);
  for (auto f : ints) EXPECT_EQ(back.*f, h.*f);
  for (auto f : {&MAPHEADER::levelname, &MAPHEADER::mapcredits, &MAPHEADER::interscreen,
                 &MAPHEADER::scriptname, &MAPHEADER::runsoc, &MAPHEADER::subtitle})
    EXPECT_EQ(back.*f, h.*f);
}

TEST(MapHeaderWrite, ABlockIsReplacedInPlaceKeepingEverythingAround) {
  // The after texts show how far a block reaches: unknown keys such as FOO go with it, as do the
  // indentation and comment of its LEVEL line, while the blank line ending it stays. The new block
  // uses LF even where the text around it keeps CR LF.
  struct Case {
    const char* what;
    const char* before;
    int map;
    const char* after;
  } cases[] = {
      {"middle of three", "LEVEL 1\nACT = 1\n\nLEVEL 2\nACT = 5\nFOO = bar\n\nLEVEL 3\nACT = 3\n", 2,
       "LEVEL 1\nACT = 1\n\nLEVEL 2\nACT = 9\n\nLEVEL 3\nACT = 3\n"},
      {"last, no final line feed", "# head\nLEVEL 1\nACT = 1\n\nLEVEL 2\nACT = 5", 2,
       "# head\nLEVEL 1\nACT = 1\n\nLEVEL 2\nACT = 9\n"},
      {"CR LF lines", "LEVEL 2\r\nACT = 5\r\n\r\nLEVEL 3\r\n", 2, "LEVEL 2\nACT = 9\n\r\nLEVEL 3\r\n"},
      {"first, text before", "stray\n  LEVEL 2 # me\nACT = 5\n", 2, "stray\nLEVEL 2\nACT = 9\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WAD wad;
    AddText(wad, "MAINCFG", c.before);
    AddText(wad, "OTHER", "x");
    MAPHEADER h;
    h.flags = MHF_ACT;
    h.act = 9;
    ASSERT_TRUE(SetMapHeader(&wad, c.map, h));
    EXPECT_EQ(GetLumpCount(&wad), 2);
    EXPECT_EQ(LumpText(wad, 0), c.after);
  }
}

TEST(MapHeaderWrite, AMapWithNoBlockGetsItsOwnLumpOnceAtTheEndOfTheWad) {
  WAD wad;
  AddText(wad, "MAINCFG", "LEVEL 1\nACT = 1\n");
  AddText(wad, "MAP02", "");
  MAPHEADER h;
  h.flags = MHF_ACT;
  h.act = 2;
  ASSERT_TRUE(SetMapHeader(&wad, 2, h));
  ASSERT_EQ(GetLumpCount(&wad), 3);
  EXPECT_EQ(GetLumpNameString(&wad, 2), "MAP02D");
  EXPECT_EQ(LumpText(wad, 2), "LEVEL 2\nACT = 2\n");
  EXPECT_EQ(LumpText(wad, 0), "LEVEL 1\nACT = 1\n");
  h.act = 3;
  ASSERT_TRUE(SetMapHeader(&wad, 2, h));  // now found there and rewritten
  EXPECT_EQ(GetLumpCount(&wad), 3);
  EXPECT_EQ(LumpText(wad, 2), "LEVEL 2\nACT = 3\n");
}

TEST(MapHeaderWrite, AnOwnLumpWithoutTheBlockGetsItAppended) {
  // A blank line must separate the appended block from what precedes it: an unfinished last line
  // takes two line ends, a finished one takes one, and an existing blank line needs none. After a
  // lone CR another CR is added, because an LF there would join it into a single CR LF and leave
  // no blank line.
  struct Case {
    const char* before;
    const char* after;
  } cases[] = {
      {"", "LEVEL 2\nACT = 2\n"},
      {"LEVEL 9\nACT = 9", "LEVEL 9\nACT = 9\n\nLEVEL 2\nACT = 2\n"},
      {"LEVEL 9\r\nACT = 9\r\n", "LEVEL 9\r\nACT = 9\r\n\nLEVEL 2\nACT = 2\n"},
      {"LEVEL 9\rACT = 9\r", "LEVEL 9\rACT = 9\r\rLEVEL 2\nACT = 2\n"},
      {"# notes\n\n", "# notes\n\nLEVEL 2\nACT = 2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    WAD wad;
    AddText(wad, "MAP02D", c.before);
    MAPHEADER h;
    h.flags = MHF_ACT;
    h.act = 2;
    ASSERT_TRUE(SetMapHeader(&wad, 2, h));
    EXPECT_EQ(CountLumps(wad, "MAP02D"), 1);
    EXPECT_EQ(LumpText(wad, 0), c.after);
    MAPHEADER back;
    EXPECT_EQ(GetMapHeader(&wad, 2, &back), MAPHEADER_FROM_OWN_LUMP);
    EXPECT_EQ(back.act, 2);
  }
}

TEST(MapHeaderWrite, ValuesAreWrittenWithoutLineBreaks) {
  WAD wad;
  MAPHEADER h;
  h.flags = MHF_LEVELNAME | MHF_RUNSOC | MHF_ACT;
  h.levelname = "Two\r\nLines";
  // Written as it stands, this value would put ACT = 7 on a line of its own, where the reader
  // would take it for another ACT field. With the break removed it stays inside RUNSOC.
  h.runsoc = "\nACT = 7";
  h.act = 1;
  ASSERT_TRUE(SetMapHeader(&wad, 4, h));
  EXPECT_EQ(LumpText(wad, 0), "LEVEL 4\nACT = 1\nLEVELNAME = TwoLines\nRUNSOC = ACT = 7\n");
  MAPHEADER back;
  ASSERT_EQ(GetMapHeader(&wad, 4, &back), MAPHEADER_FROM_OWN_LUMP);
  EXPECT_EQ(back.act, 1);
  EXPECT_EQ(back.runsoc, "ACT = 7");
}

TEST(MapHeaderWrite, MapsWithoutANumberGetNoHeaderLump) {
  for (int n : {0, -3, 1036}) {
    SCOPED_TRACE(n);
    WAD wad;
    // This block would match map 0 if the number were not refused first; the text has to come out
    // unchanged.
    AddText(wad, "MAINCFG", "LEVEL 0\nACT = 1\n");
    MAPHEADER h;
    h.flags = MHF_ACT;
    EXPECT_FALSE(SetMapHeader(&wad, n, h));
    EXPECT_EQ(GetLumpCount(&wad), 1);
    EXPECT_EQ(LumpText(wad, 0), "LEVEL 0\nACT = 1\n");
  }
}

TEST(MapHeaderWrite, ABlockLoadedWithoutActGetsActOneOnTheNextSave) {
  WAD wad;
  AddText(wad, "MAP01D", "LEVEL 1\nLEVELNAME = Plain\n");
  MAPHEADER h;
  ASSERT_EQ(GetMapHeader(&wad, 1, &h), MAPHEADER_FROM_OWN_LUMP);
  SetMissingRequiredMapHeaderFields(h, 1);
  EXPECT_EQ(h.act, 1);
  ASSERT_TRUE(SetMapHeader(&wad, 1, h));
  EXPECT_NE(LumpText(wad, 0).find("\nACT = 1\n"), std::string::npos);
  EXPECT_NE(LumpText(wad, 0).find("\nNEXTLEVEL = 2\n"), std::string::npos);
}

TEST(MapHeader, FreeMapHeaderStringsEmptiesAllFiveTexts) {
  MAPHEADER h;
  // With all fields present at the start, only the five freed texts may lose their flag.
  // interscreen is a text too, but keeps both value and flag.
  h.flags = 0x1FFFFFF;
  h.levelname = h.mapcredits = h.scriptname = h.runsoc = h.subtitle = "x";
  h.interscreen = "INTER";
  FreeMapHeaderStrings(h);
  EXPECT_EQ(h.flags,
            0x1FFFFFFu & ~(MHF_LEVELNAME | MHF_MAPCREDITS | MHF_SCRIPTNAME | MHF_RUNSOC | MHF_SUBTITLE));
  for (const std::string* s : {&h.levelname, &h.mapcredits, &h.scriptname, &h.runsoc, &h.subtitle})
    EXPECT_TRUE(s->empty());
  EXPECT_EQ(h.interscreen, "INTER");
}

TEST(SocLines, LinesEndAtLfCrCrLfAndOptionallyZero) {
  // The length is given because the text contains a zero byte, at which a plain literal would end.
  // TerminateSOCLine returns one line and moves pos past its line end, so each loop runs until pos
  // reaches the size.
  std::string_view text("a\nb\r\nc\rd\0e\n\nf", 13);
  std::vector<std::string> plain, zero;
  for (size_t pos = 0; pos < text.size();) plain.emplace_back(TerminateSOCLine(text, pos));
  for (size_t pos = 0; pos < text.size();) zero.emplace_back(TerminateSOCLine(text, pos, true));
  EXPECT_EQ(plain, (std::vector<std::string>{"a", "b", "c", std::string("d\0e", 3), "", "f"}));
  EXPECT_EQ(zero, (std::vector<std::string>{"a", "b", "c", "d", "e", "", "f"}));
  EXPECT_EQ(PruneWSAndComments(" \t KEY = v  # c"), "KEY = v  ");
  EXPECT_EQ(PruneWSAndComments("# all comment"), "");
}

}  // namespace
}  // namespace tessaly
