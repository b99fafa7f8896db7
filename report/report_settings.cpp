#include "report/report_settings.h"

#include <mutex>

namespace report {
namespace {
std::mutex& settingsMutex() {
  static std::mutex* m = new std::mutex();
  return *m;
}
ReportSettings*& current() {
  static ReportSettings* settings = nullptr;
  return settings;
}
}  // namespace

ReportSettings defaultReportSettings() {
  ReportSettings settings;
  settings.collectionUrl = "https://collect.veltro.com/collection/biz/upload";
  settings.ga4Url = "https://www.google-analytics.com/mp/collect";
  settings.signaturePrefix = "vtdazrpt*";
  settings.isEdition4 = [] { return false; };
  return settings;
}

ReportSettings reportSettings() {
  std::lock_guard<std::mutex> guard(settingsMutex());
  if (!current()) current() = new ReportSettings(defaultReportSettings());
  return *current();
}

void setReportSettings(const ReportSettings& settings) {
  std::lock_guard<std::mutex> guard(settingsMutex());
  if (!current()) current() = new ReportSettings(settings);
  else *current() = settings;
}

}  // namespace report
