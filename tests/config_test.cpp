/*
 * Pins down how configuration trees behave in memory and how they survive being written as text
 * and read again. The ConfigTree tests build trees by parsing short texts or through the setters,
 * then look up, walk, copy and delete. The ConfigFile tests go through a temporary folder or raw
 * bytes and hold the writer to one promise: a tree either reads back equal or is refused with the
 * old file untouched. The last test applies that promise to random trees from TreeMaker and judges
 * the result with ReadsBackAs, which does not use the library's own comparison.
 */
#include "foundation/config.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "foundation/safefile.h"
#include "foundation/text.h"
#include "support/fixtures.h"

using namespace tessaly;
namespace fs = std::filesystem;

namespace {

// Gives null when the text is malformed, so callers assert the result before using it.
ConfigPtr Parse(const std::string& ascii) { return ConfigParse(AnsiToU16(ascii)); }

// Lists the names in walk order, without the root's own. Since that order depends on the shape of
// the tree, comparing two lists also compares shape to some degree.
std::vector<std::u16string> Names(const CONFIG* c) {
  std::vector<std::u16string> out;
  ConfigIterate(c, [&](CONFIG& e) {
    out.push_back(e.name);
    return true;
  });
  return out;
}

}  // namespace

// Names are matched without regard to case, so both statements reach one entry: the value comes
// from the last, the spelling from the first.
TEST(ConfigTree, LaterStatementInOtherCaseReplacesValueAndKeepsFirstSpelling) {
  auto c = Parse("width = 1; WIDTH = 2;");
  ASSERT_TRUE(c);
  EXPECT_EQ(ConfigGetInteger(c.get(), u"Width"), 2);
  EXPECT_EQ(Names(c.get()), std::vector<std::u16string>{u"width"});
}

TEST(ConfigTree, NumbersAndStringsParseAsTheGrammarSays) {
  struct Case {
    const char* text;
    ConfigKind kind;
    // What ConfigGetInteger must return. Floats are cut toward zero, so -1.5 gives -1, and
    // integers out of range stop at the nearest 32-bit limit.
    int32_t integer;
    // Compared only for string entries. The digits of an escape are a decimal code: \065 is
    // character 65, the letter A, where C's octal reading would give 53, the digit 5.
    std::u16string string;
  } cases[] = {
      {"v = 1.5;", ConfigKind::Float, 1, u""},
      {"v = -1.5;", ConfigKind::Float, -1, u""},
      {"v = ;", ConfigKind::Integer, 0, u""},
      {"v = -;", ConfigKind::Integer, 0, u""},
      {"v = 99999999999;", ConfigKind::Integer, 2147483647, u""},
      {"v = -99999999999;", ConfigKind::Integer, -2147483647 - 1, u""},
      {"v = 3e9999999.5;", ConfigKind::Integer, 0, u""},  // malformed: marked by kind below
      {"v = \"a\\065b\";", ConfigKind::String, 0, u"aAb"},
      {"v = \"a\\\"b\";", ConfigKind::String, 0, u"a\"b"},
      {"v = \"\\t\\n\\r\\\\x\";", ConfigKind::String, 0, u"\t\n\r\\x"},
      {"v = \"two\r\nlines\";", ConfigKind::String, 0, u"two\r\nlines"},
      {"v /* c */ = /* c */ 7 // c\n ;", ConfigKind::Integer, 7, u""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    auto c = Parse(k.text);
    // The table has no column for a failed parse, so the one malformed case is recognised by its
    // text.
    if (std::string(k.text).find("e9999") != std::string::npos) {
      EXPECT_FALSE(c);
      continue;
    }
    ASSERT_TRUE(c);
    CONFIG* e = ConfigFindEntry(c.get(), u"v");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, k.kind);
    if (k.kind == ConfigKind::String) {
      EXPECT_EQ(e->string, k.string);
    } else {
      EXPECT_EQ(ConfigGetInteger(c.get(), u"v"), k.integer);
    }
  }
}

