/*
 * Tests running an external node builder, from its command template to the messages shown when it
 * fails. A template is split into words first and its placeholders are filled in afterwards; the
 * builder then runs as a child process, with shell scripts in a temporary folder standing in for
 * it. Settings come from the global configuration at the moment Settings is called, so a test
 * writes the nodebuilder section beforehand. A scripted host collects the messages, and the last
 * two tests go through SaveWadAs to show that a failed build does not undo the save.
 */
#include "external/nodebuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/openwads.h"
#include "foundation/messages.h"
#include "foundation/text.h"
#include "support/external_support.h"
#include "support/fixtures.h"
#include "support/scripted_host.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

TEST(SplitCommandLine, QuotesGroupBlanksAndAreDropped) {
  struct Case {
    std::u16string text;
    std::vector<std::u16string> words;
  };
  // Quotes switch grouping on and off inside a word, so x"y z"w is the one word xy zw, and a bare
  // pair of quotes gives an empty word. An unclosed quote runs to the end: in the last row the
  // quote after the backslash opens an empty group, leaving the backslash as the word.
  const Case cases[] = {
      {u"", {}},
      {u" \t\r\n ", {}},
      {u"-R -m MAP01", {u"-R", u"-m", u"MAP01"}},
      {u"  lead   trail  ", {u"lead", u"trail"}},
      {u"\"a b\" c", {u"a b", u"c"}},
      {u"x\"y z\"w", {u"xy zw"}},
      {u"\"\" end", {u"", u"end"}},
      {u"\"unclosed quote", {u"unclosed quote"}},
      {u"back\\slash \\\"", {u"back\\slash", u"\\"}},  // no escapes: the backslash stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U16ToUtf8(c.text));
    EXPECT_EQ(SplitCommandLine(c.text), c.words);
  }
}

