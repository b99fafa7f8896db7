/*
 * Tests the ui::games rules that build file names, console commands and emulator arguments from
 * game entries, and the checks that decide which entries and fields may reach a path or command
 * line. checkEntry judges one entry, and usableGames filters a list and reports one problem per
 * refused entry or cleared field. The last test feeds each unusual text into each field and checks
 * that whatever usableGames keeps never carries it into installCommand, launchArguments or
 * planAfterInstall's runArguments.
 */
#include <gtest/gtest.h>

#include "ui/finish_rules.h"
#include "ui/game_package_rules.h"

namespace {

using namespace ui::games;

// Every entry gets the same loopback apk address. The icon, game id and artwork addresses keep
// their defaults.
GameEntry game(const wchar_t* name, const wchar_t* package, const wchar_t* obbUrl = L"", bool xapk = false,
               const wchar_t* resolution = L"") {
  GameEntry e;
  e.name = name;
  e.packageName = package;
  e.apkUrl = L"http://127.0.0.1/games/a.apk";
  e.obbUrl = obbUrl;
  e.isXapk = xapk;
  e.resolution = resolution;
  return e;
}

// A separator is added even to a folder that already ends in one, doubling it. The package file is
// named after the display name, with .xapk when isXapk is set and .apk otherwise. The obb and icon
// files are named after the package name, and tempFile appends ".tmp".
TEST(GamePackageRules, FileNamesAddASeparatorToTheFolderAsStored) {
  struct Case {
    std::wstring folder;
    GameEntry entry;
    const wchar_t* package;
    const wchar_t* obb;
    const wchar_t* icon;
  } cases[] = {
      {L"D:\\Veltro\\Veltro9\\", game(L"Puzzle", L"pkg.puzzle"), L"D:\\Veltro\\Veltro9\\\\Puzzle.apk",
       L"D:\\Veltro\\Veltro9\\\\pkg.puzzle.obb", L"D:\\Veltro\\Veltro9\\\\pkg.puzzle.ico"},
      {L"D:\\Veltro\\Veltro9", game(L"Puzzle", L"pkg.puzzle"), L"D:\\Veltro\\Veltro9\\Puzzle.apk",
       L"D:\\Veltro\\Veltro9\\pkg.puzzle.obb", L"D:\\Veltro\\Veltro9\\pkg.puzzle.ico"},
      {L"C:\\V\\", game(L"Big Game", L"com.big", L"", true), L"C:\\V\\\\Big Game.xapk", L"C:\\V\\\\com.big.obb",
       L"C:\\V\\\\com.big.ico"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.package, packageFile(c.folder, c.entry));
    EXPECT_EQ(std::wstring(c.package) + L".tmp", tempFile(packageFile(c.folder, c.entry)));
    EXPECT_EQ(c.obb, obbFile(c.folder, c.entry.packageName));
    EXPECT_EQ(std::wstring(c.obb) + L".tmp", tempFile(obbFile(c.folder, c.entry.packageName)));
    EXPECT_EQ(c.icon, iconFile(c.folder, c.entry.packageName));
  }
  EXPECT_EQ(L"D:\\Veltro\\Veltro9\\\\vedovured.exe", consoleTool(L"D:\\Veltro\\Veltro9\\"));
  EXPECT_EQ(L"D:\\Veltro\\Veltro9\\\\zozorede.exe", emulator(L"D:\\Veltro\\Veltro9\\"));
}

// The obb part, which repeats --packagename, is added only when the obb address is not empty. An
// xapk entry uses its .xapk file and gets no obb part.
TEST(GamePackageRules, ConsoleCommands) {
  struct Case {
    GameEntry entry;
    const wchar_t* command;
  } cases[] = {
      {game(L"Puzzle", L"pkg.puzzle", L"http://127.0.0.1/games/p.obb"),
       L"installapk --index 0 --packagename pkg.puzzle --filename \"D:\\Veltro\\Veltro9\\\\Puzzle.apk\" "
       L"--packagename pkg.puzzle --fileobb \"D:\\Veltro\\Veltro9\\\\pkg.puzzle.obb\" --wait --hide"},
      {game(L"Puzzle", L"pkg.puzzle"),
       L"installapk --index 0 --packagename pkg.puzzle --filename \"D:\\Veltro\\Veltro9\\\\Puzzle.apk\" --wait --hide"},
      {game(L"Puzzle", L"pkg.puzzle", L"", true),
       L"installapk --index 0 --packagename pkg.puzzle --filename \"D:\\Veltro\\Veltro9\\\\Puzzle.xapk\" --wait --hide"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.command, installCommand(L"D:\\Veltro\\Veltro9\\", c.entry));
  EXPECT_EQ(L"modify --index 0 --resolution 1280x720", resolutionCommand(L"1280x720"));
  EXPECT_EQ(L"package=pkg.puzzle", launchArguments(L"pkg.puzzle"));
}

// The last non-empty resolution wins. An entry without one does not clear an earlier one, and an
// empty list gives "".
TEST(GamePackageRules, TheLaterResolutionWins) {
  struct Case {
    GameList games;
    const wchar_t* expected;
  } cases[] = {
      {{}, L""},
      {{game(L"A", L"a"), game(L"B", L"b")}, L""},
      {{game(L"A", L"a", L"", false, L"1280x720")}, L"1280x720"},
      {{game(L"A", L"a", L"", false, L"1280x720"), game(L"B", L"b", L"", false, L"1920x1080")}, L"1920x1080"},
      {{game(L"A", L"a", L"", false, L"1280x720"), game(L"B", L"b")}, L"1280x720"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, effectiveResolution(c.games)) << c.games.size();
}

TEST(GamePackageRules, ServerTextThatReachesPathsAndCommandLines) {
  struct ResolutionCase {
    const wchar_t* resolution;
    bool safe;
  } resolutions[] = {
      {L"1280x720", true}, {L"1920*1080", true}, {L"720,1280,320", true}, {L"", false},
      {L"1280x720 --index 1", false}, {L"1280\"x", false},
  };
  // Accepted: digits joined by 'x', '*' or ','. Refused: empty text, blanks and quotes.
  for (const auto& c : resolutions) EXPECT_EQ(c.safe, isSafeResolution(c.resolution)) << c.resolution;

  struct StemCase {
    const wchar_t* name;
    const wchar_t* stem;
  } stems[] = {
      {L"Puzzle", L"Puzzle"},
      {L"Big Game 2", L"Big Game 2"},
      {L"\x6e38\x620f", L"\x6e38\x620f"},
      {L"..\\..\\Windows\\evil", L".._.._Windows_evil"},
      {L"a/b:c*d?e\"f<g>h|i", L"a_b_c_d_e_f_g_h_i"},
      {L"tab\there", L"tab_here"},
  };
  // Separators, reserved characters and control characters such as tab become '_'. Blanks, dots
  // and non-ASCII letters stay.
  for (const auto& c : stems) EXPECT_EQ(c.stem, fileStem(c.name)) << c.name;
}

TEST(GamePackageRules, CheckEntryKeepsTheDisplayNameAndDropsAnUnsafeResolution) {
  // The entry's name becomes the stem, and the original is kept in displayName.
  CheckedEntry ok = checkEntry(game(L"A:B", L"pkg.a", L"", false, L"1280x720"));
  EXPECT_TRUE(ok.usable);
  EXPECT_EQ(L"A_B", ok.entry.name);
  EXPECT_EQ(L"A:B", ok.displayName);
  EXPECT_EQ(L"1280x720", ok.entry.resolution);
  EXPECT_FALSE(ok.resolutionDropped);

  // The entry is unusable, and its resolution is cleared and flagged all the same.
  CheckedEntry bad = checkEntry(game(L"A", L"pkg a", L"", false, L"1 --x"));
  EXPECT_FALSE(bad.usable);
  EXPECT_TRUE(bad.resolutionDropped);
  EXPECT_TRUE(bad.entry.resolution.empty());

  // A command-line game comes without package name: nothing unsafe, so it is kept.
  EXPECT_TRUE(checkEntry(game(L"Puzzle", L"", L"", false, L"")).usable);
}

TEST(GamePackageRules, CheckEntrySkipsNamesAndAddressesThatCouldEscape) {
  struct Case {
    GameEntry entry;
    bool usable;
  } cases[] = {
      {game(L"Puzzle", L"pkg.puzzle"), true},
      {game(L"", L"pkg.puzzle"), true},
      {game(L"..\\..\\evil", L"pkg.a"), false},  // ".._.._evil": still ".."
      {game(L"CON", L"pkg.a"), false},
      {game(L"Nul.txt", L"pkg.a"), false},
      {game(L"Trailing.", L"pkg.a"), false},
      {game(L"Trailing ", L"pkg.a"), false},
      {game(std::wstring(101, L'g').c_str(), L"pkg.a"), false},
      {game(L"Puzzle", L"lpt1"), false},
  };
  for (const auto& c : cases) {
    CheckedEntry checked = checkEntry(c.entry);
    EXPECT_EQ(c.usable, checked.usable) << c.entry.name;
    // problem is empty exactly when the entry is usable.
    EXPECT_EQ(c.usable, checked.problem.empty()) << c.entry.name;
  }

  // Optional addresses that are a file: URL or a UNC path are cleared and listed in droppedUrls,
  // and the entry stays usable.
  GameEntry local = game(L"Puzzle", L"pkg.puzzle", L"file:///C:/x.obb");
  local.iconUrl = L"\\\\server\\share\\x.ico";
  CheckedEntry optional = checkEntry(local);
  EXPECT_TRUE(optional.usable);
  EXPECT_TRUE(optional.entry.obbUrl.empty());
  EXPECT_TRUE(optional.entry.iconUrl.empty());
  EXPECT_EQ(2u, optional.droppedUrls.size());

  // An apk address of the same kind makes the whole entry unusable, since that address is not
  // optional.
  local.apkUrl = L"C:\\Windows\\System32\\calc.exe";
  EXPECT_FALSE(checkEntry(local).usable);
}

// Server fields (and the command line's game item) that would add arguments or items to the console
// tool's or the emulator's command line: the entry is dropped, or the optional field cleared, and what
// is left of the list never carries them into a command line.
TEST(GamePackageRules, HostileFieldsNeverReachACommandLine) {
  // Blank, quote, option text, shell separators, line and paragraph breaks, 300 characters and
  // non-ASCII letters.
  const std::wstring hostile[] = {L"a b", L"a\"b", L"-x=1", L"a&b", L"a|b", L"a;b", L"a\rb", L"a\nb",
                                  L"a\x2028b", std::wstring(300, L'a'), L"\x00e9t\x00e9"};
  const GameEntry good = game(L"Puzzle", L"pkg.puzzle");
  enum Field { kPackage, kGameId, kName, kApkUrl, kArtwork };
  for (const std::wstring& text : hostile) {
    for (Field field : {kPackage, kGameId, kName, kApkUrl, kArtwork}) {
      GameEntry e = good;
      switch (field) {
        case kPackage: e.packageName = text; break;
        case kGameId: e.gameId = text; break;
        case kName: e.name = text; break;
        case kApkUrl: e.apkUrl = L"http://127.0.0.1/games/" + text; break;
        case kArtwork: e.gameSltUrl = L"http://127.0.0.1/art/" + text; break;
      }
      // Ids are plain tokens. A display name may hold blanks, "&", "-", "=" and any script, and an
      // address "&", "-" and "=": the emulator takes its argument string whole, and file names are
      // quoted. What ends a line, an item or a quote is refused everywhere.
      const bool breaks = text.find_first_of(L"\"|;\r\n\x2028") != std::wstring::npos;
      // Package names and game ids are refused for every text in the list, including plain
      // non-ASCII letters and 300 'a's.
      bool refused = true;
      if (field == kName) refused = breaks || text.size() > 100;
      // Addresses are refused on a blank as well, but may hold '&', '-' and '='.
      if (field == kApkUrl || field == kArtwork) refused = breaks || text.find(L' ') != std::wstring::npos;
      std::vector<std::wstring> problems;
      // The changed entry comes first and the good one second, so the indexes below assume that
      // order.
      GameList usable = usableGames({e, good}, problems);
      SCOPED_TRACE(testing::PrintToString(text) + " in field " + std::to_string(field));
      if (!refused) {
        EXPECT_EQ(2u, usable.size());
        EXPECT_TRUE(problems.empty());
        continue;
      }
      EXPECT_EQ(1u, problems.size());
      if (field == kArtwork) {
        ASSERT_EQ(2u, usable.size());  // an optional field is cleared, the game stays
        // An artwork address is optional, so only that field is cleared and the game keeps its
        // place at index 0.
        EXPECT_TRUE(usable[0].gameSltUrl.empty());
      } else {
        ASSERT_EQ(1u, usable.size());  // only the good entry is left
      }
      std::wstring lines = ui::planAfterInstall(usable, false, L"").runArguments;
      // Joins every string that could reach a command line, so a single find covers them all.
      for (const GameEntry& u : usable) lines += installCommand(L"D:\\V\\", u) + launchArguments(u.packageName);
      EXPECT_EQ(std::wstring::npos, lines.find(text));
    }
  }
  // The game id and package name that the emulator's argument string carries, from a first entry
  // that passed: plain tokens only.
  GameEntry store = good;
  store.gameId = L"4242";
  store.apkUrl.clear();
  std::vector<std::wstring> problems;
  EXPECT_EQ(L"apk=|show=true|package=pkg.puzzle|downloadgameid=4242",
            ui::planAfterInstall(usableGames({store}, problems), false, L"").runArguments);
}

}  // namespace
