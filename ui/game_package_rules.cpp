#include "ui/game_package_rules.h"

#include "utility/untrusted_text.h"

namespace ui {
namespace games {

namespace {

bool isAsciiAlnum(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9'); }

std::wstring quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

}  // namespace

std::wstring packageFile(const std::wstring& folder, const GameEntry& e) {
  return folder + L"\\" + e.name + (e.isXapk ? L".xapk" : L".apk");
}

std::wstring obbFile(const std::wstring& folder, const std::wstring& packageName) {
  return folder + L"\\" + packageName + L".obb";
}

std::wstring iconFile(const std::wstring& folder, const std::wstring& packageName) {
  return folder + L"\\" + packageName + L".ico";
}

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

std::wstring resolutionCommand(const std::wstring& resolution) {
  return L"modify --index 0 --resolution " + resolution;
}

std::wstring launchArguments(const std::wstring& packageName) { return L"package=" + packageName; }

std::wstring effectiveResolution(const GameList& games) {
  std::wstring resolution;
  for (const GameEntry& e : games)
    if (!e.resolution.empty()) resolution = e.resolution;
  return resolution;
}

bool isSafePackageName(const std::wstring& packageName) {
  if (packageName.empty()) return false;
  for (wchar_t c : packageName)
    if (!isAsciiAlnum(c) && c != L'_' && c != L'.') return false;
  // Also the rules every server name that reaches a path follows (no "..", no device name, ...).
  return utility::untrusted::isSafeName(packageName);
}

bool isSafeResolution(const std::wstring& resolution) {
  if (resolution.empty()) return false;
  for (wchar_t c : resolution)
    if (!isAsciiAlnum(c) && c != L'*' && c != L',' && c != L'.') return false;
  return true;
}

std::wstring fileStem(const std::wstring& name) {
  std::wstring stem = name;
  for (wchar_t& c : stem) {
    bool forbidden = c < 0x20 || c == L'\\' || c == L'/' || c == L':' || c == L'*' || c == L'?' || c == L'"' ||
                     c == L'<' || c == L'>' || c == L'|';
    if (forbidden) c = L'_';
  }
  return stem;
}

CheckedEntry checkEntry(const GameEntry& e) {
  CheckedEntry checked;
  checked.entry = e;
  checked.displayName = e.name;
  // An empty package name adds nothing to a path or a command line; the main window sends command-line
  // games that way (an apk address without package name), and they must still be installed.
  checked.usable = e.packageName.empty() || isSafePackageName(e.packageName);
  if (!checked.usable) checked.problem = L"unusable package name [" + e.packageName + L"]";
  checked.entry.name = fileStem(e.name);
  // An empty name stays as it is (the package file is then ".apk" in the install folder).
  if (!checked.entry.name.empty() && !utility::untrusted::isSafeName(checked.entry.name)) {
    checked.usable = false;
    checked.problem = L"unusable file name [" + checked.entry.name + L"]: " +
                      utility::untrusted::nameProblem(checked.entry.name);
  }
  if (!e.apkUrl.empty() && !utility::untrusted::isWebAddress(e.apkUrl)) {
    checked.usable = false;
    checked.problem = L"package address is not http or https [" + e.apkUrl + L"]";
  }
  // The optional files are left out on their own; the game still installs.
  for (std::wstring* url : {&checked.entry.obbUrl, &checked.entry.iconUrl}) {
    if (!url->empty() && !utility::untrusted::isWebAddress(*url)) {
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

}  // namespace games
}  // namespace ui
