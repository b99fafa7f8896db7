// libcurl's process-wide set-up and clean-up, and the rule between them and the transfers: the
// clean-up runs only while no transfer is inside libcurl (a worker left running at the end of the run
// may still be in one). Every easy handle is made stoppable in every phase, name resolution included.
// Any thread.
#pragma once
#include <curl/curl.h>

namespace net {

// curl_global_init(CURL_GLOBAL_ALL), before any worker starts.
void curlGlobalInit();
// curl_global_cleanup(), unless a transfer is still inside libcurl or a lookup thread was left behind
// (curlLookupsLeftRunning): then libcurl is left as it is for the process's end. True when cleaned up.
bool curlGlobalCleanupIfIdle();
// Transfers inside libcurl now, in the whole process.
int curlTransfersInside();
// Transfers that ended (stopped, or out of time) while their host name was still being looked up.
// Each left a thread of libcurl's in the system's lookup, which ends on its own some time later: the
// process that has one ends as with a worker left running.
int curlLookupsLeftRunning();

// Held for the life of one transfer's easy handle.
class CurlTransferScope {
 public:
  CurlTransferScope();
  ~CurlTransferScope();
  CurlTransferScope(const CurlTransferScope&) = delete;
  CurlTransferScope& operator=(const CurlTransferScope&) = delete;
};

// curl_easy_perform that a stop request of the calling thread's worker ends within moments. libcurl
// sees a stop only in its progress callback, which it calls about once a second while nothing arrives
// (no answer yet, a stalled connection): longer than the grace a piece connection gets (200 ms) and
// about the whole join of a worker at the end of the run (1000 ms). Here the transfer runs on a multi
// handle of its own, waiting for its connection at most 50 ms at a time before it looks at the stop
// flag (this libcurl is built without the socket pair that curl_multi_wakeup needs); a stop ends it as
// its progress callback would have (CURLE_ABORTED_BY_CALLBACK). On a thread without a worker:
// curl_easy_perform.
CURLcode performStoppable(CURL* curl);

// Options every easy handle gets: a transfer stopped while its host name is being looked up returns at
// once, leaving the lookup's thread to end by itself (libcurl would otherwise wait for the lookup,
// which has no bound of its own), and no signals.
void makeStoppable(CURL* curl);

}  // namespace net
