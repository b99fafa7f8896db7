// Cost of the installer package check (lock, WinVerifyTrust, signer thumbprint): prints milliseconds
// and MB/s per check. Asserts nothing. Default subject: the build's signed stand-in program; a large
// package can be given instead, e.g. one made with tools/sign_fixture.sh from a program padded to
// package size:
//   bench_authenticode.exe [<signed.exe> <SHA-256 thumbprint of its signer> [RUNS]]
// The last line, "check_ms_median <ms>", is the figure scripts/bench.sh reads.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/text.h"
#include "tests/support/test_support.h"
#include "utility/authenticode.h"
#include "utility/ufile.h"

int main(int argc, char** argv) {
  using namespace utility::authenticode;
  const std::wstring fixtures = utility::ufile::moduleDir() + L"fixtures\\";
  std::wstring path = fixtures + L"signed_tool.exe";
  std::string thumbprint = testing_support::readFileBytes(fixtures + L"signer.sha256");
  if (argc >= 3) {
    path = common::fromAnsi(argv[1]);
    thumbprint = argv[2];
  }
  int64_t size = 0;
  if (!utility::ufile::getFileSize(path, size) || size <= 0) {
    std::printf("no signed file to check (build the fixtures or pass a path)\n");
    return 1;
  }
  const SignerPolicy policy = parseSignerPolicy(thumbprint);
  int runs = size > 50 * 1024 * 1024 ? 3 : 20;
  if (argc >= 4) runs = std::max(1, std::atoi(argv[3]));
  std::vector<double> times;
  LARGE_INTEGER freq, t0, t1;
  QueryPerformanceFrequency(&freq);
  for (int i = 0; i < runs; ++i) {
    PackageLock lock;
    QueryPerformanceCounter(&t0);
    CheckResult r = lockVerifiedPackage(path, policy, lock);
    QueryPerformanceCounter(&t1);
    const double ms = (t1.QuadPart - t0.QuadPart) * 1000.0 / freq.QuadPart;
    times.push_back(ms);
    std::printf("check %2d: %-22ls %10lld bytes %9.1f ms %8.1f MB/s\n", i, r.ok ? L"ok" : r.reason.c_str(),
                static_cast<long long>(size), ms, ms > 0 ? size / 1048576.0 / (ms / 1000.0) : 0.0);
  }
  std::sort(times.begin(), times.end());
  std::printf("check_ms_median %.1f\n", times[times.size() / 2]);
  return 0;
}
