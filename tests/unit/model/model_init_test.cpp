/*
 * Checks how DownloaderModel::initIdentity turns the downloaded file's name and an optional
 * command line into state. Edition and language go into the ConfigImp singleton. The language
 * code, locale, font, open id, package and google id go into the model, and an apkurl on the
 * command line adds one game. Names that don't parse, empty tokens and tokens refused by
 * validation leave the defaults: open id "100", edition 9, language en and ad id "Downloader".
 * Rows reset the configuration and destroy the model between cases because both are shared
 * process-wide.
 */
#include "config/language.h"
#include "model_fixture.h"

namespace {

using model_test::ModelTest;

// Puts the name inside a folder, because the grammar tests show that a bare file name yields no
// stem.
DownloaderModel* initAs(const wchar_t* name, const wchar_t* commandLine = nullptr) {
  DownloaderModel* m = DownloaderModel::instance();
  m->initIdentity(std::wstring(L"C:\\Users\\me\\Downloads\\") + name, commandLine);
  return m;
}

// The code the model is expected to fall back to when the language token cannot be used.
std::wstring systemCode() { return language::codeOf(language::systemLocale()); }

// "setup" does not fit the grammar, so no "type:" line is logged and every default holds. The
// model's language code then comes from the system, while the configured language stays en.
TEST_F(ModelTest, SetupExeKeepsDefaults) {
  DownloaderModel* m = initAs(L"setup.exe");
  ConfigImp* c = ConfigImp::instance();
  EXPECT_TRUE(logged("DownloaderModel::init", L"DownloaderModel exe filename= setup"));
  EXPECT_FALSE(loggedContaining(L"type: "));
  EXPECT_EQ(m->openId, L"100");
  EXPECT_TRUE(c->isPlayer9);
  EXPECT_EQ(c->getLanguage(), L"en");
  EXPECT_EQ(m->languageCode, systemCode());
  EXPECT_FALSE(m->languageLocale.empty());
  EXPECT_TRUE(m->packageName.empty());
  EXPECT_TRUE(m->googleId.empty());
  EXPECT_EQ(c->getAdId(), L"Downloader");
  EXPECT_TRUE(logged("DownloaderModel::init", L"openid is 100, package is "));
  EXPECT_TRUE(logged("DownloaderModel::init", L"ad id : Downloader"));
}

// languageCode and configLanguage can differ: "ens" and "english" set the configured language to
// en, but the model takes its code from the system.
struct InitCase {
  const wchar_t* name;
  int edition;
  const wchar_t* configLanguage;
  const wchar_t* languageCode;  // null: from the system
  const wchar_t* openId;
  const wchar_t* packageName;
  const wchar_t* googleId;
};

// The rows "veltro3_xx" and "nothing_th" show that an unknown type keeps edition 9 but still takes
// the language token. An empty open-id token keeps "100" here, even though parseStem itself
// returns an empty string for it.
TEST_F(ModelTest, FileNamesGiveTheIdentity) {
  const InitCase cases[] = {
      {L"veltro4_en_1234_x.exe", 4, L"en", L"en", L"1234", L"", L""},
      {L"veltro9_ens_1234_x.exe", 9, L"en", nullptr, L"1234", L"", L""},
      {L"veltro9_english_1234_x.exe", 9, L"en", nullptr, L"1234", L"", L""},
      {L"VELTRO64_en_1_x.exe", 64, L"en", L"en", L"1", L"", L""},
      {L"veltro9_en_com.pkg_55_x.exe", 9, L"en", L"en", L"55", L"com.pkg", L""},
      {L"veltro9_en_abc_55_x.exe", 9, L"en", L"en", L"55", L"", L""},
      {L"veltro64_kr_1234_7001_abc.exe", 64, L"kr", L"kr", L"1234", L"", L"7001"},
      {L"veltro9_ens_com.example.game_8812_g1_g2_x.exe", 9, L"en", nullptr, L"8812", L"com.example.game",
       L"g1_g2"},
      {L"veltro3_xx_5_x.exe", 3, L"xx", L"xx", L"5", L"", L""},
      {L"nothing_th_5_x.exe", 9, L"th", L"th", L"5", L"", L""},
      {L"veltro9_en__x.exe", 9, L"en", L"en", L"100", L"", L""},  // empty open-id token keeps "100"
      {L"veltro9__7_x.exe", 9, L"en", nullptr, L"7", L"", L""},   // empty language token
      {L"____.exe", 9, L"en", nullptr, L"100", L"", L""},
      {L"veltro9_en_12_x", 9, L"en", L"en", L"12", L"", L""},
  };
  for (const InitCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
    resetConfig();
    DownloaderModel* m = initAs(c.name);
    ConfigImp* config = ConfigImp::instance();
    // Reads the edition back from the config flags, checking 4, then 64, then 9, and falling back
    // to 3.
    const int edition = config->isPlayer4 ? 4 : config->isPlayer64 ? 64 : config->isPlayer9 ? 9 : 3;
    EXPECT_EQ(edition, c.edition);
    EXPECT_EQ(config->getLanguage(), c.configLanguage);
    EXPECT_EQ(m->languageCode, c.languageCode ? std::wstring(c.languageCode) : systemCode());
    // Locale and font are checked for consistency with whatever code was chosen, not against fixed
    // values, so the rows that take the system language pass on any machine.
    EXPECT_EQ(m->languageLocale, language::localeOf(m->languageCode));
    EXPECT_EQ(m->openId, c.openId);
    EXPECT_EQ(m->packageName, c.packageName);
    EXPECT_EQ(m->googleId, c.googleId);
    EXPECT_EQ(m->fontInfo.code, language::fontFor(m->languageCode).code);
    EXPECT_FALSE(m->installPath.empty());
    DownloaderModel::destroyInstance();
  }
}

// Anyone can rename the file: tokens that would reach the package's command line, a URL or a file name
// unchecked are dropped with a log line, and the defaults hold.
TEST_F(ModelTest, HostileFileNamesKeepTheDefaults) {
  // logged is a fragment expected in some log line. A null means no "ignored from the file name"
  // line may appear at all.
  struct Case {
    std::wstring name;
    const wchar_t* openId;
    const wchar_t* packageName;
    const wchar_t* googleId;
    bool languageFromSystem;
    const wchar_t* logged;
  } cases[] = {
      {L"veltro9_en_12 -x=1_x.exe", L"100", L"", L"", false, L"ignored from the file name: open id [12 -x=1]"},
      {L"veltro9_en_1234_g1 -path=C:_x.exe", L"1234", L"", L"", false, L"google id [g1 -path=C:]"},
      {L"veltro9_en_1234_-googleid=1_x.exe", L"1234", L"", L"", false, L"google id [-googleid=1]"},
      {L"veltro9_en_1234_a&calc_x.exe", L"1234", L"", L"", false, L"google id [a&calc]"},
      {L"veltro9_en_1234_a|b_x.exe", L"1234", L"", L"", false, L"google id [a|b]"},
      {L"veltro9_en_1234_a\"b_x.exe", L"1234", L"", L"", false, L"google id [a\"b]"},
      {L"veltro9_en_1234_a\r\nb_x.exe", L"1234", L"", L"", false, L"google id [a\\r\\nb]"},
      {L"veltro9_en_com.a b.c_55_x.exe", L"55", L"", L"", false, L"package [com.a b.c]"},
      {L"veltro9_en_com.game|x=1_55_x.exe", L"55", L"", L"", false, L"package [com.game|x=1]"},
      {L"veltro9_en_com.\x00e9t\x00e9_55_x.exe", L"55", L"", L"", false, L"package [com.\x00e9t\x00e9]"},
      {L"veltro9_e&_1234_x.exe", L"1234", L"", L"", true, L"language [e&]"},
      {L"veltro9_en_" + std::wstring(30, L'7') + L"_x.exe", L"100", L"", L"", false, L"open id [777"},
      {L"veltro9_en_1234_" + std::wstring(150, L'g') + L"_x.exe", L"1234", L"", L"", false, L"google id [ggg"},
      {L"veltro9_en_\xff11\xff12_x.exe", L"100", L"", L"", false, L"open id [\xff11\xff12]"},
      {L"veltro9_en_2500-x_x.exe", L"100", L"", L"", false, L"open id [2500-x]"},
      {L"veltro9_en_2500abc_x.exe", L"2500abc", L"", L"", false, nullptr},
      {L"veltro9_en_com.ok.game_55_g.1_x.exe", L"55", L"com.ok.game", L"g.1", false, nullptr},
  };
  // A refused token is dropped on its own: in the google-id rows the open id 1234 is still taken.
  // The refused text is logged with CR and LF written out as \r and \n.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name));
    resetConfig();
    model_test::capturedLines().clear();
    DownloaderModel* m = initAs(c.name.c_str());
    EXPECT_EQ(m->openId, c.openId);
    EXPECT_EQ(m->packageName, c.packageName);
    EXPECT_EQ(m->googleId, c.googleId);
    if (c.languageFromSystem) EXPECT_EQ(m->languageCode, systemCode());
    if (c.logged)
      EXPECT_TRUE(loggedContaining(c.logged));
    else
      EXPECT_FALSE(loggedContaining(L"ignored from the file name"));
    DownloaderModel::destroyInstance();
  }
}