TEST(ConfigTree, FloatsBeyondTheRangeGiveInfinityAndFloatsBelowItGiveZero) {
  // tiny ends up as 1e-331, below the smallest double; huge is above 1e400, beyond the largest
  // double; pastFloat is 1e39, which a double holds but a float, ending near 3.4e38, does not.
  std::string tiny = "0.", huge = "1", pastFloat = "1";  // pastFloat: a double, not a float
  tiny.append(330, '0').append("1");
  huge.append(400, '0').append(".5");
  pastFloat.append(39, '0').append(".0");
  // Leading zeros and a long run after the point make 7e-401, which must also come out as zero
  // rather than fail.
  std::string manyZeros = "0000.";
  manyZeros.append(400, '0').append("7");
  struct Case {
    const std::string& digits;
    bool negative;
    float magnitude;
  } cases[] = {
      {tiny, false, 0.0f},          {tiny, true, 0.0f},      {manyZeros, false, 0.0f},
      {huge, false, HUGE_VALF},     {huge, true, HUGE_VALF}, {pastFloat, false, HUGE_VALF},
      {pastFloat, true, HUGE_VALF},
  };
  for (const Case& k : cases) {
    std::string text = k.negative ? "f = -" : "f = ";
    text += k.digits;
    text += ";";
    // The numbers run to hundreds of digits, so the trace shows the start and the length.
    SCOPED_TRACE(text.substr(0, 16) + "... (" + std::to_string(text.size()) + " characters)");
    auto c = Parse(text);
    ASSERT_TRUE(c);
    const CONFIG* e = ConfigFindEntry(c.get(), u"f");
    ASSERT_TRUE(e);
    ASSERT_EQ(e->kind, ConfigKind::Float);
    const float f = ConfigGetFloat(c.get(), u"f");
    EXPECT_EQ(std::fabs(f), k.magnitude);
    // Negative zero compares equal to zero and fabs has dropped the sign, so the sign needs its
    // own check.
    EXPECT_EQ(std::signbit(f), k.negative);
  }
}

// One bad statement gives no tree at all, not a partial one. The cases include a value without its
// semicolon, an unclosed string, a missing name and a numeric escape with two digits instead of
// three.
TEST(ConfigTree, MalformedTextFailsTheWholeLoad) {
  const char* bad[] = {
      "v = 12ab;", "v = \"open;", "v = \"x\"",          "= 3;", "{ a; }", "v = \"\\12x\";",
      "v",         "v = 1",       "a { b = \"x\" c; }",
  };
  for (const char* t : bad) {
    SCOPED_TRACE(t);
    EXPECT_FALSE(Parse(t));
  }
}

TEST(ConfigTree, StructureRulesOfTheGrammar) {
  // An unclosed subsection at the end is accepted with what was read.
  auto c = Parse("outer { inner = 4;");
  ASSERT_TRUE(c);
  // The statement inside is complete and only the closing brace is missing; "v = 1" without its
  // semicolon fails in the test above.
  EXPECT_EQ(ConfigGetInteger(ConfigGetSubsection(c.get(), u"outer"), u"inner"), 4);
  // A top-level "}" ends reading; the rest is ignored even if malformed.
  c = Parse("a = 1; } b = 2 garbage");
  ASSERT_TRUE(c);
  EXPECT_FALSE(ConfigNodeExists(c.get(), u"b"));
  // Extra semicolons, atoms, names holding quotes and braces.
  c = Parse(";; atom; we\"ird} = 5;; /* open comment");
  ASSERT_TRUE(c);
  EXPECT_EQ(ConfigFindEntry(c.get(), u"atom")->kind, ConfigKind::Atom);
  // Quotes and braces after the first character belong to the name. The open comment at the end of
  // the same text runs to the end without being an error.
  EXPECT_EQ(ConfigGetInteger(c.get(), u"we\"ird}"), 5);
  // The root is itself a node called "node-root", and a lookup by that name finds it.
  EXPECT_TRUE(ConfigNodeExists(c.get(), u"node-root"));
}

// An unclosed subsection at the end is accepted, so neither text needs closing braces and the only
// difference between them is one level of depth.
TEST(ConfigTree, NestingDeeperThanTheLimitIsMalformed) {
  std::string ok, deep;
  for (int i = 0; i < kConfigMaxDepth; ++i) ok += "s {";
  for (int i = 0; i <= kConfigMaxDepth; ++i) deep += "s {";
  EXPECT_TRUE(Parse(ok));
  EXPECT_FALSE(Parse(deep));
}

TEST(ConfigTree, IterationFollowsTheTreeShapeNotInsertionOrSorting) {
  auto c = ConfigCreate();
  // Names below "node-root" hang left of the sentinel, the others right:
  //        node-root
  //       m         x
  //     b             z
  //    a c
  for (const char16_t* n : {u"m", u"b", u"x", u"a", u"c", u"z"}) ConfigSetAtom(c.get(), n);
  // The walk reports a node's left child, then its right child, then all that hangs below the
  // right one before what hangs below the left. The root gives m and x, x gives z, m gives b, and
  // b gives a and c.
  EXPECT_EQ(Names(c.get()), (std::vector<std::u16string>{u"m", u"x", u"z", u"b", u"a", u"c"}));
}

