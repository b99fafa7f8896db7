/*
 * Builds the install folder's file paths and the console tool's command lines for game entries,
 * and screens the server's entry fields before they reach them. The path and command functions
 * only join strings. checkEntry runs the field checks on one entry, either refusing it or clearing
 * optional fields. usableGames applies checkEntry to a list, keeps the display names and turns
 * each refusal or cleared field into a log line.
 */
#include "ui/game_package_rules.h"

#include "utility/untrusted_text.h"

namespace ui {
namespace games {

namespace {

// ASCII ranges only, so accented letters or other non-ASCII digits fail even where iswalnum would
// accept them.
bool isAsciiAlnum(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9'); }

// No escaping is done, so the text must hold no quotation mark; names reach here through fileStem,
// which turns one into "_".
std::wstring quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

}  // namespace

std::wstring packageFile(const std::wstring& folder, const GameEntry& e) {
  // Example: folder "D:\G", name "Puzzle", isXapk false gives "D:\G\Puzzle.apk"; an empty name
  // gives "D:\G\.apk".
  return folder + L"\\" + e.name + (e.isXapk ? L".xapk" : L".apk");
}

std::wstring obbFile(const std::wstring& folder, const std::wstring& packageName) {
  return folder + L"\\" + packageName + L".obb";
}

std::wstring iconFile(const std::wstring& folder, const std::wstring& packageName) {
  return folder + L"\\" + packageName + L".ico";
}

// The temporary file sits next to the final one, and the finished download is moved onto the final
// name.
std::wstring tempFile(const std::wstring& finalFile) { return finalFile + L".tmp"; }

std::wstring consoleTool(const std::wstring& folder) { return folder + L"\\vedovured.exe"; }

std::wstring emulator(const std::wstring& folder) { return folder + L"\\zozorede.exe"; }

std::wstring installCommand(const std::wstring& folder, const GameEntry& e) {
  std::wstring command = L"installapk --index 0";
  command += L" --packagename " + e.packageName;
  command += L" --filename " + quoted(packageFile(folder, e));
  if (!e.obbUrl.empty()) {
    command += L" --packagename " + e.packageName;
    command += L" --fileobb " + quoted(obbFile(folder, e.packageName));
  }
  command += L" --wait --hide";
  return command;
}

// The resolution is appended unquoted, so it must be a single token; isSafeResolution admits no
// space.
std::wstring resolutionCommand(const std::wstring& resolution) {
  return L"modify --index 0 --resolution " + resolution;
}

std::wstring launchArguments(const std::wstring& packageName) { return L"package=" + packageName; }

// Example: resolutions "", "1280x720", "", "1920x1080" give "1920x1080"; an empty later entry does
// not clear an earlier value.
std::wstring effectiveResolution(const GameList& games) {
  std::wstring resolution;
  for (const GameEntry& e : games)
    if (!e.resolution.empty()) resolution = e.resolution;
  return resolution;
}

// Checked character by character: "1280x720" passes, while "1280 x 720" fails on its first space.
bool isSafeResolution(const std::wstring& resolution) {
  if (resolution.empty()) return false;
  for (wchar_t c : resolution)
    if (!isAsciiAlnum(c) && c != L'*' && c != L',' && c != L'.') return false;
  return true;
}

bool isEmulatorArgumentText(const std::wstring& text) {
  return utility::untrusted::isSingleLine(text) && text.find_first_of(L"|;\"") == std::wstring::npos;
}

// The length never changes, one character for one: "A/B: C?" becomes "A_B_ C_".
std::wstring fileStem(const std::wstring& name) {
  std::wstring stem = name;
  for (wchar_t& c : stem) {
    bool forbidden = c < 0x20 || c == L'\\' || c == L'/' || c == L':' || c == L'*' || c == L'?' || c == L'"' ||
                     c == L'<' || c == L'>' || c == L'|';
    if (forbidden) c = L'_';
  }
  return stem;
}

namespace {

// Both tests must pass, so an address that is a valid web address but holds "|" or ";" is still
// refused.
bool isArgumentAddress(const std::wstring& url) {
  return utility::untrusted::isWebAddress(url) && isEmulatorArgumentText(url);
}

}  // namespace

CheckedEntry checkEntry(const GameEntry& e) {
  namespace untrusted = utility::untrusted;
  CheckedEntry checked;
  checked.entry = e;
  checked.displayName = e.name;
  checked.usable = true;
  // Each refusal overwrites problem, so when several fields fail, only the last one checked is
  // reported.
  auto refuse = [&checked](const std::wstring& problem) {
    checked.usable = false;
    checked.problem = problem;
  };
  // An empty package name adds nothing to a path or a command line; the main window sends command-line
  // games that way (an apk address without package name), and they must still be installed.
  if (!e.packageName.empty() && !untrusted::isPackageName(e.packageName))
    refuse(L"unusable package name [" + e.packageName + L"]");
  if (!e.gameId.empty() && !untrusted::isPlainToken(e.gameId)) refuse(L"unusable game id [" + e.gameId + L"]");
  // The stem replaces the name before the checks, and the file-name check below is made on the
  // stem.
  checked.entry.name = fileStem(e.name);
  // An empty name stays as it is (the package file is then ".apk" in the install folder).
  if (!e.name.empty() && !isEmulatorArgumentText(e.name)) {
    refuse(L"unusable name [" + e.name + L"]: line break, \"|\", \";\" or quotation mark");
  } else if (!checked.entry.name.empty() && !untrusted::isSafeName(checked.entry.name)) {
    // Only reached when the raw name passed the argument test, so one name yields one problem.
    refuse(L"unusable file name [" + checked.entry.name + L"]: " + untrusted::nameProblem(checked.entry.name));
  }
  // An empty package address passes this check.
  if (!e.apkUrl.empty() && !isArgumentAddress(e.apkUrl)) refuse(L"package address is not a usable http or https address [" + e.apkUrl + L"]");
  // The optional files and the artwork are left out on their own; the game still installs.
  for (std::wstring* url : {&checked.entry.obbUrl, &checked.entry.iconUrl, &checked.entry.gameSltUrl}) {
    if (!url->empty() && !isArgumentAddress(*url)) {
      checked.droppedUrls.push_back(*url);
      url->clear();
    }
  }
  if (!e.resolution.empty() && !isSafeResolution(e.resolution)) {
    checked.entry.resolution.clear();
    checked.resolutionDropped = true;
  }
  return checked;
}

// Appends to problems without clearing it first.
GameList usableGames(const GameList& games, std::vector<std::wstring>& problems) {
  GameList usable;
  for (const GameEntry& raw : games) {
    CheckedEntry checked = checkEntry(raw);
    if (!checked.usable) {
      problems.push_back(L"skip game [" + raw.name + L"]: " + checked.problem);
      continue;
    }
    for (const std::wstring& url : checked.droppedUrls)
      problems.push_back(L"skip download of [" + url + L"] for " + raw.packageName +
                         L": not a usable http or https address");
    if (checked.resolutionDropped)
      problems.push_back(L"ignore resolution [" + raw.resolution + L"] of " + raw.packageName);
    // The returned entries carry the received name, not the stem; the worker calls fileStem again
    // on them.
    checked.entry.name = checked.displayName;
    usable.push_back(checked.entry);
  }
  return usable;
}

}  // namespace games
}  // namespace ui
