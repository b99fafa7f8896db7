// Shared set-up for model tests: a fresh model and default configuration per test, log capture.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/log.h"
#include "config/config_imp.h"
#include "model/downloader_model.h"
#include "utility/ui_dispatcher.h"

namespace model_test {

// One captured log call: the function name passed to the callback, and the text.
struct LogLine {
  std::string function;
  std::wstring text;
};

// A function-local static shared by every test in the process. SetUp clears it, and tests clear it
// again before the step whose lines they check.
inline std::vector<LogLine>& capturedLines() {
  static std::vector<LogLine> lines;
  return lines;
}

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UiDispatcher::instance();  // the test thread is the UI thread
    resetConfig();
    capturedLines().clear();
    // The callback's int argument is ignored; only the function name and the text are kept.
    common::setLogCallback([](const char* fn, int, const wchar_t* text) {
      capturedLines().push_back({fn, text});
    });
  }
  // The callback is removed before the model is destroyed, so lines written while it is torn down
  // are not captured.
  void TearDown() override {
    common::setLogCallback(nullptr);
    DownloaderModel::destroyInstance();
    resetConfig();
  }
  // The configuration is a process-wide singleton that initIdentity changes. Table tests call this
  // between rows to restore edition 9, language en, ad id "Downloader" and jumpUrl "00".
  static void resetConfig() {
    ConfigImp* c = ConfigImp::instance();
    c->setPlayer9();
    c->setLanguage(L"en");
    c->adId = L"Downloader";
    c->jumpUrl = L"00";
  }
  // Needs an exact match on both the function and the whole text. loggedContaining below matches
  // any part of the text from any function.
  static bool logged(const char* function, const std::wstring& text) {
    for (const LogLine& l : capturedLines())
      if (l.function == function && l.text == text) return true;
    return false;
  }
  static bool loggedContaining(const std::wstring& part) {
    for (const LogLine& l : capturedLines())
      if (l.text.find(part) != std::wstring::npos) return true;
    return false;
  }
};

}  // namespace model_test
