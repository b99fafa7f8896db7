// libcurl's process-wide set-up and clean-up, and the rule between them and the transfers: the
// clean-up runs only while no transfer is inside libcurl (a worker left running at the end of the run
// may still be in one). Every easy handle is made stoppable in every phase, name resolution included.
// Any thread.
#pragma once
#include <curl/curl.h>

namespace net {

// curl_global_init(CURL_GLOBAL_ALL), before any worker starts.
void curlGlobalInit();
// curl_global_cleanup(), unless a transfer is still inside libcurl: then libcurl is left as it is for
// the process's end. True when cleaned up.
bool curlGlobalCleanupIfIdle();
// Transfers inside libcurl now, in the whole process.
int curlTransfersInside();

// Held for the life of one transfer's easy handle.
class CurlTransferScope {
 public:
  CurlTransferScope();
  ~CurlTransferScope();
  CurlTransferScope(const CurlTransferScope&) = delete;
  CurlTransferScope& operator=(const CurlTransferScope&) = delete;
};

// Options every easy handle gets: a transfer stopped while its host name is being looked up returns at
// once, leaving the lookup's thread to end by itself (libcurl would otherwise wait for the lookup,
// which has no bound of its own), and no signals.
void makeStoppable(CURL* curl);

}  // namespace net
