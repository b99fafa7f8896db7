/*
 * Decides, from plain numbers alone, whether a download's whole-file percentage is reported now.
 */
#include "net/curl_progress.h"

namespace net {

int curlProgressToReport(uint32_t now, uint32_t lastReportTick, int64_t resumeBase, double total,
                         double current, bool hasCallback) {
  if ((total > -0.1 && total < 0.1) || !hasCallback) return kNoProgressReport;
  const double base = static_cast<double>(resumeBase);
  const double ratio = (base + current) / (base + total) * 100.0;
  if (!(ratio >= 0.0) || ratio > 2147483647.0) return kNoProgressReport;  // NaN or absurd figures
  const int percent = static_cast<int>(ratio);
  // Unsigned subtraction keeps the throttle right across a tick wrap: now 5, last 4294967000 gives
  // 301 ms.
  if (static_cast<uint32_t>(now - lastReportTick) <= 1000u) return kNoProgressReport;
  if (percent == 100) return kNoProgressReport;
  return percent;
}

}  // namespace net