// The exact text of the lines written for a parsed name, including the empty package after
// "package:".
TEST_F(ModelTest, InitLogsTheTokens) {
  initAs(L"veltro64_kr_1234_7001_abc.exe");
  EXPECT_TRUE(logged("DownloaderModel::init", L"type: veltro64, package:, openID:1234 google id 7001"));
  EXPECT_TRUE(logged("DownloaderModel::init", L"model. type: veltro64, language kr package:, openID:1234"));
  EXPECT_TRUE(logged("ConfigImp::setPlayer64", L"player is 64"));
}

// An open id in the advertising range switches the ad id to "Veltro Installer_200"; any other open
// id keeps "Downloader". A package token before the open id does not change this.
TEST_F(ModelTest, AdvertisingIdFollowsTheOpenId) {
  const std::pair<const wchar_t*, bool> rows[] = {
      {L"veltro9_en_2500_x.exe", true},
      {L"veltro9_en_3000_x.exe", false},
      {L"veltro9_en_2000_x.exe", false},
      {L"veltro9_en_2500abc_x.exe", true},  // leading digits count
      {L"veltro9_en_pkg.name_2500abc_x.exe", true},
      {L"veltro9_en_abc2500_x.exe", false},
  };
  for (const auto& r : rows) {
    resetConfig();
    initAs(r.first);
    EXPECT_EQ(ConfigImp::instance()->getAdId(), r.second ? L"Veltro Installer_200" : L"Downloader")
        << testing::PrintToString(std::wstring(r.first));
    DownloaderModel::destroyInstance();
  }
}