TEST(ConfigTree, SortedKeysMakeLongChainsThatAreWalkedCopiedAndFreedSafely) {
  // Sorted insertion makes a chain of right children. Building it through the setters
  // is quadratic, so link a deep chain by hand; walking, copying, writing and freeing
  // it must not recurse on its depth.
  auto c = ConfigCreate();
  const int n = 300000;
  CONFIG* tail = c.get();
  for (int i = 0; i < n; ++i) {
    char name[16];
    // Zero padding makes text order equal number order, which the hand-made chain needs: a lookup
    // goes right only while the wanted name is greater. Seven digits are enough for 300000
    // entries.
    std::snprintf(name, sizeof name, "p%07d", i);  // all above "node-root"
    tail->right = std::make_unique<CONFIG>();
    tail = tail->right.get();
    tail->name = AnsiToU16(name);
    tail->kind = ConfigKind::Integer;
    tail->integer = i;
  }
  EXPECT_EQ(ConfigGetInteger(c.get(), u"p0000007"), 7);
  auto copy = ConfigDuplicate(c.get());
  int visited = 0;
  // A false result ends the walk, so reaching n shows both that nothing was lost and that the copy
  // kept the order.
  ConfigIterate(copy.get(), [&](CONFIG& e) { return e.integer == visited++; });
  EXPECT_EQ(visited, n);
  std::string bytes = ConfigSerialize(copy.get());
  // The shortest entry, such as "p0000007 = 7;" with its line end, is 15 characters or 30 bytes,
  // so 20 bytes for each is a safe lower bound.
  EXPECT_GT(bytes.size(), static_cast<size_t>(n) * 20);
}

TEST(ConfigTree, DeletingKeepsEveryOtherEntryFindable) {
  auto c = ConfigCreate();
  // Inserted in this order, m and b get two children, x and z get one, and a, c, y and n are
  // leaves, so the loop below deletes a node of each shape.
  const char16_t* names[] = {u"m", u"b", u"x", u"a", u"c", u"z", u"y", u"n"};
  int v = 0;
  for (auto n : names) ConfigSetInteger(c.get(), n, v++);
  for (int del = 0; del < 8; ++del) {
    // Each deletion works on a fresh copy, so it starts from the full tree.
    auto d = ConfigDuplicate(c.get());
    ConfigDeleteNode(d.get(), names[del]);
    for (int i = 0; i < 8; ++i) {
      // The trace packs both indexes into one number: 35 means names[3] was deleted and names[5]
      // looked up.
      SCOPED_TRACE(del * 10 + i);
      EXPECT_EQ(ConfigNodeExists(d.get(), names[i]), i != del);
      if (i != del) {
        EXPECT_EQ(ConfigGetInteger(d.get(), names[i]), i);
      }
    }
  }
  // Deleting the root's name or an unknown name must change nothing.
  ConfigDeleteNode(c.get(), u"node-root");
  ConfigDeleteNode(c.get(), u"missing");
  EXPECT_EQ(Names(c.get()).size(), 8u);
}

TEST(ConfigTree, GettersGiveNeutralValuesAndBufferRules) {
  auto c = Parse("s = \"abcdef\"; i = 3; f = -2.75; sub { }");
  ASSERT_TRUE(c);
  // The # characters show whether a call wrote to the buffer at all.
  char16_t buf[8] = {u'#', u'#', 0};
  // The size counts the terminator, so 4 leaves room for three characters. The text is cut and
  // still terminated, and false reports the cut.
  EXPECT_FALSE(ConfigGetString(c.get(), u"s", buf, 4));
  EXPECT_EQ(std::u16string(buf), u"abc");
  // Seven is the exact fit: six characters and the terminator.
  EXPECT_TRUE(ConfigGetString(c.get(), u"s", buf, 7));
  EXPECT_EQ(std::u16string(buf), u"abcdef");
  buf[0] = u'#';
  EXPECT_FALSE(ConfigGetString(c.get(), u"missing", buf, 8));
  EXPECT_EQ(buf[0], u'#');
  // With size 0 there is not even room for a terminator, so the call can only fail.
  EXPECT_FALSE(ConfigGetString(c.get(), u"s", buf, 0));
  EXPECT_TRUE(ConfigGetString(c.get(), u"i", buf, 8));  // other kind: empty, success
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(ConfigGetStringLength(c.get(), u"s"), 6u);
  EXPECT_EQ(ConfigGetInteger(c.get(), u"f"), -2);
  EXPECT_FLOAT_EQ(ConfigGetFloat(c.get(), u"i"), 3.0f);
  EXPECT_EQ(ConfigGetInteger(c.get(), u"s"), 0);
  EXPECT_EQ(ConfigGetSubsection(c.get(), u"s"), nullptr);
  EXPECT_TRUE(ConfigIsEmpty(ConfigGetSubsection(c.get(), u"sub")));
  char abuf[8];
  EXPECT_TRUE(ConfigGetStringA(c.get(), u"s", abuf, 8));
  EXPECT_STREQ(abuf, "abcdef");
}