TEST(ExpandNodebuilderArguments, SplitsTheTemplateBeforeReplacingPlaceholders) {
  // A path with a blank, a quote and a placeholder of its own stays one argument,
  // taken literally.
  const std::string odd = "/tmp/my maps/\"q\" %L.wad";
  struct Case {
    const char* what;
    std::u16string tmpl;
    std::string path;
    std::string lump;
    Args expected;
  };
  // Text put in for a placeholder is not scanned again, so the %L inside the odd path survives.
  // The template is read from left to right: in %%F the pair becomes one percent sign and F is
  // then plain text. An unknown letter, or a percent sign at the end of a word, stays as written.
  const Case cases[] = {
      {"zdbsp default",
       u"-R -m %L -o \"%F\" \"%F\"",
       "/w/a.wad",
       "MAP01",
       {"-R", "-m", "MAP01", "-o", "/w/a.wad", "/w/a.wad"}},
      {"zennode default",
       u"\"%F\" %L -o \"%F\"",
       "/w/a.wad",
       "MAP01",
       {"/w/a.wad", "MAP01", "-o", "/w/a.wad"}},
      {"percent X and double percent", u"%L-%X-%%", "/w/a.wad", "MAP03", {"MAP03-%X-%"}},
      {"double percent before F", u"%%F", "/w/a.wad", "MAP01", {"%F"}},
      {"trailing percent", u"100% %", "/w/a.wad", "MAP01", {"100%", "%"}},
      {"lower-case letters are not placeholders", u"%f %l", "/w/a.wad", "MAP01", {"%f", "%l"}},
      {"path with blanks and quotes", u"-o \"%F\" %F", odd, "MAP01", {"-o", odd, odd}},
      {"placeholders inside a word",
       u"--map=%L --out=%F",
       "/w/a.wad",
       "E1M1",
       {"--map=E1M1", "--out=/w/a.wad"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ExpandNodebuilderArguments(c.tmpl, c.path, c.lump), c.expected);
  }
}

// A stand-in node builder that records its folder and arguments beside itself.
constexpr const char* kRecordingBuilder =
    "pwd > \"$0.cwd\"\n"
    ": > \"$0.args\"\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$0.args\"; done\n"
    "exit ${BUILDER_EXIT:-0}\n";

// Member order matters: main comes before wads, which takes the global configuration's pointer,
// and script must exist before host refers to it.
class BuildNodesExternalTest : public ::testing::Test {
 protected:
  static NODEBUILDERSETTINGS Settings() { return NodebuilderSettingsFromConfig(g_lpcfgMain.get()); }

  test::TempDir dir{"nodebuilder"};
  test::ScopedMainConfig main;
  OPENWADS wads{g_lpcfgMain.get()};
  test::ScriptedHost script;
  test::ScopedScriptedHost host{script};
};

TEST_F(BuildNodesExternalTest, MissingSettingsGiveTheirCodes) {
  const fs::path builder = dir / "builder";
  test::WriteShellScript(builder, kRecordingBuilder);
  struct Case {
    const char* what;
    bool section;
    std::u16string binary, arguments;
    int expected;
  };
  // The empty-arguments row names a script that exists, so the missing arguments alone explain its
  // code. The last two rows have both settings filled in and fail at the start of the process.
  const Case cases[] = {
      {"no section", false, u"", u"", NB_NO_SECTION},
      {"empty binary", true, u"", u"%F", NB_NO_BINARY},
      {"empty arguments", true, Utf8ToU16(builder.native()), u"", NB_NO_ARGUMENTS},
      {"binary that does not exist", true, Utf8ToU16((dir / "absent").native()), u"%F", NB_CANNOT_START},
      {"bare name not on the path", true, u"tessaly-no-such-builder", u"%F", NB_CANNOT_START},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConfigDeleteNode(g_lpcfgMain.get(), u"nodebuilder");
    if (c.section) test::SetNodebuilder(U16ToUtf8(c.binary), c.arguments);
    EXPECT_EQ(BuildNodesExternal(Settings(), dir / "x.wad", u"MAP01"), c.expected);
  }
  g_lpcfgMain.reset();
  EXPECT_EQ(BuildNodesExternal(Settings(), dir / "x.wad", u"MAP01"), NB_NO_SECTION);
  // The one script that could have started left no record, so none of the calls ran it.
  EXPECT_FALSE(fs::exists(dir / "builder.args"));
}

TEST_F(BuildNodesExternalTest, RunsInItsOwnFolderWithTheExpandedArgumentsAndAnAbsoluteWadPath) {
  fs::create_directories(dir / "tools");
  fs::create_directories(dir / "work");
  const fs::path builder = dir / "tools" / "builder";
  test::WriteShellScript(builder, kRecordingBuilder);
  test::SetNodebuilder(builder, u"-R -m %L -o \"%F\" \"%F\"");

  // The editor's current folder is not the builder's: a relative wad path must reach
  // the builder absolute.
  const fs::path previous = fs::current_path();
  fs::current_path(dir / "work");
  PROCESSSTATUS status;
  int rc = BuildNodesExternal(Settings(), "my map.wad", u"MAP07", &status);
  // The current folder belongs to the whole process, so it is put back as soon as the builder has
  // run.
  fs::current_path(previous);

  EXPECT_EQ(rc, NB_OK);
  EXPECT_EQ(status.end, ProcessEnd::Exited);
  const std::string wad = (dir / "work" / "my map.wad").native();
  // The blank in the file name must not split the path, and both quoted %F become the same
  // absolute path.
  EXPECT_EQ(test::ReadLines(dir / "tools" / "builder.args"), (Args{"-R", "-m", "MAP07", "-o", wad, wad}));
  EXPECT_EQ(test::ReadLines(dir / "tools" / "builder.cwd"), Args{(dir / "tools").native()});
}

TEST_F(BuildNodesExternalTest, ExitStatusSignalAndTimeLimitAreReported) {
  struct Case {
    const char* what;
    std::string body;
    int expected;
    ProcessEnd end;
    int message;
  };
  // The calls below set a limit of 300 ms. kill -KILL $$ ends the shell itself with signal 9, and
  // exec replaces the shell with sleep, so the process that overruns is the builder itself and not
  // a child of it.
  const Case cases[] = {
      {"non-zero exit", "exit 3\n", NB_FAILED, ProcessEnd::Exited, 460},
      {"killed by a signal", "kill -KILL $$\n", NB_FAILED, ProcessEnd::Signalled, 461},
      // A limit below a second is told in milliseconds, not as "1 seconds".
      {"never ends", "exec /bin/sleep 600\n", NB_TIMED_OUT, ProcessEnd::StillRunning, 471},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    script.messages.clear();
    const fs::path builder = dir / "failing";
    test::WriteShellScript(builder, c.body);
    test::SetNodebuilder(builder, u"%F");
    PROCESSSTATUS status;
    // The builder runs twice: directly for the code and the process status, then through the call
    // that reports to the user. The single message expected afterwards shows that the direct call
    // stays silent.
    EXPECT_EQ(
        BuildNodesExternal(Settings(), dir / "x.wad", u"MAP01", &status, std::chrono::milliseconds(300)),
        c.expected);
    EXPECT_EQ(status.end, c.end);
    EXPECT_FALSE(
        BuildNodesExternalFromConfig(Settings(), u"MAP01", dir / "x.wad", std::chrono::milliseconds(300)));
    const std::u16string code = c.end == ProcessEnd::Exited      ? u"3"
                                : c.end == ProcessEnd::Signalled ? u"9"
                                                                 : u"300";
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].text, FormatMessage(LoadStringFromTable(c.message), {code, u"MAP01"}));
  }
}

