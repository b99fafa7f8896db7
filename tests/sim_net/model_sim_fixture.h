// Shared set-up of the model tests against the simulator: a fresh model on the test (UI) thread with
// its vendor URLs redirected to the simulator, edition 9 in English, and a sink that records events.
#pragma once
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "config/config_imp.h"
#include "model/downloader_model.h"
#include "model/event_sink.h"
#include "tests/sim_net/sim_client.h"
#include "tests/support/package_folders.h"
#include "tests/support/test_support.h"
#include "utility/ui_dispatcher.h"

// Events in the order they were raised: "addEvent <name> <field>=<value>..." or "track <name> <label>".
class RecordingEventSink : public EventSink {
 public:
  void addEvent(const std::wstring& name, const std::vector<EventField>& fields) override {
    std::wstring line = L"addEvent " + name;
    for (const auto& f : fields)
      line += L" " + std::wstring(f.name.begin(), f.name.end()) + L"=" +
              (f.isNumber ? std::to_wstring(f.number) : f.text);
    push(line);
  }
  void trackEvent(const std::wstring& name, const std::wstring& label) override {
    push(L"track " + name + L" " + label);
  }
  void trackEventNow(const std::wstring& name, const std::wstring& label) override {
    push(L"trackNow " + name + L" " + label);
  }
  void wake() override {}
  std::vector<std::wstring> events() {
    std::lock_guard<std::mutex> g(lock_);
    return events_;
  }
  // Events whose text starts with `prefix`.
  std::vector<std::wstring> matching(const std::wstring& prefix) {
    std::vector<std::wstring> out;
    for (const auto& e : events())
      if (e.compare(0, prefix.size(), prefix) == 0) out.push_back(e);
    return out;
  }

 private:
  void push(const std::wstring& line) {
    std::lock_guard<std::mutex> g(lock_);
    events_.push_back(line);
  }
  std::mutex lock_;
  std::vector<std::wstring> events_;
};

class ModelSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!simclient::available()) GTEST_SKIP() << "no simulator (VELTRO_SIM_PORT unset)";
    ASSERT_TRUE(simclient::reset());
    UiDispatcher::instance();
    DownloaderModel::destroyInstance();
    config = ConfigImp::instance();
    savedBase = config->getEndpointBase();
    config->setEndpointBase(simclient::url(""));
    config->setPlayer9();
    config->setLanguage(L"en");
    setEventSink(&events);
    model = DownloaderModel::instance();
    model->languageCode = L"en";
    model->openId = L"1234";
    model->installPath = dir.path() + L"Veltro9\\";
  }
  void TearDown() override {
    if (!model) return;
    DownloaderModel::destroyInstance();
    setEventSink(nullptr);
    config->setEndpointBase(savedBase);
  }

  // The packages' folders lie in a parent of this test's own.
  testing_support::PrivatePackageParent packages;
  testing_support::TempDir dir;
  RecordingEventSink events;
  ConfigImp* config = nullptr;
  DownloaderModel* model = nullptr;
  std::wstring savedBase;
};
