// Configuration the reporting code needs: the collection and GA4 endpoints, the signature prefix and
// whether edition 4 is selected. Set on the UI thread during start-up (or by tests); read by the
// reporter and GA4 workers afterwards.
#pragma once
#include <functional>
#include <string>

namespace report {

struct ReportSettings {
  // Full URL of the event collection service, path "/collection/biz/upload".
  std::string collectionUrl;
  // Full URL of the GA4 Measurement Protocol endpoint, path "/mp/collect".
  std::string ga4Url;
  // Nine characters shared with the collection service: eight lower-case letters and "*".
  std::string signaturePrefix;
  // True while edition 4 is selected (the reporter then drops every event).
  std::function<bool()> isEdition4;
};

// The current settings (defaults until setReportSettings is called).
ReportSettings reportSettings();
void setReportSettings(const ReportSettings& settings);
ReportSettings defaultReportSettings();

}  // namespace report