TEST(NodebuilderTimeLimitText, WholeSecondsInSecondsAnythingElseInMilliseconds) {
  struct Case {
    std::chrono::milliseconds limit;
    int message;
    std::u16string number;
  };
  // 1500 ms is more than a second but not a whole number of seconds, so it is told as 1500 with
  // message 471; ten minutes become 600 seconds.
  const Case cases[] = {
      {std::chrono::minutes(10), 462, u"600"},
      {std::chrono::seconds(1), 462, u"1"},
      {std::chrono::milliseconds(500), 471, u"500"},
      {std::chrono::milliseconds(1500), 471, u"1500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit.count());
    EXPECT_EQ(NodebuilderTimeLimitText(c.limit, u"MAP02"),
              FormatMessage(LoadStringFromTable(c.message), {c.number, u"MAP02"}));
  }
}

TEST_F(BuildNodesExternalTest, SavingWithAMissingBuilderShowsMessage167AndStillSavesTheWad) {
  InitOpenWadsList(wads);
  test::SetNodebuilder(dir / "absent-builder", u"\"%F\" %L -o \"%F\"");
  int32_t id = NewWad(wads);
  ASSERT_GE(id, 0);
  CreateLump(GetWad(wads, id), "MAP01", -1);
  CreateLump(GetWad(wads, id), "THINGS", -1);
  ConfigPtr maps = ConfigCreate();
  ConfigSetAtom(maps.get(), u"MAP01");
  ConfigSetAtom(maps.get(), u"MAP02");  // never built: the first failure ends the walk

  // A failed build does not turn into a failed save. Two maps are listed but one message is
  // expected, which shows that the second was not tried.
  EXPECT_EQ(SaveWadAs(wads, id, dir / "saved.wad", maps.get()), SAVEWAD_OK);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text, LoadStringFromTable(167));
  WadPtr reread = OpenWad(dir / "saved.wad");
  ASSERT_TRUE(reread);
  // These are the two lumps created above; no node lumps were added.
  EXPECT_EQ(GetLumpCount(reread.get()), 2);
  EXPECT_EQ(GetWadPath(wads, id), dir / "saved.wad");
  InitOpenWadsList(wads);
}

TEST_F(BuildNodesExternalTest, AFailingBuilderLeavesTheSavedWadAsSaved) {
  InitOpenWadsList(wads);
  const fs::path builder = dir / "mangler";
  test::WriteShellScript(builder, "exit 1\n");
  test::SetNodebuilder(builder, u"%F");
  int32_t id = NewWad(wads);
  CreateLump(GetWad(wads, id), "MAP01", -1);
  ConfigPtr maps = ConfigCreate();
  ConfigSetAtom(maps.get(), u"MAP01");
  // Marked modified beforehand, so the check after saving shows that the flag was cleared although
  // the builder failed.
  SetWadNonMapModified(wads, id);

  EXPECT_EQ(SaveWadAs(wads, id, dir / "kept.wad", maps.get()), SAVEWAD_OK);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_NE(script.messages[0].text.find(u"exit status 1"), std::u16string::npos);
  EXPECT_FALSE(WadIsModified(wads, id));
  WadPtr reread = OpenWad(dir / "kept.wad");
  ASSERT_TRUE(reread);
  EXPECT_EQ(GetLumpNameString(reread.get(), 0), "MAP01");
  InitOpenWadsList(wads);
}

}  // namespace
}  // namespace tessaly