// The outer quotes are removed and the key is lowercased, so "NAME" fills the name. The game gets
// an empty package and is not marked as from the app store, and the log line lists name, package
// and apkurl in that order.
TEST_F(ModelTest, CommandLineAddsOneGame) {
  DownloaderModel* m = initAs(L"veltro9_en_1_x.exe", L"\"apkurl=u|NAME= Game\"");
  ASSERT_EQ(m->gameList.size(), 1u);
  EXPECT_EQ(m->gameList[0].apkUrl, L"u");
  EXPECT_EQ(m->gameList[0].name, L"Game");
  EXPECT_EQ(m->gameList[0].packageName, L"");
  EXPECT_FALSE(m->gameList[0].fromAppStore);
  EXPECT_TRUE(logged("DownloaderModel::init", L"cmdline is Game, , u"));
}

// No game is added without a non-empty apkurl. A 20000-bar line adds none either and writes no
// "cmdline is" line.
TEST_F(ModelTest, CommandLinesWithoutGame) {
  const wchar_t* lines[] = {L"name=x|package=y", L"\"apkurl", L"apkurl=", L"|||||", L"==", L"\""};
  for (const wchar_t* line : lines) {
    DownloaderModel* m = initAs(L"veltro9_en_1_x.exe", line);
    EXPECT_TRUE(m->gameList.empty()) << testing::PrintToString(std::wstring(line));
    DownloaderModel::destroyInstance();
  }
  model_test::capturedLines().clear();
  DownloaderModel* m = initAs(L"veltro9_en_1_x.exe", std::wstring(20000, L'|').c_str());
  EXPECT_TRUE(m->gameList.empty());
  EXPECT_FALSE(loggedContaining(L"cmdline is"));
}

// The fr token on edition 4 selects the Roboto font, and the path ends in edition 4's folder.
TEST_F(ModelTest, AnalyticsAndPathsFollowTheConfigLanguage) {
  DownloaderModel* m = initAs(L"veltro4_fr_1_x.exe");
  EXPECT_EQ(m->fontInfo.fileName, L"Roboto-Regular.otf");
  const std::wstring p = m->installPath;
  EXPECT_EQ(p.substr(p.size() - wcslen(L"Veltro\\Veltro4.0\\")), L"Veltro\\Veltro4.0\\");
}

// A 300-character name without underscores keeps open id "100". A non-ASCII language token is
// refused, which leaves the system code and the configured en, but the open id after it is still
// taken.
TEST_F(ModelTest, LongAndOddModulePaths) {
  std::wstring longName(300, L'v');
  DownloaderModel* m = initAs((longName + L".exe").c_str());
  EXPECT_EQ(m->openId, L"100");
  DownloaderModel::destroyInstance();
  m = initAs(L"veltro9_\u0440\u0443\u0441_77_x.exe");  // a three-letter non-ASCII language token
  EXPECT_EQ(m->languageCode, systemCode());
  EXPECT_EQ(ConfigImp::instance()->getLanguage(), L"en");
  EXPECT_EQ(m->openId, L"77");
}

}  // namespace
