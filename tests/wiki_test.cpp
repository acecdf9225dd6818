/*
 * Follows a wiki lookup from the configured address to the URL handed to the host. Loading the
 * configuration reduces the address to a format with at most one live %s, and a lookup puts the
 * encoded search text there. The address tests call these steps directly. The fixture's tests load
 * the configuration, make a lookup and then read the URLs and messages that the scripted host
 * recorded.
 */
#include "external/wiki.h"

#include <gtest/gtest.h>

#include "config/options.h"
#include "config/wikiurl.h"
#include "foundation/config.h"
#include "foundation/host.h"
#include "foundation/messages.h"
#include "foundation/text.h"
#include "support/fixtures.h"
#include "support/options_env.h"
#include "support/scripted_host.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// The default address up to its placeholder; expected URLs add the encoded page name and then
// "&go=Go".
constexpr char16_t kSearchPage[] = u"http://wiki.zeph.example/wiki/Special:Search?search=";

class Wiki : public ::testing::Test {
 protected:
  // Must run before any lookup, as it fills g_lpcfgMain. With no section given, no editor file is
  // written and the default address applies. A failed ASSERT here leaves only this helper, not the
  // calling test.
  void Load(const std::string& wikiSection = "") {
    if (!wikiSection.empty())
      env.WriteEditorConfig("type = \"ZEPH Tessaly Configuration\"; wiki { " + wikiSection + " }");
    ASSERT_EQ(LoadMainConfigurationFile(), 1);
  }
  OptionsEnv env;
  ScriptedHost script;
  ScopedScriptedHost host{script};
};

}  // namespace

TEST(WikiAddress, OnlyPlainWebAddressesSurviveAndStrayPercentsAreDoubled) {
  struct Case {
    std::u16string format;
    std::u16string untainted;
  } cases[] = {
      {u"http://w/?search=%s", u"http://w/?search=%s"},
      {u"https://w/?search=%s", u""},
      {u"HTTP://w/?search=%s", u""},
      {u"file:///etc/passwd?%s", u""},
      {u"", u""},
      {u"http://w/a%20b?search=%s", u"http://w/a%%20b?search=%s"},
      {u"http://w/?a=%s&b=%s", u"http://w/?a=%s&b=%%s"},
      {u"http://w/%d%n?q=%s%", u"http://w/%%d%%n?q=%s%%"},
      {u"http://w/100%", u"http://w/100%%"},
      {u"http://w/a%%20b?search=%s", u"http://w/a%%20b?search=%s"},
      {u"http://w/?a=%s&b=%%s", u"http://w/?a=%s&b=%%s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U16ToUtf8(c.format));
    EXPECT_EQ(UntaintWikiQueryFormat(c.format), c.untainted);
    // Applying it to its own result must change nothing, since an address can pass through it on
    // each load.
    EXPECT_EQ(UntaintWikiQueryFormat(c.untainted), c.untainted);
  }
}

TEST(WikiAddress, SearchTextTakesThePlaceOfTheOnePlaceholder) {
  struct Case {
    std::u16string format;  // already untainted
    std::u16string search;
    std::u16string url;
  } cases[] = {
      {u"http://w/?q=%s&go=Go", u"Main_Page", u"http://w/?q=Main_Page&go=Go"},
      {u"http://w/?a=%s&b=%%s", u"x", u"http://w/?a=x&b=%s"},
      {u"http://w/a%%20b?q=%s", u"x", u"http://w/a%20b?q=x"},
      {u"http://w/?q=%s", u"A&B #1", u"http://w/?q=A%26B%20%231"},
      {u"http://w/?q=%s", u"100%", u"http://w/?q=100%25"},
      {u"http://w/?q=%s", u"Sch\u00F6n", u"http://w/?q=Sch%C3%B6n"},
      {u"http://w/", u"x", u"http://w/"},
      {u"", u"x", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U16ToUtf8(c.format + u" / " + c.search));
    EXPECT_EQ(BuildWikiQueryUrl(c.format, c.search), c.url);
  }
}

TEST(WikiAddress, PageNamesTakeTheNumberInPlaceOfTheFirstPlaceholder) {
  EXPECT_EQ(FormatWikiPageName(u"Linedef type %d", 100), u"Linedef type 100");
  // With 7, %% gives "%", the first %d gives "7", and %%d gives a literal "%d" that takes no
  // number.
  EXPECT_EQ(FormatWikiPageName(u"100%%_%d_%%d", 7), u"100%_7_%d");
  EXPECT_EQ(FormatWikiPageName(u"", 7), u"");
  EXPECT_EQ(FormatWikiPageName(u"Thing_%d", -1), u"Thing_-1");
}

TEST_F(Wiki, MainPageOpensTheDefaultSearchAddress) {
  Load();
  WikiMainPage(g_lpcfgMain.get());
  ASSERT_EQ(script.urls.size(), 1u);
  EXPECT_EQ(script.urls[0], std::u16string(kSearchPage) + u"Main_Page&go=Go");
  EXPECT_TRUE(script.messages.empty());
}

TEST_F(Wiki, SecureAddressIsClearedOnLoadAndEveryLookupShowsMessage168) {
  Load("queryurlfmt = \"https://wiki.example/?search=%s\";");
  EXPECT_EQ(ConfigGetStringValue(ConfigGetSubsection(g_lpcfgMain.get(), u"wiki"), u"queryurlfmt"), u"");
  WikiMainPage(g_lpcfgMain.get());
  WikiQuery(g_lpcfgMain.get(), u"anything");
  EXPECT_TRUE(script.urls.empty());
  ASSERT_EQ(script.messages.size(), 2u);
  for (const ShownMessage& m : script.messages) {
    EXPECT_EQ(m.text, LoadStringFromTable(168));
    // The mask keeps the icon bits of the message box style, so the choice of buttons does not
    // matter.
    EXPECT_EQ(m.style & 0xF0, MB_ICONERROR);
  }
}

TEST_F(Wiki, BrowserThatCannotBeStartedShowsMessage168) {
  Load();
  // Set after loading: the address itself is valid, and only the host's refusal to open it brings
  // up the message.
  script.openUrlSucceeds = false;
  WikiQuery(g_lpcfgMain.get(), u"x");
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text,
            u"Unable to open the Wiki. Please ensure that the URL of the Wiki is set correctly.");
}

