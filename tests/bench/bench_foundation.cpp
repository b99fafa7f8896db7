// Prints the cost of one common::log call on the calling thread and the dispatcher's
// post-to-run latency. Figures only; nothing is asserted.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include "common/log.h"
#include "common/log_sink.h"
#include "tests/support/test_support.h"
#include "utility/ui_dispatcher.h"

namespace {
double nowUs() { return testing_support::nowMs() * 1000.0; }

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}
}  // namespace

int main() {
  testing_support::TempDir dir;
  common::installLogCallback();
  common::resetLogSinkForTest(dir.file(L"downloader.log"));

  // Batches of 50 lines stay under the pending limit, so every call does the full work.
  const int batches = 200, perBatch = 50;
  double total = 0;
  for (int b = 0; b < batches; ++b) {
    double t0 = nowUs();
    for (int i = 0; i < perBatch; ++i)
      common::log("Bench::log", __LINE__, L"download progress %d%% of %s", i, L"package.exe");
    total += nowUs() - t0;
    Sleep(b % 20 == 0 ? 600 : 0);  // let the writer drain now and then
  }
  std::printf("common::log: %.2f us per call on the calling thread (%d calls)\n", total / (batches * perBatch),
              batches * perBatch);

  UiDispatcher::instance();  // created on this (the UI) thread
  std::vector<double> latencies;
  const int posts = 2000;
  latencies.reserve(posts);
  std::thread worker([&] {
    for (int i = 0; i < posts; ++i) {
      double posted = nowUs();
      postFunctionToUi([posted, &latencies] { latencies.push_back(nowUs() - posted); });
      if (i % 100 == 0) Sleep(1);
    }
  });
  testing_support::pumpUntil([&] { return latencies.size() == static_cast<size_t>(posts); }, 20000);
  worker.join();
  if (!latencies.empty())
    std::printf("dispatcher post-to-run latency: median %.1f us, p95 %.1f us (%zu posts)\n",
                percentile(latencies, 0.5), percentile(latencies, 0.95), latencies.size());
  common::resetLogSinkForTest(L"");
  return 0;
}
