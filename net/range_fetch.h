// One connection of a download in pieces: a GET from a byte offset to the end of the document, its
// answer's head and body handed to a receiver, over WinINet or libcurl. Blocking, on the calling
// worker thread; a stop request of that worker ends it (the transport's own stop rules apply).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/piece_rules.h"

namespace net {

class RateShare;

struct RangeRequest {
  std::wstring url;
  int64_t from = 0;
  // Sends "Range: bytes=FROM-" (a first request from 0 asks for no range: a plain GET), or
  // "bytes=FROM-TO" when `to` (the last byte, inclusive) is not -1.
  bool askRange = false;
  int64_t to = -1;
  std::string ifRange;  // sent as "If-Range" with a range; empty: none
};

class IRangeReceiver {
 public:
  // The answer's head; false: the body is not read.
  virtual bool onHead(const AnswerHead& head) = 0;
  // The next bytes of the body; false: the transfer ends here.
  virtual bool onBody(const char* data, size_t size) = 0;

 protected:
  ~IRangeReceiver() = default;
};

enum class FetchEnd {
  kComplete,   // the body was read to its end
  kRefused,    // the receiver ended it (onHead or onBody said false)
  kShort,      // the connection closed before the announced length
  kFailed,     // no answer, an error status, a read that failed or timed out (a stall)
  kStopped,    // the worker was asked to stop
};

struct FetchResult {
  FetchEnd end = FetchEnd::kFailed;
  // WinINet's classification of a failure (the file sink's stages; 9999/0: none).
  int stage = 9999;
  int code = 0;
};

FetchResult fetchRangeWinInet(const RangeRequest& request, IRangeReceiver& receiver);

// `proxy`: as VTCurlDownloader::proxyFor decided it for the URL (empty: none). `rate`: the cap shared
// by all connections of the download (null: none beyond libcurl's own per-transfer cap).
FetchResult fetchRangeCurl(const RangeRequest& request, IRangeReceiver& receiver, const std::string& proxy,
                           RateShare* rate);

}  // namespace net
