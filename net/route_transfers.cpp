/*
 * Builds the per-route transfer functions that runTransferChain calls: one fills a string and one
 * fills a file. Each uses WinINet through the caller's downloader, or a new VTCurlDownloader for
 * each route with the URL converted to ANSI. The lambdas capture their arguments by reference, so
 * those arguments must outlive the chain.
 */
#include "net/route_transfers.h"

#include "common/text.h"

namespace net {

RouteTransfer memoryTransfer(utility::CHttpDownloader& winInet, std::string& body) {
  return [&winInet, &body](size_t, const TransferRoute& route) {
    RouteResult result;
    // Cleared before each route so that a failed route's partial answer is never mixed into the
    // next one.
    body.clear();
    if (route.transport == Transport::kWinInet) {
      result.transferred = winInet.download2memory(body, route.url);
    } else {
      VTCurlDownloader curl;
      result.transferred = curl.downloadMemory(common::toAnsi(route.url), body);
    }
    return result;
  };
}

RouteTransfer fileTransfer(utility::CHttpDownloader& winInet, const FileTarget& target) {
  return [&winInet, &target](size_t, const TransferRoute& route) {
    RouteResult result;
    if (route.transport == Transport::kWinInet) {
      // Only WinINet fills stage and code, so libcurl routes leave the outcome's last WinINet
      // classification in place.
      result.classified = true;
      result.transferred =
          target.file ? winInet.download2file(route.url, *target.file, target.winInetPath, target.winInetProgress,
                                              target.resume, result.stage, result.code)
                      : winInet.download2file(route.url, target.winInetPath, target.winInetProgress, target.resume,
                                              result.stage, result.code);
    } else {
      VTCurlDownloader curl;
      if (target.prepareCurl) target.prepareCurl(curl, route);
      result.transferred =
          target.file ? curl.downloadFile(*target.file, common::toAnsi(route.url), target.curlProgress)
                      : curl.downloadFile(common::toAnsi(target.curlPath), common::toAnsi(route.url),
                                          target.curlProgress);
    }
    return result;
  };
}

}  // namespace net
