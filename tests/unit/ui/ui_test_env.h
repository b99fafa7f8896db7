// Shared set-up of the window tests: the real skin loaded from the build tree, English texts,
// recorded run actions and events (no network, installer or browser). UI thread (gtest main thread).
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "model/event_sink.h"

namespace ui_test {

struct Recorder : public EventSink {
  std::vector<std::wstring> events;      // reporter events, "name" or "name:ext_field"
  std::vector<std::wstring> ga4;         // GA4 events, "name:label"
  std::vector<std::wstring> ga4Now;      // GA4 events sent on the spot, "name:label"
  std::vector<std::wstring> urls;        // opened addresses
  std::vector<std::wstring> downloads;   // "start" / "resume"
  std::vector<std::wstring> runs;        // runPlayer arguments, "launch" for launchPlayer, "game <folder> <package>"
  bool emulatorStarts = true;            // what the three emulator starts report
  int installs = 0;
  int quits = 0;
  int wakes = 0;
  double freeMb = 100000;

  void addEvent(const std::wstring& name, const std::vector<EventField>& fields) override;
  void trackEvent(const std::wstring& name, const std::wstring& label) override;
  void trackEventNow(const std::wstring& name, const std::wstring& label) override {
    ga4Now.push_back(name + L":" + label);
  }
  void wake() override { ++wakes; }
  bool hasEvent(const std::wstring& e) const;
  bool hasGa4(const std::wstring& e) const;
};

// Loads the skin archive of the build tree and the English text table; installs `recorder` as the
// event sink and the run actions. False when the skin archive is missing.
bool setUp(Recorder& recorder);
void tearDown();

// Texts, reading direction and ConfigImp language of `locale` ("ar_IL"), for windows opened next.
void useLanguage(const std::wstring& locale);

}  // namespace ui_test
