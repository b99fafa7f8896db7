#include "report/report_settings.h"

#include <memory>
#include <mutex>

#include "common/text.h"
#include "config/config_imp.h"

namespace report {
namespace {
std::mutex& settingsMutex() {
  static std::mutex* m = new std::mutex();
  return *m;
}
// Set only by tests; while empty the values are read from ConfigImp at each use, so that the edition
// switch of a 32-bit system is seen by the next event.
std::unique_ptr<ReportSettings>& overrideSettings() {
  static std::unique_ptr<ReportSettings>* settings = new std::unique_ptr<ReportSettings>();
  return *settings;
}
}  // namespace

ReportSettings defaultReportSettings() {
  ConfigImp* config = ConfigImp::instance();
  ReportSettings settings;
  settings.collectionUrl = common::toAnsi(config->getCollectionUrl());
  settings.ga4Url = common::toAnsi(config->getGa4CollectUrl());
  settings.signaturePrefix = common::toAnsi(config->getUploadSignPrefix());
  settings.isEdition4 = [] { return ConfigImp::instance()->isPlayer4; };
  return settings;
}

ReportSettings reportSettings() {
  {
    std::lock_guard<std::mutex> guard(settingsMutex());
    if (overrideSettings()) return *overrideSettings();
  }
  return defaultReportSettings();
}

void setReportSettings(const ReportSettings& settings) {
  std::lock_guard<std::mutex> guard(settingsMutex());
  overrideSettings().reset(new ReportSettings(settings));
}

void resetReportSettings() {
  std::lock_guard<std::mutex> guard(settingsMutex());
  overrideSettings().reset();
}

}  // namespace report