TEST(ConfigTree, PointersAndEightBitStringsAreStoredAsTheirKinds) {
  auto c = ConfigCreate();
  int target = 0;
  ConfigSetPointer(c.get(), u"p", &target);
  // Eight-bit text is read as Windows-1252, where E9 is e with an acute accent and 80 is the euro
  // sign.
  ConfigSetStringA(c.get(), u"s", "caf\xe9 \x80");
  EXPECT_EQ(ConfigGetPointer(c.get(), u"p"), &target);
  EXPECT_EQ(ConfigGetPointer(c.get(), u"s"), nullptr) << "a string is not a pointer";
  EXPECT_EQ(ConfigGetPointer(c.get(), u"missing"), nullptr);
  EXPECT_EQ(ConfigGetStringValue(c.get(), u"s"), u"caf\u00e9 \u20ac");
}

TEST(ConfigTree, SettingAStringFromItsOwnValueIsSafe) {
  auto c = ConfigCreate();
  // The text is too long for the small buffer inside the string object, so its storage would
  // really be released if the setter cleared the entry first.
  ConfigSetString(c.get(), u"k", u"a fairly long value that lives on the heap");
  CONFIG* e = ConfigFindEntry(c.get(), u"k");
  // The argument refers to the very string being replaced, so the setter must not destroy the old
  // value before it has read the new one. The capital K must also find the entry k.
  ConfigSetString(c.get(), u"K", e->string);
  EXPECT_EQ(ConfigGetStringValue(c.get(), u"k"), u"a fairly long value that lives on the heap");
  EXPECT_EQ(e->name, u"k");
  // Replacing a subsection by a string frees it; replacing a string by a subsection too.
  ConfigAddSubsection(c.get(), u"k");
  EXPECT_TRUE(ConfigGetSubsection(c.get(), u"k"));
  ConfigSetInteger(c.get(), u"k", 5);
  EXPECT_EQ(ConfigGetSubsection(c.get(), u"k"), nullptr);
  // The entry holds an integer at this point, so the first call turns it into a subsection and the
  // second must return that same one.
  CONFIG* sub = ConfigGetOrAddSubsection(c.get(), u"k");
  EXPECT_EQ(sub, ConfigGetOrAddSubsection(c.get(), u"k"));
}

TEST(ConfigFile, WritingAndReadingBackKeepsNamesKindsAndValues) {
  auto c = ConfigCreate();
  ConfigSetInteger(c.get(), u"int", -42);
  ConfigSetFloat(c.get(), u"float", 1.25f);
  // Covers the characters that need an escape inside quotes, a line break, and two characters
  // outside ASCII.
  ConfigSetString(c.get(), u"str", u"tab\tquote\"back\\slash\r\nend\u00e9\u20ac");
  ConfigSetAtom(c.get(), u"atom");
  CONFIG* s = ConfigAddSubsection(c.get(), u"section");
  ConfigSetInteger(ConfigAddSubsection(s, u"deeper"), u"x", 1);
  test::TempDir dir("config-roundtrip");
  fs::path p = dir / "roundtrip.cfg";
  ASSERT_EQ(ConfigWrite(c.get(), p), 0);
  auto back = ConfigLoad(p);
  ASSERT_TRUE(back);
  // Equal lists mean the entries were written in an order that rebuilds the same walk when read.
  EXPECT_EQ(Names(back.get()), Names(c.get()));
  EXPECT_EQ(ConfigGetInteger(back.get(), u"int"), -42);
  EXPECT_FLOAT_EQ(ConfigGetFloat(back.get(), u"float"), 1.25f);
  EXPECT_EQ(ConfigGetStringValue(back.get(), u"str"), ConfigGetStringValue(c.get(), u"str"));
  // An atom is written as "atom = ;", and a statement with no value parses as integer 0, so the
  // kind changes on the way.
  EXPECT_EQ(ConfigFindEntry(back.get(), u"atom")->kind, ConfigKind::Integer);
  EXPECT_EQ(
      ConfigGetInteger(ConfigGetSubsection(ConfigGetSubsection(back.get(), u"section"), u"deeper"), u"x"), 1);
  // The file is UTF-16LE with a byte-order mark, lines end in CR LF, floats have six decimals.
  std::string bytes = ConfigSerialize(c.get());
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
  std::u16string text;
  // Starts after the two bytes of the mark and joins pairs low byte first. The casts to unsigned
  // char keep bytes from 80 upward from being sign-extended.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  EXPECT_NE(text.find(u"float = 1.250000;\r\n"), std::u16string::npos);
  EXPECT_NE(text.find(u"\r\nsection\r\n{\r\n"), std::u16string::npos);
  EXPECT_NE(text.find(u"\t\tx = 1;\r\n"), std::u16string::npos);
  EXPECT_NE(text.find(u"atom = ;\r\n"), std::u16string::npos);
}

