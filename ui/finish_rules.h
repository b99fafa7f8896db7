// What follows a successful installation: start the emulator, hand the first game to the emulator,
// or download the games here. Pure functions of the game list; any thread.
#pragma once
#include <string>

#include "model/game_entry.h"

namespace ui {

struct FinishPlan {
  enum Kind {
    kLaunchPlayer,      // no game: launchPlayer, then quit (optionally after the jump page)
    kRunPlayerAndQuit,  // runPlayer(runArguments), then quit
    kDownloadGames,     // game page: the window downloads and installs the games itself
  };
  Kind kind = kLaunchPlayer;
  bool openJumpPage = false;  // kLaunchPlayer only
  std::wstring runArguments;  // kRunPlayerAndQuit only
};

FinishPlan planAfterInstall(const GameList& games, bool playerExisted, const std::wstring& jumpPage);

// Pixel sizes of the default font and of fonts 0 to 8 of the main window for a UI locale.
struct FontSizes {
  int defaultSize;
  int sizes[9];
};
FontSizes mainFontSizes(const std::wstring& locale);

}  // namespace ui
