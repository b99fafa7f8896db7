// File names and console-tool command lines of the game-package step, and the checks on the server's
// game fields that end up in paths and command lines. Pure functions of plain inputs; any thread.
#pragma once
#include <string>
#include <vector>

#include "model/game_entry.h"

namespace ui {
namespace games {

// The install folder is used as stored and every name adds "\", so a folder that already ends with
// "\" gives a doubled separator ("D:\Veltro\Veltro9\\Puzzle.apk"); Windows reads both alike.
std::wstring packageFile(const std::wstring& folder, const GameEntry& e);  // name + ".apk" / ".xapk"
std::wstring obbFile(const std::wstring& folder, const std::wstring& packageName);   // + ".obb"
std::wstring iconFile(const std::wstring& folder, const std::wstring& packageName);  // + ".ico"
std::wstring tempFile(const std::wstring& finalFile);                               // + ".tmp"
std::wstring consoleTool(const std::wstring& folder);                               // "\vedovured.exe"
std::wstring emulator(const std::wstring& folder);                                  // "\zozorede.exe"

// "installapk --index 0 --packagename P --filename "F"" [+ " --packagename P --fileobb "O""] +
// " --wait --hide"; the OBB part only when the entry has an OBB address.
std::wstring installCommand(const std::wstring& folder, const GameEntry& e);
// "modify --index 0 --resolution " + resolution.
std::wstring resolutionCommand(const std::wstring& resolution);
// "package=" + packageName: the emulator's argument for a shortcut and for the final start.
std::wstring launchArguments(const std::wstring& packageName);

// The resolution to apply for the whole list: the last non-empty one (a later entry replaces an
// earlier one); empty when no entry asks for one.
std::wstring effectiveResolution(const GameList& games);

// ---- checks on server-supplied text that reaches file names and command lines ----
// (built on utility::untrusted; package and game ids use its plain token set)
// A resolution such as "1280x720": letters, digits, "x", "*", ",", "." only, not empty.
bool isSafeResolution(const std::wstring& resolution);
// Text that goes into the emulator's argument string ("apk=|show=true|package=...;S.appname=..."): one
// line, and none of the string's separators "|" and ";" or a quotation mark, which would add items or
// arguments of their own.
bool isEmulatorArgumentText(const std::wstring& text);
// The display name as a single file-name component: the characters that Windows forbids in names
// (\ / : * ? " < > | and control characters) become "_", so the name can neither leave the install
// folder nor end the quoted argument of the console tool. Ordinary names come back unchanged.
std::wstring fileStem(const std::wstring& name);

// The entry as the worker uses it: `entry.name` is the file-safe stem, `displayName` the name as
// received (for the progress text). `usable` is false (and `problem` says why) when a non-empty package
// name (an empty one is harmless) or game id is not a plain token, when the display name cannot be an
// emulator argument or a file name, or when the package address is not a web address that can be one;
// an unsafe resolution is cleared (`resolutionDropped`), an OBB, icon or artwork address that is not
// such an address is cleared (listed in `droppedUrls`), and the entry stays usable.
struct CheckedEntry {
  GameEntry entry;
  std::wstring displayName;
  bool usable = false;
  bool resolutionDropped = false;
  std::wstring problem;
  std::vector<std::wstring> droppedUrls;
};
CheckedEntry checkEntry(const GameEntry& e);

// The entries of `games` that checkEntry finds usable, with the fields it clears cleared and their
// display names kept; one line per skipped entry or dropped field in `problems`, for the log.
GameList usableGames(const GameList& games, std::vector<std::wstring>& problems);

}  // namespace games
}  // namespace ui
