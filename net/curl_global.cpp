#include "net/curl_global.h"

#include <atomic>

#include "common/log.h"

namespace net {
namespace {
std::atomic<int> g_inside{0};
}  // namespace

void curlGlobalInit() { curl_global_init(CURL_GLOBAL_ALL); }

bool curlGlobalCleanupIfIdle() {
  const int inside = g_inside.load();
  if (inside > 0) {
    VLOG("net::curlGlobalCleanupIfIdle", L"%d transfer(s) still inside libcurl: no clean-up", inside);
    return false;
  }
  curl_global_cleanup();
  return true;
}

int curlTransfersInside() { return g_inside.load(); }

CurlTransferScope::CurlTransferScope() { ++g_inside; }
CurlTransferScope::~CurlTransferScope() { --g_inside; }

void makeStoppable(CURL* curl) {
  // With it, a transfer ended by its progress callback during the lookup does not join the lookup's
  // thread; that thread ends on its own once the system's lookup returns, and frees its own data.
  curl_easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
}

}  // namespace net