// Loading turns the second %s into %%s, and the lookup shrinks that back to %s, so it never
// receives the search text.
TEST_F(Wiki, SecondPlaceholderStaysLiteralInTheOpenedAddress) {
  Load("queryurlfmt = \"http://w/?a=%s&b=%s\";");
  WikiQuery(g_lpcfgMain.get(), u"x");
  ASSERT_EQ(script.urls.size(), 1u);
  EXPECT_EQ(script.urls[0], u"http://w/?a=x&b=%s");
}

// The number goes into the template first and the result is encoded afterwards, which gives
// Linedef%20type%20100. A missing template still opens a search, with empty text, whereas an
// unknown kind or a game without a wiki section opens nothing and shows no message.
TEST_F(Wiki, EffectLookupsUseTheGameConfigurationsTemplates) {
  Load();
  ConfigPtr game = ConfigParse(u"wiki { ldeffect = \"Linedef type %d\"; seceffect = \"Sector_%d\"; }");
  ConfigPtr noWiki = ConfigCreate();
  struct Case {
    const char* name;
    const CONFIG* game;
    int kind;
    int number;
    std::vector<std::u16string> urls;
  } cases[] = {
      {"linedef effect",
       game.get(),
       WIKI_LDEFFECT,
       100,
       {std::u16string(kSearchPage) + u"Linedef%20type%20100&go=Go"}},
      {"sector effect", game.get(), WIKI_SECEFFECT, 5, {std::u16string(kSearchPage) + u"Sector_5&go=Go"}},
      {"missing template", game.get(), WIKI_THING, 3001, {std::u16string(kSearchPage) + u"&go=Go"}},
      {"unknown kind", game.get(), 3, 1, {}},
      {"no wiki section", noWiki.get(), WIKI_LDEFFECT, 100, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script.urls.clear();
    WikiEffectQuery(g_lpcfgMain.get(), c.game, c.kind, c.number);
    EXPECT_EQ(script.urls, c.urls);
  }
  EXPECT_TRUE(script.messages.empty());
}

// Loading turns a%20b into a%%20b. Were it doubled again on the second load, the opened address
// would contain a%%20b.
TEST_F(Wiki, AddressWithPercentsStaysTheSameAcrossRestarts) {
  Load("queryurlfmt = \"http://w/a%20b?q=%s\";");
  UnloadMainConfigurationFile();
  ASSERT_EQ(LoadMainConfigurationFile(), 1);
  WikiQuery(g_lpcfgMain.get(), u"x");
  ASSERT_EQ(script.urls.size(), 1u);
  EXPECT_EQ(script.urls[0], u"http://w/a%20b?q=x");
}
