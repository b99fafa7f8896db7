/*
 * Implements the header's download decisions as stateless arithmetic and string building over the
 * arguments alone.
 */
#include "model/download_player_rules.h"

#include "common/text.h"

namespace downloadrules {

// A file of exactly kMinPackageSize bytes is kept here (>=), yet isUsablePackage below would not
// accept one that size (>).
bool keepExistingPackage(bool resume, int64_t existingSize) { return resume && existingSize >= kMinPackageSize; }

bool isUsablePackage(int64_t size) { return size > kMinPackageSize; }

int64_t bytesWorthResuming(int64_t partialSize) { return partialSize < kMinPackageSize ? 0 : partialSize; }

int64_t progressTotal(int64_t received, int64_t total) {
  const int64_t kAssumed = 300000000;
  if (total != -1) return total;
  // With total -1 and 100 bytes received this gives 300000000; with 300000000 received it gives
  // 300001024, so the percentage stays at 99.
  return received >= kAssumed ? received + 1024 : kAssumed;
}

int progressPercent(int64_t received, int64_t total) {
  if (total <= 0) return 0;
  return static_cast<int>(static_cast<double>(received) / static_cast<double>(total) * 100.0);
}

std::wstring routeName(bool usingSpareUrl) { return usingSpareUrl ? L"res" : L"aws"; }

std::wstring routeDetail(bool usingSpareUrl, bool usingWinInet) {
  return routeName(usingSpareUrl) + (usingWinInet ? L"_ie" : L"_curl");
}

std::wstring failureReason(int stage, int code) { return common::decimal(stage) + L"_" + common::decimal(code); }

}  // namespace downloadrules
