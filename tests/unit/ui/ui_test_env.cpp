/*
 * Implements the recorder and the shared set-up of the window tests. setUp loads the built skin,
 * makes the recorder the event sink and replaces each run action with a lambda that records into
 * it, so a click that would download, install, launch or open a page leaves an entry instead. The
 * lambdas hold the recorder by reference, so it must outlive tearDown, which restores the default
 * actions and clears the sink. useLanguage reloads texts and reading direction for windows opened
 * after it.
 */
#include "tests/support/skinned_windows.h"
#include "tests/unit/ui/ui_test_env.h"

#include <algorithm>

#include "config/config_imp.h"
#include "config/language.h"
#include "resources/archive_extract.h"
#include "resources/skin_files.h"
#include "resources/text_table.h"
#include "tests/support/test_support.h"
#include "ui/resource_skin_source.h"
#include "ui/run_actions.h"
#include "utility/ui_dispatcher.h"

namespace ui_test {

// Keeps only fields named "ext_field": name "install" with ext_field "ok" and another field gives
// "install:ok"; with no such field the entry is the bare name, and several ext_field values are
// all appended in order.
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

bool setUp(Recorder& r) {
  testing_support::preferUnmanagedWineWindows();
  UiDispatcher::instance();
  // Fails before the sink and actions are installed, so a missing skin leaves nothing to undo.
  if (!testing_support::loadBuiltSkin()) return false;
  setEventSink(&r);
  ui::RunActions a;
  a.startDownloadPlayer = [&r](bool resume) { r.downloads.push_back(resume ? L"resume" : L"start"); };
  a.startInstall = [&r] { ++r.installs; };
  // The three emulator starts report emulatorStarts, so a test can make a start fail by clearing
  // it first.
  a.launchPlayer = [&r] {
    r.runs.push_back(L"launch");
    return r.emulatorStarts;
  };
  a.runPlayer = [&r](const std::wstring& args) {
    r.runs.push_back(args);
    return r.emulatorStarts;
  };
  a.launchGameEmulator = [&r](const std::wstring& folder, const std::wstring& lastPackage) {
    r.runs.push_back(L"game " + folder + L" " + lastPackage);
    return r.emulatorStarts;
  };
  a.openUrl = [&r](const std::wstring& url) { r.urls.push_back(url); };
  a.quit = [&r] { ++r.quits; };
  // "C:\\Veltro\\" passes; "D:\\Em?u\\" fails on the '?', and "C" fails on length.
  a.isValidInstallPath = [](const std::wstring& p) { return p.size() >= 3 && p[1] == L':' && p.find(L'?') == std::wstring::npos; };
  // Both free-space queries return freeMb whatever the path, so one field drives every space
  // check.
  a.freeSpaceMb = [&r](const std::wstring&) { return r.freeMb; };
  a.usableFreeSpaceMb = [&r](const std::wstring&) { return r.freeMb; };
  a.isSsdDrive = [](const std::wstring&) { return false; };
  a.fileExists = [](const std::wstring&) { return false; };
  ui::setRunActions(a);
  return true;
}

void useLanguage(const std::wstring& locale) {
  resources::setUiLanguage(locale);
  resources::clearTextTable();
  // The table is cleared first, so no text of the previous locale survives a reload.
  resources::loadTextTable(L"multi_language.tsv");
  ui::applyUiLanguageDirection();
  ConfigImp::instance()->setLanguage(language::codeOf(locale));
}

void tearDown() {
  ui::resetRunActions();
  setEventSink(nullptr);
}

}  // namespace ui_test
