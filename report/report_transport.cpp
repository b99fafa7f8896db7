/*
 * Each call builds its own libcurl downloader, so concurrent posts share no downloader.
 */
#include "report/report_transport.h"

#include "net/curl_downloader.h"

namespace report {

PostFunction defaultTransport() {
  return [](const std::string& body, std::string& answer, const std::string& url,
            const std::vector<std::string>& headers) {
    VTCurlDownloader downloader;
    return downloader.postRequest(body, answer, url, headers);
  };
}

}  // namespace report
