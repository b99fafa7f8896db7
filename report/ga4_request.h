// Building one GA4 Measurement Protocol request: the compact JSON body and the collection URL.
// Pure; any thread.
#pragma once
#include <string>

namespace report {

// The event category of every GA4 event, the same constant as the reporter's "daz_version".
extern const char kEventCategory[];

// {"client_id":pcid,"events":[{"name":name,"params":{"event_category":"8.28","event_label":label}}]}
// with name and label in the ANSI code page.
std::string buildGa4Body(const std::string& pcid, const std::wstring& name, const std::wstring& label);

// endpoint + "?measurement_id=" + id + "&api_secret=" + secret, in the ANSI code page.
std::string buildGa4Url(const std::string& endpoint, const std::wstring& measurementId, const std::wstring& apiSecret);

}  // namespace report
