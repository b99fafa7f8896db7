// The HTTP POST used by the event reporter and the GA4 sender, as a replaceable function so tests can
// record requests instead of sending them. Called on the reporter's and the GA4 worker's threads.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace report {

// Posts `body` (JSON text) to `url` (ANSI code page) with extra header lines in order; fills `answer`.
// True when the transfer completed (the HTTP status is not judged).
using PostFunction = std::function<bool(const std::string& body, std::string& answer, const std::string& url,
                                        const std::vector<std::string>& headers)>;

// The libcurl transport (VTCurlDownloader::postRequest).
PostFunction defaultTransport();

}  // namespace report
