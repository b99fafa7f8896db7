// Throughput of the two HTTP paths over loopback against the vendor simulator; prints figures and
// asserts nothing. Run (one line):
//   scripts/isolated.sh $PWD/build python3 tests/sim/run_with_sim.py --package-size 67108864
//       -- tests/wine/run.sh build/tests/bench_net.exe
// With `--once URL [wininet|libcurl|wininet-pieces|libcurl-pieces]` it downloads URL once through each
// path (or through the one named) and prints "name value" lines for scripts/bench.sh (MiB/s of WinINet
// and of the capped libcurl route; the "-pieces" forms as the package download runs them, up to four
// connections in pieces, with their time, connection count and the process's peak private memory).
#include <curl/curl.h>
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/log.h"
#include "common/text.h"
#include "net/curl_downloader.h"
#include "net/http_downloader.h"
#include "net/piece_download.h"
#include "tests/sim_net/sim_client.h"
#include "tests/support/test_support.h"
#include "utility/ufile.h"

namespace {

int64_t sizeOf(const std::wstring& path) {
  int64_t size = 0;
  return utility::ufile::getFileSize(path, size) ? size : 0;
}

void report(const char* what, int64_t bytes, DWORD ms) {
  double mb = static_cast<double>(bytes) / (1024.0 * 1024.0);
  printf("%-40s %8.1f MiB in %6lu ms = %7.1f MiB/s\n", what, mb, static_cast<unsigned long>(ms),
         ms ? mb * 1000.0 / ms : 0.0);
}

// Notes when the first block of the answer reached the sink, to tell set-up time from transfer time.
struct FirstBlock : utility::CHttpDownloader::IHttpDownloadSink {
  LARGE_INTEGER at = {};
  bool onHttpDownloadProgress(const char*, unsigned, int64_t, int64_t) override {
    if (at.QuadPart == 0) QueryPerformanceCounter(&at);
    return true;
  }
};

double secondsSince(const LARGE_INTEGER& t0) {
  LARGE_INTEGER freq, t1;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&t1);
  return static_cast<double>(t1.QuadPart - t0.QuadPart) / freq.QuadPart;
}

void printRoute(const char* name, bool ok, int64_t bytes, double s) {
  printf("%s_ok %d\n%s_bytes %lld\n%s_mibs %.1f\n", name, ok ? 1 : 0, name, static_cast<long long>(bytes), name,
         s > 0 ? bytes / 1048576.0 / s : 0.0);
}

void onceWinInet(const std::string& url, const testing_support::TempDir& dir) {
  utility::CHttpDownloader http;
  FirstBlock first;
  LARGE_INTEGER t0;
  QueryPerformanceCounter(&t0);
  bool ok = http.download2file(common::fromAnsi(url), dir.file(L"wininet.bin"), &first, false);
  double s = secondsSince(t0);
  printRoute("wininet", ok, sizeOf(dir.file(L"wininet.bin")), s);
  LARGE_INTEGER freq;
  QueryPerformanceFrequency(&freq);
  printf("wininet_first_block_ms %.1f\n",
         first.at.QuadPart ? (first.at.QuadPart - t0.QuadPart) * 1000.0 / freq.QuadPart : -1.0);
  DeleteFileW(dir.file(L"wininet.bin").c_str());
}

void onceLibcurl(const std::string& url, const testing_support::TempDir& dir) {
  VTCurlDownloader curl;
  LARGE_INTEGER t0;
  QueryPerformanceCounter(&t0);
  bool ok = curl.downloadFile(common::toAnsi(dir.file(L"curl.bin")), url, nullptr);
  double s = secondsSince(t0);
  printRoute("libcurl", ok, sizeOf(dir.file(L"curl.bin")), s);
  DeleteFileW(dir.file(L"curl.bin").c_str());
}

// The package download's way: in pieces over up to four connections (libcurl under its 20 MiB/s cap
// for the whole download), into a file written at offsets.
void oncePieces(const std::string& url, bool wininet, const testing_support::TempDir& dir) {
  const char* name = wininet ? "wininet_pieces" : "libcurl_pieces";
  const std::wstring path = dir.file(L"pieces.bin");
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  net::HandlePieceFile sink(file);
  net::PieceDownloadRequest request;
  request.transport = wininet ? net::Transport::kWinInet : net::Transport::kLibcurl;
  request.url = common::fromAnsi(url);
  if (!wininet) request.rateCap = 20971520;
  LARGE_INTEGER t0;
  QueryPerformanceCounter(&t0);
  const net::PieceDownloadResult result = net::downloadInPieces(request, sink, nullptr);
  const double s = secondsSince(t0);
  CloseHandle(file);
  printRoute(name, result.ok, sizeOf(path), s);
  PROCESS_MEMORY_COUNTERS_EX memory = {};
  memory.cb = sizeof(memory);
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof(memory));
  printf("%s_seconds %.2f\n%s_connections %d\n%s_peak_private_mb %.1f\n", name, s, name, result.mostConnections, name,
         memory.PeakPagefileUsage / 1e6);
  DeleteFileW(path.c_str());
}

