// The progress decision of the libcurl file download, as a pure function over plain numbers.
// Any thread (called on the transfer thread).
#pragma once
#include <cstdint>

namespace net {

// Returned by curlProgressToReport when nothing is reported for this call.
constexpr int kNoProgressReport = -1;

// Percentage to report now, or kNoProgressReport. The percentage covers the whole file:
// (resumeBase + current) / (resumeBase + total). Nothing is reported while the total is unknown,
// within 1000 ms of the last report (unsigned tick difference), or for 100 (completion is the
// caller's own news). When a value is returned the caller stores `now` as its last report tick.
int curlProgressToReport(uint32_t now, uint32_t lastReportTick, int64_t resumeBase, double total,
                         double current, bool hasCallback);

}  // namespace net