TEST(ConfigFile, EightBitAndUtf16FilesWithTheSameTextAreEqual) {
  const std::string text = "name = \"caf\xe9 \x80\"; n { v = 2; }";
  auto eight = ConfigLoadFromBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  std::u16string wide = AnsiToU16(text);
  // FF FE marks the bytes as UTF-16 with the low byte first, the order used by the loop below.
  std::string bytes = "\xFF\xFE";
  for (char16_t ch : wide) bytes += {static_cast<char>(ch & 0xFF), static_cast<char>(ch >> 8)};
  bytes += 'x';  // an odd final byte is dropped
  auto sixteen = ConfigLoadFromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  ASSERT_TRUE(eight && sixteen);
  EXPECT_EQ(ConfigGetStringValue(eight.get(), u"name"), u"caf\u00e9 \u20ac");
  EXPECT_EQ(ConfigGetStringValue(eight.get(), u"name"), ConfigGetStringValue(sixteen.get(), u"name"));
  // Equal output shows that the encoding of the source leaves no trace in the tree.
  EXPECT_EQ(ConfigSerialize(eight.get()), ConfigSerialize(sixteen.get()));
}

TEST(ConfigFile, Utf8ByteOrderMarkIsPartOfTheFirstName) {
  // Only the UTF-16 mark is recognised. Here each byte is read as one character, so EF BB BF
  // become three letters in front of "key".
  const std::string text = "\xEF\xBB\xBFkey = 1;";
  auto c = ConfigLoadFromBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  ASSERT_TRUE(c);
  EXPECT_EQ(ConfigGetInteger(c.get(), u"\u00ef\u00bb\u00bfkey"), 1);
}

TEST(ConfigFile, MissingEmptyAndUnwritableFilesFail) {
  test::TempDir dir("config-missing");
  EXPECT_FALSE(ConfigLoad(dir / "does-not-exist.cfg"));
  // Opening and closing the stream creates a file of zero bytes, which must fail like a missing
  // one.
  std::ofstream(dir / "empty.cfg").close();
  EXPECT_FALSE(ConfigLoad(dir / "empty.cfg"));
  auto c = ConfigCreate();
  // The writer does not create the missing folder; it reports failure with 1.
  EXPECT_EQ(ConfigWrite(c.get(), dir / "no-such-folder" / "x.cfg"), 1);
}

