// The user's proxy script is the user's code: the elevated installer never runs it itself. Under Wine
// there is no auto-proxy service to run it, so libcurl goes direct, and a script that would never
// return (run in this process, it held the transfer for good) costs nothing. Wine's WinINet runs no
// script either.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "net/curl_downloader.h"
#include "net/http_downloader.h"
#include "tests/sim_net/sim_client.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"

namespace {

const wchar_t kSettings[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
const wchar_t kConnections[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";

void putText(std::string& blob, const std::string& text) {
  const uint32_t n = static_cast<uint32_t>(text.size());
  blob.append(reinterpret_cast<const char*>(&n), 4);
  blob += text;
}

// The user's Internet settings name a proxy script at `scriptUrl`, for loopback addresses too
// ("<-loopback>"), in the binary form WinHTTP reads and the value WinINet reads. Removed again when the
// object goes.
class UserProxyScript {
 public:
  explicit UserProxyScript(const std::string& scriptUrl) {
    std::string blob;
    // Version, counter, direct | fixed proxy | script: Wine reads the bypass list only with the fixed
    // proxy flag (an empty proxy here).
    const uint32_t head[3] = {0x46, 0, 1 | 2 | 4};
    blob.append(reinterpret_cast<const char*>(head), sizeof(head));
    putText(blob, "");
    putText(blob, "<-loopback>");
    putText(blob, scriptUrl);
    blob.append(32, '\0');
    RegSetKeyValueW(HKEY_CURRENT_USER, kConnections, L"DefaultConnectionSettings", REG_BINARY, blob.data(),
                    static_cast<DWORD>(blob.size()));
    const std::wstring wide(scriptUrl.begin(), scriptUrl.end());
    RegSetKeyValueW(HKEY_CURRENT_USER, kSettings, L"AutoConfigURL", REG_SZ, wide.c_str(),
                    static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
  }
  ~UserProxyScript() {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kConnections, L"DefaultConnectionSettings");
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kSettings, L"AutoConfigURL");
  }
};

TEST(ProxyScript, AScriptIsNeverRunInTheInstallerAndTheTransferGoesDirect) {
  if (!simclient::available()) GTEST_SKIP() << "no simulator (VELTRO_SIM_PORT unset)";
  ASSERT_TRUE(simclient::reset());
  ASSERT_TRUE(simclient::configure(
      R"({"paths":{"/proxy.pac":{"body":"function FindProxyForURL(url, host) { while (true) {} }",)"
      R"("content_type":"application/x-ns-proxy-autoconfig"}}})"));
  UserProxyScript script(simclient::urlA("/proxy.pac"));
  testing_support::LogCapture log;
  // On a thread of its own: run here, the script would hold the transfer for ever.
  struct Shared {
    std::atomic<bool> done{false};
    bool ok = false;
    std::string out;
    bool winInetOk = false;
    std::string winInetOut;
  };
  auto* shared = new Shared;  // left to a transfer that never returns rather than freed under it
  std::thread([shared] {
    VTCurlDownloader curl;
    shared->ok = curl.downloadMemory(simclient::urlA("/player_files/en/corvane"), shared->out);
    utility::CHttpDownloader winInet;
    shared->winInetOk = winInet.download2memory(shared->winInetOut, simclient::url("/player_files/en/corvane"));
    shared->done = true;
  }).detach();
  const DWORD start = GetTickCount();
  while (!shared->done && GetTickCount() - start < 20000) Sleep(20);
  ASSERT_TRUE(shared->done) << "the transfer waited for the proxy script";
  EXPECT_TRUE(shared->ok);
  EXPECT_EQ('{', shared->out.front());
  EXPECT_TRUE(shared->winInetOk);
  EXPECT_EQ(shared->out, shared->winInetOut);
  EXPECT_TRUE(simclient::requests("/proxy.pac").empty()) << "the script was fetched to be run here";
  EXPECT_EQ(2u, simclient::requests("/player_files/en/corvane").size());
  EXPECT_TRUE(log.contains(L"proxy scripts are not run, libcurl goes direct"));
  delete shared;
}

}  // namespace
