/*
 * Table-driven checks of the UI's rule functions: the close case for a percent and click tick, the
 * cancel detail text, the plan that follows an install, the font sizes for each language, and
 * formatText.
 */
#include <gtest/gtest.h>

#include "ui/close_rules.h"
#include "ui/finish_rules.h"
#include "ui/text_format.h"

namespace {

// In these rows, percent 0 with tick 0 means nothing has started, a nonzero tick below 100 means
// downloading, and percent 100 means the installer is running whatever the tick.
TEST(CloseRules, CaseByPhase) {
  struct Case {
    int percent;
    uint32_t clickTick;
    ui::CloseCase expected;
  } cases[] = {
      {0, 0, ui::CloseCase::kNothingStarted},
      {0, 12345, ui::CloseCase::kDownloading},
      {1, 12345, ui::CloseCase::kDownloading},
      {99, 12345, ui::CloseCase::kDownloading},
      {100, 12345, ui::CloseCase::kInstallerRunning},
      {100, 0, ui::CloseCase::kInstallerRunning},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, ui::closeCaseFor(c.percent, c.clickTick)) << c.percent;
  // Once the install's result has arrived as a failure (or the finish page shows), nothing runs: closing
  // ends the run, whatever the bar says.
  for (const auto& c : cases) EXPECT_EQ(ui::CloseCase::kRunOver, ui::closeCaseFor(c.percent, c.clickTick, true));
}

TEST(CloseRules, CancelDetailText) {
  // The four fields are joined by underscores: the percent, the second number, "res" or "aws" from
  // the third argument, and "IE" or "Curl" from the fourth.
  EXPECT_EQ(L"37_125_res_Curl", ui::cancelDetailText(37, 125, true, false));
  EXPECT_EQ(L"1_0_aws_IE", ui::cancelDetailText(1, 0, false, true));
  EXPECT_EQ(L"0_4294967_aws_Curl", ui::cancelDetailText(0, 4294967, false, false));
  EXPECT_EQ(L"99_3_res_IE", ui::cancelDetailText(99, 3, true, true));
}

// Every entry gets the same name and image URL, so both appear unchanged in the S. fields expected
// for the app-store row.
GameEntry entry(const wchar_t* package, const wchar_t* apkUrl, const wchar_t* gameId, bool store) {
  GameEntry e;
  e.packageName = package;
  e.apkUrl = apkUrl;
  e.gameId = gameId;
  e.fromAppStore = store;
  e.name = L"Puzzle";
  e.gameSltUrl = L"http://127.0.0.1/slt.png";
  return e;
}

// In these rows, the jump page opens only when the player did not exist and a jump URL is given.
// An app-store entry yields downloadapkurl, and an entry with a game id yields downloadgameid. A
// lone non-store entry without an id leads to downloading the games instead.
TEST(FinishRules, PlanAfterInstall) {
  struct Case {
    GameList games;
    bool playerExisted;
    const wchar_t* jump;
    ui::FinishPlan::Kind kind;
    bool openJump;
    const wchar_t* args;
  } cases[] = {
      {{}, true, L"http://127.0.0.1/jump", ui::FinishPlan::kLaunchPlayer, false, L""},
      {{}, false, L"http://127.0.0.1/jump", ui::FinishPlan::kLaunchPlayer, true, L""},
      {{}, false, L"", ui::FinishPlan::kLaunchPlayer, false, L""},
      {{entry(L"pkg.puzzle", L"http://127.0.0.1/a.apk", L"", true)}, true, L"", ui::FinishPlan::kRunPlayerAndQuit,
       false,
       L"apk=|show=true|package=pkg.puzzle|downloadapkurl=http://127.0.0.1/a.apk;S.package=pkg.puzzle;"
       L"S.appname=Puzzle;S.appicon=http://127.0.0.1/slt.png;S.appsize=96"},
      {{entry(L"pkg.puzzle", L"http://127.0.0.1/a.apk", L"77", false)}, true, L"",
       ui::FinishPlan::kRunPlayerAndQuit, false, L"apk=|show=true|package=pkg.puzzle|downloadgameid=77"},
      {{entry(L"pkg.puzzle", L"http://127.0.0.1/a.apk", L"", false)}, true, L"", ui::FinishPlan::kDownloadGames,
       false, L""},
      {{entry(L"", L"", L"", false)}, true, L"", ui::FinishPlan::kDownloadGames, false, L""},
      {{entry(L"pkg.puzzle", L"", L"", false), entry(L"x", L"http://127.0.0.1/x", L"", false)}, true, L"",
       ui::FinishPlan::kRunPlayerAndQuit, false, L"apk=|show=true|package=pkg.puzzle|downloadpackage=pkg.puzzle"},
  };
  for (const auto& c : cases) {
    ui::FinishPlan plan = ui::planAfterInstall(c.games, c.playerExisted, c.jump);
    EXPECT_EQ(c.kind, plan.kind);
    EXPECT_EQ(c.openJump, plan.openJumpPage);
    EXPECT_EQ(c.args, plan.runArguments);
  }
}

// Thai raises the default size and each of the nine sizes by exactly one: 12 becomes 13, and 32
// becomes 33.
TEST(FinishRules, FontSizesThaiAreOnePixelLarger) {
  ui::FontSizes en = ui::mainFontSizes(L"en_US");
  ui::FontSizes th = ui::mainFontSizes(L"th_TH");
  EXPECT_EQ(12, en.defaultSize);
  EXPECT_EQ(13, th.defaultSize);
  const int expected[9] = {12, 14, 16, 18, 20, 22, 24, 28, 32};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(expected[i], en.sizes[i]);
    EXPECT_EQ(expected[i] + 1, th.sizes[i]);
  }
}

// Only %s takes arguments, in order, and %% collapses to a single %, as the "%d%% %n %s" row
// shows. %d, %n and a lone trailing % are kept as written.
TEST(TextFormat, FillsOnlyStringPlaces) {
  struct Case {
    const wchar_t* format;
    const wchar_t* result;
  } cases[] = {
      {L"HDD (Disk %s) ... SSD (Disk %s)?", L"HDD (Disk D) ... SSD (Disk C)?"},
      {L"no places", L"no places"},
      {L"%s %s %s", L"D C "},           // missing argument: empty
      {L"%d%% %n %s", L"%d% %n D"},      // other conversions are copied as written
      {L"trailing %", L"trailing %"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, ui::formatText(c.format, {L"D", L"C"}));
}

}  // namespace