TEST(ConfigFile, WriteReplacesTheFileWithoutLeavingTemporaries) {
  test::TempDir temp("config-replace");
  const fs::path& dir = temp.path;
  auto c = ConfigCreate();
  ConfigSetInteger(c.get(), u"v", 1);
  ASSERT_EQ(ConfigWrite(c.get(), dir / "a.cfg"), 0);
  ConfigSetInteger(c.get(), u"v", 2);
  ASSERT_EQ(ConfigWrite(c.get(), dir / "a.cfg"), 0);
  EXPECT_EQ(ConfigGetInteger(ConfigLoad(dir / "a.cfg").get(), u"v"), 2);
  // One directory entry means the second write replaced the file and left no helper file beside
  // it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(ConfigNames, OnlyNamesThatReadBackAreWritableAndTextIsMadeIntoOne) {
  struct Case {
    std::u16string text;
    bool writable;
    // Characters that would end a name each become one underscore, so "Doom 2" gives "Doom_2". For
    // a comment mark at the start it is enough to replace the first character, and an empty text
    // becomes a single underscore.
    std::u16string made;
  };
  const Case cases[] = {
      {u"Doom", true, u"Doom"},
      {u"Doom 2", false, u"Doom_2"},
      {u"a\tb\rc\nd", false, u"a_b_c_d"},
      {u"a=b", false, u"a_b"},
      {u"a{b", false, u"a_b"},
      {u"a;b", false, u"a_b"},
      {std::u16string(u"a\0b", 3), false, u"a_b"},
      {u"", false, u"_"},
      {u"}a", false, u"_a"},
      {u"a}b", true, u"a_b"},  // reads back, but a configuration id never keeps a brace
      {u"//a", false, u"_/a"},
      {u"/*a", false, u"_*a"},
      {u"a//b", true, u"a//b"},
      {u"/a", true, u"/a"},
      {u"\"quoted\"", true, u"\"quoted\""},
      {u"Bob's \"Mod\"", false, u"Bob's_\"Mod\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U16ToUtf8(c.text));
    EXPECT_EQ(ConfigNameIsWritable(c.text), c.writable);
    EXPECT_EQ(ConfigNameFromText(c.text), c.made);
    EXPECT_TRUE(ConfigNameIsWritable(ConfigNameFromText(c.text)));
  }
}

TEST(ConfigFile, WriterRefusesWhatWouldNotReadBackAndKeepsTheOldFile) {
  test::TempDir temp("config-refuse");
  const fs::path dir = temp.path;
  const fs::path file = dir / "kept.cfg";
  auto old = ConfigCreate();
  ConfigSetInteger(old.get(), u"old", 1);
  ASSERT_EQ(ConfigWrite(old.get(), file), 0);
  // The expected bytes come from the tree, so the comparisons below also show that the file holds
  // exactly what ConfigSerialize gives.
  const std::string before = ConfigSerialize(old.get());

  struct Case {
    const char* what;
    // Adds the one thing that must be refused to a tree that is otherwise writable.
    std::function<void(CONFIG*)> add;
    // The path of the refused entry, with section names joined by slashes.
    std::u16string offending;
  };
  const Case cases[] = {
      {"a space in a section name",
       [](CONFIG* c) {
         ConfigSetString(ConfigAddSubsection(ConfigAddSubsection(c, u"gameconfigs"), u"Doom 2"), u"iwad",
                         u"x");
       },
       u"gameconfigs/Doom 2"},
      {"an empty name", [](CONFIG* c) { ConfigSetInteger(c, u"", 1); }, u""},
      {"a semicolon", [](CONFIG* c) { ConfigSetAtom(c, u"a;b"); }, u"a;b"},
      {"an equals sign", [](CONFIG* c) { ConfigSetInteger(c, u"a=b", 1); }, u"a=b"},
      {"an opening brace", [](CONFIG* c) { ConfigSetInteger(c, u"a{", 1); }, u"a{"},
      {"a line feed", [](CONFIG* c) { ConfigSetInteger(c, u"a\nb", 1); }, u"a\nb"},
      {"a zero character", [](CONFIG* c) { ConfigSetInteger(c, std::u16string(u"a\0", 2), 1); },
       std::u16string(u"a\0", 2)},
      {"a closing brace first", [](CONFIG* c) { ConfigSetInteger(c, u"}", 1); }, u"}"},
      {"a comment mark first", [](CONFIG* c) { ConfigSetInteger(c, u"//x", 1); }, u"//x"},
      {"a block comment first", [](CONFIG* c) { ConfigAddSubsection(c, u"/*x"); }, u"/*x"},
      {"not a number", [](CONFIG* c) { ConfigSetFloat(c, u"nan", std::nanf("")); }, u"nan"},
      {"infinity", [](CONFIG* c) { ConfigSetFloat(c, u"inf", -HUGE_VALF); }, u"inf"},
      {"nesting beyond the reader's limit",
       [](CONFIG* c) {
         // Makes one level more than the limit; the reader could not load such a file again.
         for (int i = 0; i <= kConfigMaxDepth; ++i) c = ConfigAddSubsection(c, u"d");
       },
       u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto tree = ConfigCreate();
    // A valid entry comes first, so a writer that put out entries as it went would already have
    // touched the file.
    ConfigSetInteger(tree.get(), u"fine", 2);
    c.add(tree.get());
    const CONFIGWRITERESULT r = ConfigWriteChecked(tree.get(), file);
    EXPECT_EQ(r.code, CONFIGWRITE_UNWRITABLE);
    if (std::string_view(c.what) == "nesting beyond the reader's limit") {
      // A path of n names of one letter has n - 1 slashes, so 2n - 1 characters: three levels give
      // "d/d/d", which is 5.
      EXPECT_EQ(r.offending.size(), 2u * (kConfigMaxDepth + 1) - 1);  // "d/d/.../d"
    } else {
      EXPECT_EQ(r.offending, c.offending);
    }
    std::string after;
    ASSERT_TRUE(ReadWholeFile(file, after));
    EXPECT_EQ(after, before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  }

  // Names that look odd but read back are written.
  auto fine = ConfigCreate();
  // Braces and comment marks matter only at the start of a name, and a lone slash starts no
  // comment.
  for (const char16_t* name : {u"a}b", u"\"q\"", u"a//b", u"/", u"x/*y"})
    ConfigSetInteger(fine.get(), name, 7);
  ConfigSetInteger(ConfigAddSubsection(fine.get(), u"s}\""), u"k", 8);
  ASSERT_EQ(ConfigWrite(fine.get(), file), 0);
  auto back = ConfigLoad(file);
  ASSERT_TRUE(back);
  EXPECT_TRUE(ConfigEqualsAsWritten(fine.get(), back.get()));
  EXPECT_EQ(ConfigGetInteger(back.get(), u"a}b"), 7);
}

TEST(ConfigFile, TreesAreComparedAsTheFileWillReadThem) {
  // Builds two separate but equal trees for each case, so a change to one cannot reach the other.
  auto base = [] {
    auto c = ConfigCreate();
    ConfigSetInteger(c.get(), u"b", 1);
    ConfigSetString(ConfigAddSubsection(c.get(), u"a"), u"s", u"text");
    ConfigSetFloat(c.get(), u"c", 0.1f);
    return c;
  };
  struct Case {
    const char* what;
    // Changes either side before the comparison. The case about letter case edits the name in
    // place, since a setter would keep the first spelling; "s" sorts after "node-root", so it is
    // the right child of its section.
    std::function<void(CONFIG* written, CONFIG* read)> change;
    bool equal;
    // The path where the trees differ, empty when they are equal. The value 1e-9 is written as
    // 0.000000, so it equals a zero that was read but differs from a 1e-9 that was read.
    std::u16string difference;
  };
  const Case cases[] = {
      {"unchanged", [](CONFIG*, CONFIG*) {}, true, u""},
      {"an atom reads as integer 0",
       [](CONFIG* w, CONFIG* r) { ConfigSetAtom(w, u"b"), ConfigSetInteger(r, u"b", 0); }, true, u""},
      {"a float reads as its six decimals",
       [](CONFIG* w, CONFIG* r) { ConfigSetFloat(w, u"c", 1e-9f), ConfigSetFloat(r, u"c", 0.0f); }, true,
       u""},
      {"a float that reads differently",
       [](CONFIG* w, CONFIG* r) { ConfigSetFloat(w, u"c", 1e-9f), ConfigSetFloat(r, u"c", 1e-9f); }, false,
       u"c"},
      {"another integer", [](CONFIG*, CONFIG* r) { ConfigSetInteger(r, u"b", 2); }, false, u"b"},
      {"a string in a subsection",
       [](CONFIG*, CONFIG* r) { ConfigSetString(ConfigGetSubsection(r, u"a"), u"s", u"Text"); }, false,
       u"a/s"},
      {"letter case of a name",
       [](CONFIG*, CONFIG* r) { ConfigGetSubsection(r, u"a")->right->name[0] = u'S'; }, false, u"a/s"},
      {"an extra entry", [](CONFIG*, CONFIG* r) { ConfigSetAtom(r, u"aa"); }, false, u"aa"},
      {"a missing entry", [](CONFIG*, CONFIG* r) { ConfigDeleteNode(r, u"c"); }, false, u"c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto w = base(), r = base();
    c.change(w.get(), r.get());
    std::u16string difference;
    EXPECT_EQ(ConfigEqualsAsWritten(w.get(), r.get(), &difference), c.equal);
    EXPECT_EQ(difference, c.difference);
  }
}

// Random trees whose names and string values are drawn from every printable character,
// the grammar's own characters and a few beyond ASCII. Each write either succeeds and
// loads back equal (judged here without the writer's own comparison), or fails and
// leaves the old file byte for byte. Trees with plain names must always be written.
namespace {

// Builds trees from one random generator that runs on from tree to tree, so a given tree depends
// on the seed and on all trees made before it. To repeat a failure, run from the first tree.
class TreeMaker {
 public:
  explicit TreeMaker(uint32_t seed) : rng_(seed) {}

  // plain restricts names and floats to what the writer must accept; string values still use the
  // full range of characters.
  ConfigPtr Make(bool plain) {
    plain_ = plain;
    auto root = ConfigCreate();
    Fill(root.get(), 0);
    return root;
  }

 private:
  // Gives 0 to n - 1, so n must be positive. The unsigned remainder cannot be negative.
  int Below(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

  char16_t AnyChar() {
    // The length is given because the literal holds a zero character, at which a plain conversion
    // would stop.
    static const std::u16string extra = std::u16string(u"\t\r\n\0\u00e9\u20ac\uFEFF\u0100", 8);
    const int pick = Below(100);
    // A quarter of the draws are grammar characters. The literal has nine, and index 9 is its
    // terminating zero, so a zero character can come from here as well.
    if (pick < 25) return u"{}=;\"\\/* "[Below(10)];
    if (pick < 35) return extra[Below(static_cast<int>(extra.size()))];
    // Covers 0x20 to 0x7E, from space to tilde.
    return static_cast<char16_t>(0x20 + Below(0x5F));  // printable ASCII
  }

  std::u16string Text(int maxLength, bool plainName) {
    std::u16string t;
    const int n = Below(maxLength + 1);
    for (int i = 0; i < n; ++i) t.push_back(plainName ? u"abcXYZ019_-.'"[Below(13)] : AnyChar());
    // An empty name is refused by the writer, so a plain name has at least one character.
    if (plainName && t.empty()) t.push_back(u'k');
    return t;
  }

  float AnyFloat() {
    switch (Below(8)) {
      case 0:
        return std::nanf("");
      case 1:
        return HUGE_VALF;
      case 2:
        return -0.0f;
      case 3:
        return 1e-9f;
      case 4:
        return 3.0e38f;
      default:
        // Stays within about two million either way with ten binary places, so it is always
        // finite. The fixed cases above add the edges: not a number, infinity, negative zero, and
        // values very small and very large.
        return static_cast<float>(static_cast<int32_t>(rng_())) / 1024.0f;
    }
  }

  void Fill(CONFIG* section, int depth) {
    const int n = Below(6);
    for (int i = 0; i < n; ++i) {
      const std::u16string name = Text(6, plain_);
      // Below depth 3 the sixth choice opens a subsection. At depth 3 only five choices remain,
      // which ends the recursion after three nested levels.
      switch (Below(depth < 3 ? 6 : 5)) {
        case 0:
          ConfigSetInteger(section, name, static_cast<int32_t>(rng_()));
          break;
        case 1: {
          float f = AnyFloat();
          // The writer refuses floats that are not finite, so they would break the rule that plain
          // trees are written.
          if (plain_ && !std::isfinite(f)) f = 0.5f;
          ConfigSetFloat(section, name, f);
          break;
        }
        case 2:
          ConfigSetString(section, name, Text(12, false));
          break;
        case 3:
          ConfigSetAtom(section, name);
          break;
        case 4:
          // Any address will do, as a pointer reads back as integer 0.
          ConfigSetPointer(section, name, this);
          break;
        default:
          Fill(ConfigAddSubsection(section, name), depth + 1);
      }
    }
  }

  std::mt19937 rng_;
  bool plain_ = false;
};

std::string SixDecimals(float f) {
  // The largest float has 39 digits before the point, so with sign, point, six decimals and
  // terminator it needs 48 characters.
  char buf[80];
  std::snprintf(buf, sizeof buf, "%f", static_cast<double>(f));
  return buf;
}

// An oracle apart from the writer's own comparison: what loading the file must give.
bool ReadsBackAs(const CONFIG* written, const CONFIG* read, std::string& why) {
  const std::vector<CONFIG*> w = ConfigEntries(written), r = ConfigEntries(read);
  // The comma sets the reason first and then yields false as the result. Entries are paired by
  // position below, so the counts must agree.
  if (w.size() != r.size()) return why = "entry count", false;
  for (size_t i = 0; i < w.size(); ++i) {
    const CONFIG& a = *w[i];
    const CONFIG& b = *r[i];
    // Set before the checks, so that on a false return it names the entry that differed; a nested
    // call overwrites it with the inner name.
    why = U16ToUtf8(a.name);
    if (a.name != b.name) return false;
    switch (a.kind) {
      case ConfigKind::Atom:
      case ConfigKind::Pointer:
        if (b.kind != ConfigKind::Integer || b.integer != 0) return false;
        break;
      case ConfigKind::Integer:
        if (b.kind != ConfigKind::Integer || b.integer != a.integer) return false;
        break;
      case ConfigKind::Float:
        // The written value is printed, parsed and narrowed as the file would do it, then both
        // sides are printed again. 1e-9 becomes 0.000000 and must read as zero.
        if (b.kind != ConfigKind::Float || SixDecimals(b.real) != SixDecimals(static_cast<float>(std::strtod(
                                                                      SixDecimals(a.real).c_str(), nullptr))))
          return false;
        break;
      case ConfigKind::String:
        if (b.kind != ConfigKind::String || b.string != a.string) return false;
        break;
      case ConfigKind::Subsection:
        if (b.kind != ConfigKind::Subsection || !ReadsBackAs(a.subsection.get(), b.subsection.get(), why))
          return false;
        break;
    }
  }
  return true;
}

}  // namespace

TEST(ConfigFile, RandomTreesWriteAndLoadBackEqualOrLeaveTheOldFileAlone) {
  // The environment variable raises the number of trees for long runs; its value does not matter,
  // only that it is set.
  const bool stress = std::getenv("TESSALY_STRESS") != nullptr;
  const int trees = stress ? 20000 : 400;
  const uint32_t seed = 23;
  test::TempDir temp("config-random");
  const fs::path dir = temp.path;
  const fs::path file = dir / "tessaly.cfg";
  const std::string old = "type = \"old\"; keep { me = 1; }";
  TreeMaker maker(seed);
  int written = 0, refused = 0;
  for (int i = 0; i < trees; ++i) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", tree " + std::to_string(i));
    // Even numbers give plain trees, so exactly half of them may not be refused.
    const bool plain = i % 2 == 0;
    ConfigPtr tree = maker.Make(plain);
    { std::ofstream(file, std::ios::binary | std::ios::trunc) << old; }
    const CONFIGWRITERESULT r = ConfigWriteChecked(tree.get(), file);
    if (r.code == CONFIGWRITE_OK) {
      ++written;
      ConfigPtr back = ConfigLoad(file);
      // Only an empty tree may give a file that does not load.
      ASSERT_TRUE(back || ConfigIsEmpty(tree.get()));
      std::string why;
      if (back) {
        EXPECT_TRUE(ReadsBackAs(tree.get(), back.get(), why)) << why;
      }
    } else {
      ++refused;
      EXPECT_FALSE(plain) << "a tree with plain names and finite numbers was refused: "
                          << U16ToUtf8(r.offending);
      std::string after;
      ASSERT_TRUE(ReadWholeFile(file, after));
      EXPECT_EQ(after, old);
    }
    ASSERT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  }
  // Plain trees make up half of the total, 200 of 400, so passing this needs at least one tree
  // with arbitrary names to be written too.
  EXPECT_GT(written, trees / 2);
  // Shows that the branch for refused trees was exercised.
  EXPECT_GT(refused, 0);
}
