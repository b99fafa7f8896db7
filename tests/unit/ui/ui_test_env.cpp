#include "tests/unit/ui/ui_test_env.h"

#include <algorithm>

#include "resources/archive_extract.h"
#include "resources/skin_files.h"
#include "resources/text_table.h"
#include "tests/support/test_support.h"
#include "ui/run_actions.h"
#include "utility/ui_dispatcher.h"

namespace ui_test {

void Recorder::addEvent(const std::wstring& name, const std::vector<EventField>& fields) {
  std::wstring entry = name;
  for (const auto& f : fields) {
    if (f.name == "ext_field") entry += L":" + f.text;
  }
  events.push_back(entry);
}

void Recorder::trackEvent(const std::wstring& name, const std::wstring& label) { ga4.push_back(name + L":" + label); }

bool Recorder::hasEvent(const std::wstring& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
bool Recorder::hasGa4(const std::wstring& e) const { return std::find(ga4.begin(), ga4.end(), e) != ga4.end(); }

namespace {

// The skin archive lies in <build>/skin/skin.7z; the test runs from <build>/tests.
std::wstring skinArchivePath() {
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring dir(exe);
  dir = dir.substr(0, dir.find_last_of(L'\\'));
  dir = dir.substr(0, dir.find_last_of(L'\\'));
  return dir + L"\\skin\\skin.7z";
}

// Without a window manager (Xvfb), Wine waits up to 2 s for every managed window that is hidden.
// Unmanaged windows avoid that; the setting is read when a process starts, so it helps from the
// next run of the suite on (the harness may also set it when it creates the prefix).
void preferUnmanagedWineWindows() {
  if (!GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) return;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\X11 Driver", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  wchar_t value[8] = {};
  DWORD size = sizeof(value);
  if (RegQueryValueExW(key, L"Managed", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS) {
    RegSetValueExW(key, L"Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"N"), 2 * sizeof(wchar_t));
  }
  RegCloseKey(key);
}

}  // namespace

bool setUp(Recorder& r) {
  preferUnmanagedWineWindows();
  UiDispatcher::instance();
  std::string archive = testing_support::readFileBytes(skinArchivePath());
  if (archive.empty()) return false;
  resources::clearSkinFiles();
  int code = resources::extractArchiveToMemory(
      archive.data(), static_cast<unsigned>(archive.size()),
      [](const std::wstring& path, const unsigned char* bytes, size_t length) {
        resources::storeSkinFile(path, std::string(reinterpret_cast<const char*>(bytes), length));
      });
  if (code != 0) return false;
  resources::setUiLanguage(L"en_US");
  resources::clearTextTable();
  resources::loadTextTable(L"multi_language.tsv");
  setEventSink(&r);
  ui::RunActions a;
  a.startDownloadPlayer = [&r](bool resume) { r.downloads.push_back(resume ? L"resume" : L"start"); };
  a.startInstall = [&r] { ++r.installs; };
  a.launchPlayer = [&r] { r.runs.push_back(L"launch"); };
  a.runPlayer = [&r](const std::wstring& args) { r.runs.push_back(args); };
  a.openUrl = [&r](const std::wstring& url) { r.urls.push_back(url); };
  a.quit = [&r] { ++r.quits; };
  a.isValidInstallPath = [](const std::wstring& p) { return p.size() >= 3 && p[1] == L':' && p.find(L'?') == std::wstring::npos; };
  a.freeSpaceMb = [&r](const std::wstring&) { return r.freeMb; };
  a.usableFreeSpaceMb = [&r](const std::wstring&) { return r.freeMb; };
  a.isSsdDrive = [](const std::wstring&) { return false; };
  a.fileExists = [](const std::wstring&) { return false; };
  ui::setRunActions(a);
  return true;
}

void tearDown() {
  ui::resetRunActions();
  setEventSink(nullptr);
}

}  // namespace ui_test
