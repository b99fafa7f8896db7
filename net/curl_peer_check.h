// libcurl's TLS with the installer's own certificate check: libcurl verifies the peer and the host
// name through Schannel, and before a request goes out on a connection the server's certificate is
// checked once more through the system's chain engine (net/peer_certificate.h). Schannel under Wine
// checks nothing at all (measured: libcurl with full verification took a self-signed certificate
// there), and on Windows it trusts the current user's roots too; the second check is the one that
// decides. A connection whose certificate cannot be checked is refused. Worker threads; one check per
// transfer, alive for the whole transfer.
#pragma once
#include <curl/curl.h>

#include <string>

#include "net/peer_certificate.h"

namespace net {

struct CurlPeerCheck {
  CurlPeerCheck(CURL* curl, const char* function) : curl(curl), function(function) {}
  CURL* curl;
  const char* function;  // the transfer's log name
  std::string proxy;     // the proxy the transfer goes through (empty: none), for the log
  bool refused = false;  // a connection's certificate was refused: the transfer failed for it
  PeerVerdict verdict;   // why, when refused
};

// Sets the verification options on `curl` for a transfer of `url` and installs `check` to run on every
// connection it makes (redirects included; from an https URL only to https ones).
void requireVerifiedPeer(CURL* curl, CurlPeerCheck& check, const std::string& url);

}  // namespace net
