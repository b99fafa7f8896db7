// The libcurl progress decision: whole-file percentage, once a second, never 100.
#include <gtest/gtest.h>

#include "net/curl_progress.h"

namespace {

// One row for curlProgressToReport. now and last are 32-bit millisecond ticks. resumeBase is the
// bytes already in the file before this transfer. total and current are libcurl's figures for this
// transfer only. expected is a percentage or kNoProgressReport.
struct Case {
  const char* what;
  uint32_t now, last;
  int64_t resumeBase;
  double total, current;
  bool hasCallback;
  int expected;
};

TEST(CurlProgress, DecisionTable) {
  const int none = net::kNoProgressReport;
  // Worked rows: resuming at 500 with 300 of the remaining 500 received gives (500+300)/(500+500)
  // = 80. The wrapped ticks subtract modulo 2^32: 500 − 0xFFFFFF00 is 756 ms, too soon, while 1000
  // − 0xFFFFFC00 is 2024 ms, enough.
  const Case cases[] = {
      {"total unknown", 5000, 0, 0, 0.0, 10.0, true, none},
      {"total just below the unknown band", 5000, 0, 0, 0.09, 0.0, true, none},
      {"no callback", 5000, 0, 0, 100.0, 50.0, false, none},
      {"fresh file, first report", 5000, 0, 0, 200.0, 50.0, true, 25},
      {"truncated toward zero", 5000, 0, 0, 3.0, 2.0, true, 66},
      {"exactly 1000 ms after the last report", 6000, 5000, 0, 100.0, 60.0, true, none},
      {"1001 ms after the last report", 6001, 5000, 0, 100.0, 60.0, true, 60},
      {"100 is never reported", 9000, 0, 0, 100.0, 100.0, true, none},
      {"resumed half: whole-file percentage", 5000, 0, 500, 500.0, 0.0, true, 50},
      {"resumed half, 60 of the rest", 5000, 0, 500, 500.0, 300.0, true, 80},
      {"tick counter wrapped", 500, 0xFFFFFF00u, 0, 100.0, 10.0, true, none},
      {"tick counter wrapped, long enough", 1000, 0xFFFFFC00u, 0, 100.0, 10.0, true, 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, net::curlProgressToReport(c.now, c.last, c.resumeBase, c.total, c.current, c.hasCallback))
        << c.what;
  }
}

}  // namespace
