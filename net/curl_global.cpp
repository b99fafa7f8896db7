#include "net/curl_global.h"

#include <atomic>

#include "common/log.h"
#include "utility/stop_token.h"

namespace net {
namespace {
std::atomic<int> g_inside{0};
// Transfers that ended (stopped, or out of time) before their host name was known: each left
// libcurl's lookup thread behind.
std::atomic<int> g_lookupsLeft{0};
// How long a transfer waits for its connection before it looks at its worker's stop flag again.
constexpr long kStopPollMs = 50;

// Tells whether a transfer that has ended left its latest host lookup running. libcurl adds each
// hop's lookup to one total (CURLINFO_NAMELOOKUP_TIME_T, at least 1 us for a lookup that ended): a
// total that has not grown since the latest lookup began means that lookup had not ended, after a
// redirect too. A hop whose host name libcurl already knows starts no lookup.
struct LookupWatch {
  CURL* curl = nullptr;
  bool began = false;
  curl_off_t totalAtBegin = 0;

  bool leftRunning(CURLcode result) const {
    // A lookup that failed has ended, and its thread with it.
    if (!began || result == CURLE_COULDNT_RESOLVE_HOST || result == CURLE_COULDNT_RESOLVE_PROXY) return false;
    curl_off_t total = 0;
    return curl_easy_getinfo(curl, CURLINFO_NAMELOOKUP_TIME_T, &total) == CURLE_OK && total == totalAtBegin;
  }
};

int onLookupBegins(void*, void*, void* data) {
  LookupWatch* watch = static_cast<LookupWatch*>(data);
  watch->began = true;
  watch->totalAtBegin = 0;
  curl_easy_getinfo(watch->curl, CURLINFO_NAMELOOKUP_TIME_T, &watch->totalAtBegin);
  return 0;
}

// The transfer on a multi handle of its own, ended within moments of a stop request of `source`.
CURLcode performWatchingStop(CURL* curl, utility::StopSource& source) {
  CURLM* multi = curl_multi_init();
  if (!multi) return curl_easy_perform(curl);
  if (curl_multi_add_handle(multi, curl) != CURLM_OK) {
    curl_multi_cleanup(multi);
    return curl_easy_perform(curl);
  }
  CURLcode result = CURLE_ABORTED_BY_CALLBACK;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    bool done = false;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == curl) {
        result = message->data.result;
        done = true;
      }
    }
    if (done) break;
    if (source.stopRequested()) break;  // ends as its progress callback would have ended it
    if (running == 0) {  // not done, yet nothing runs: never wait for nothing
      result = CURLE_FAILED_INIT;
      break;
    }
    // Returns as soon as the connection has news; otherwise the stop flag is looked at again.
    if (curl_multi_poll(multi, nullptr, 0, kStopPollMs, nullptr) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
  }
  curl_multi_remove_handle(multi, curl);
  curl_multi_cleanup(multi);
  return result;
}
}  // namespace

void curlGlobalInit() { curl_global_init(CURL_GLOBAL_ALL); }

bool curlGlobalCleanupIfIdle() {
  const int inside = g_inside.load();
  if (inside > 0) {
    VLOG("net::curlGlobalCleanupIfIdle", L"%d transfer(s) still inside libcurl: no clean-up", inside);
    return false;
  }
  // Such a thread may still sit in the system's lookup, which the clean-up's WSACleanup pulls Winsock
  // from under; nothing tells when it has ended.
  const int lookups = g_lookupsLeft.load();
  if (lookups > 0) {
    VLOG("net::curlGlobalCleanupIfIdle", L"%d host lookup(s) may still run: no clean-up", lookups);
    return false;
  }
  curl_global_cleanup();
  return true;
}

int curlTransfersInside() { return g_inside.load(); }

int curlLookupsLeftRunning() { return g_lookupsLeft.load(); }

CurlTransferScope::CurlTransferScope() { ++g_inside; }
CurlTransferScope::~CurlTransferScope() { --g_inside; }

CURLcode performStoppable(CURL* curl) {
  LookupWatch lookups;
  lookups.curl = curl;
  curl_easy_setopt(curl, CURLOPT_RESOLVER_START_FUNCTION, onLookupBegins);
  curl_easy_setopt(curl, CURLOPT_RESOLVER_START_DATA, &lookups);
  utility::StopSource* source = utility::currentStopSource();
  const CURLcode result = source ? performWatchingStop(curl, *source) : curl_easy_perform(curl);
  // Ended (stopped, timed out, failed) before its host name was known: libcurl lets the lookup's
  // thread run on.
  if (lookups.leftRunning(result)) ++g_lookupsLeft;
  curl_easy_setopt(curl, CURLOPT_RESOLVER_START_FUNCTION, static_cast<curl_resolver_start_callback>(nullptr));
  curl_easy_setopt(curl, CURLOPT_RESOLVER_START_DATA, static_cast<void*>(nullptr));
  return result;
}

void makeStoppable(CURL* curl) {
  // With it, a transfer ended by its progress callback during the lookup does not join the lookup's
  // thread; that thread ends on its own once the system's lookup returns, and frees its own data.
  curl_easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
}

}  // namespace net
