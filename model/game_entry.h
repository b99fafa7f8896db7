// One game package to install into the emulator after the emulator itself (command line or the
// channel's package document). Plain value; any thread that owns the copy.
#pragma once
#include <string>
#include <vector>

struct GameEntry {
  std::wstring apkUrl;       // download address of the game package
  std::wstring packageName;  // Android package name
  std::wstring name;         // display name
  std::wstring gameSltUrl;   // store artwork address
  std::wstring resolution;   // emulator resolution wanted by the game
  std::wstring gameId;       // vendor game id
  std::wstring iconUrl;      // shortcut icon address
  std::wstring obbUrl;       // OBB data file address
  bool fromAppStore = false;
  bool isXapk = false;
};

using GameList = std::vector<GameEntry>;
