// Configuration the reporting code needs: the collection and GA4 endpoints, the signature prefix and
// whether edition 4 is selected, read from ConfigImp unless a test fixed them. Any thread.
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

// The current settings: those set by setReportSettings, else read from ConfigImp at each call.
ReportSettings reportSettings();
// Fixed settings in place of ConfigImp (tests); resetReportSettings goes back to ConfigImp.
void setReportSettings(const ReportSettings& settings);
void resetReportSettings();
// The values of ConfigImp now.
ReportSettings defaultReportSettings();

}  // namespace report