// One download of `url` through the route `only` names, or through each when it is empty; figures
// as "name value" lines.
int once(const std::string& url, const std::string& only) {
  curl_global_init(CURL_GLOBAL_ALL);
  {
    testing_support::TempDir dir;
    if (only == "wininet-pieces" || only == "libcurl-pieces") {
      oncePieces(url, only == "wininet-pieces", dir);
    } else {
      if (only != "libcurl") onceWinInet(url, dir);
      if (only != "wininet") onceLibcurl(url, dir);
    }
  }
  curl_global_cleanup();
  return 0;
}

}  // namespace

// With VELTRO_PIECE_TRACE set, log lines go to the standard error with their tick (the ramp's steps).
void traceLine(const char* function, int, const wchar_t* text) {
  fprintf(stderr, "%lu %s %ls\n", GetTickCount(), function, text);
}

int main(int argc, char** argv) {
  if (getenv("VELTRO_PIECE_TRACE")) common::setLogCallback(traceLine);
  if ((argc == 3 || argc == 4) && std::string(argv[1]) == "--once")
    return once(argv[2], argc == 4 ? argv[3] : "");
  if (!simclient::available()) {
    printf("VELTRO_SIM_PORT is not set; run through tests/sim/run_with_sim.py\n");
    return 0;
  }
  curl_global_init(CURL_GLOBAL_ALL);
  testing_support::TempDir dir;
  const std::wstring url = simclient::url("/pkg/Veltro9.0.exe");

  for (int round = 0; round < 2; ++round) {
    utility::CHttpDownloader http;
    DWORD t0 = GetTickCount();
    bool ok = http.download2file(url, dir.file(L"wininet.bin"), nullptr, false);
    report(ok ? "WinINet download2file" : "WinINet download2file (FAILED)", sizeOf(dir.file(L"wininet.bin")),
           GetTickCount() - t0);

    VTCurlDownloader curl;
    DeleteFileW(dir.file(L"curl.bin").c_str());
    t0 = GetTickCount();
    ok = curl.downloadFile(common::toAnsi(dir.file(L"curl.bin")), simclient::urlA("/pkg/Veltro9.0.exe"), nullptr);
    report(ok ? "libcurl downloadFile (20 MiB/s cap)" : "libcurl downloadFile (FAILED)",
           sizeOf(dir.file(L"curl.bin")), GetTickCount() - t0);
  }

  const int kFetches = 20;
  DWORD t0 = GetTickCount();
  int good = 0;
  for (int i = 0; i < kFetches; ++i) {
    utility::CHttpDownloader http;
    std::string out;
    good += http.download2memory(out, simclient::url("/player_files/en/corvane")) ? 1 : 0;
  }
  printf("%-40s %d/%d, %.1f ms each\n", "WinINet player-files fetch", good, kFetches,
         static_cast<double>(GetTickCount() - t0) / kFetches);
  t0 = GetTickCount();
  good = 0;
  for (int i = 0; i < kFetches; ++i) {
    VTCurlDownloader curl;
    std::string out;
    good += curl.downloadMemory(simclient::urlA("/player_files/en/corvane"), out) ? 1 : 0;
  }
  printf("%-40s %d/%d, %.1f ms each\n", "libcurl player-files fetch", good, kFetches,
         static_cast<double>(GetTickCount() - t0) / kFetches);
  const char* https = getenv("VELTRO_SIM_HTTPS_PORT");
  if (https && atoi(https) > 0) {
    std::string base = std::string("https://127.0.0.1:") + https;
    utility::CHttpDownloader http;
    std::string out;
    bool viaWinInet = http.download2memory(out, common::fromAnsi(base + "/player_files/en/corvane"));
    VTCurlDownloader curl;
    std::string out2;
    bool viaCurl = curl.downloadMemory(base + "/player_files/en/corvane", out2);
    printf("%-40s WinINet %s, libcurl %s\n", "HTTPS, the test authority's certificate", viaWinInet ? "ok" : "refused",
           viaCurl ? "ok" : "refused");
  }
  curl_global_cleanup();
  return 0;
}
