// The libcurl options of every package transfer (one file download, or one connection of a download
// in pieces): address, redirects, the verified peer (`peer` must live as long as the transfer), no
// reuse, no error page, the receive cap per transfer, time-outs and the stall rule, the proxy, and a
// progress callback that ends the transfer when its worker is asked to stop. Worker threads.
#pragma once
#include <curl/curl.h>

#include <string>

#include "net/curl_peer_check.h"

namespace net {

// The per-transfer receive cap: 20 MiB per second.
constexpr curl_off_t kCurlMaxRecvBytesPerS = 20971520;

void setFileTransferOptions(CURL* curl, const std::string& url, const std::string& proxy, CurlPeerCheck& peer);

}  // namespace net
