// Every route over TLS against the simulator's HTTPS ports, each serving another certificate: the one
// the test certificate authority (trusted in this prefix's machine root store) issued for the right
// names works; a certificate from a root nobody trusts, one from a root only the current user's own
// store holds, one for another name, an expired one, one outside its issuer's name constraints and a
// self-signed one are refused on every route, with a log line that names the host, the route and the
// check, and nothing of the answer is kept. WinINet's answers are judged by their own connection.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/text.h"
#include "net/curl_downloader.h"
#include "net/http_downloader.h"
#include "net/route_transfers.h"
#include "net/transfer_chain.h"
#include "report/report_transport.h"
#include "tests/sim_net/sim_client.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "utility/ufile.h"

using testing_support::LogCapture;
using testing_support::readFileBytes;
using testing_support::TempDir;

namespace {

struct RouteRun {
  bool ok = false;
  std::string kept;  // what the route kept of the answer (memory or file)
};

// One route of the installer over `base` ("https://127.0.0.1:port"), into `dir`.
struct Route {
  const char* name;
  const char* path;          // what the simulator records when the request got through
  const wchar_t* transport;  // as the refusal's log line names it
  std::function<RouteRun(const std::string& base, TempDir& dir)> run;
};

RouteRun memoryOver(net::Transport transport, const std::string& url) {
  utility::CHttpDownloader winInet;
  RouteRun r;
  const std::vector<net::TransferRoute> routes = {{transport, common::fromAnsi(url), false}};
  r.ok = net::runTransferChain(routes, net::memoryTransfer(winInet, r.kept), net::TransferHooks()).ok;
  return r;
}

RouteRun fileOver(const std::vector<net::Transport>& transports, const std::string& url, TempDir& dir) {
  utility::CHttpDownloader winInet;
  net::FileTarget target;
  target.winInetPath = target.curlPath = dir.file(L"route.tmp");
  std::vector<net::TransferRoute> routes;
  for (net::Transport t : transports) routes.push_back({t, common::fromAnsi(url), false});
  RouteRun r;
  r.ok = net::runTransferChain(routes, net::fileTransfer(winInet, target), net::TransferHooks()).ok;
  r.kept = readFileBytes(target.curlPath);
  return r;
}

RouteRun post(const std::string& url, const std::vector<std::string>& headers) {
  RouteRun r;
  r.ok = report::defaultTransport()("[]", r.kept, url, headers);
  return r;
}

std::vector<Route> routes() {
  using net::Transport;
  return {
      {"documents over WinINet", "/player_files/en/corvane", L"WinINet",
       [](const std::string& base, TempDir&) { return memoryOver(Transport::kWinInet, base + "/player_files/en/corvane"); }},
      {"documents over libcurl", "/player_files/en/corvane", L"libcurl",
       [](const std::string& base, TempDir&) { return memoryOver(Transport::kLibcurl, base + "/player_files/en/corvane"); }},
      {"package over WinINet", "/pkg/Veltro9.0.exe", L"WinINet",
       [](const std::string& base, TempDir& dir) { return fileOver({Transport::kWinInet}, base + "/pkg/Veltro9.0.exe", dir); }},
      {"package over libcurl", "/pkg/Veltro9.0.exe", L"libcurl",
       [](const std::string& base, TempDir& dir) { return fileOver({Transport::kLibcurl}, base + "/pkg/Veltro9.0.exe", dir); }},
      {"events", "/collection/biz/upload", L"libcurl",
       [](const std::string& base, TempDir&) {
         return post(base + "/collection/biz/upload", {"timestamp: 1", "signature: 00000000"});
       }},
      {"GA4", "/mp/collect", L"libcurl",
       [](const std::string& base, TempDir&) { return post(base + "/mp/collect?measurement_id=G-1&api_secret=s", {}); }},
      {"game package (WinINet, then libcurl)", "/games/g.apk", L"libcurl",
       [](const std::string& base, TempDir& dir) {
         return fileOver({Transport::kWinInet, Transport::kLibcurl}, base + "/games/g.apk", dir);
       }},
  };
}

struct Certificate {
  const char* name;
  const wchar_t* problem;  // the check the log names; null: trusted
  // Issued by a root in the current user's own store, which WinINet trusts: its request goes out, and
  // the installer's check refuses the answer.
  bool userRoot;
};

const Certificate kCertificates[] = {
    {"good", nullptr, false},
    {"untrusted", L"untrusted root", false},
    {"self_signed", L"untrusted root", false},
    {"wrong_name", L"name mismatch", false},
    {"expired", L"expired or not yet valid", false},
    {"user_root", L"untrusted root", true},
    // From a sub-authority of the trusted root, outside the names it may issue for: Wine's SSL policy
    // passes it, the chain's trust bits do not.
    {"constrained", L"refused by the system's certificate policy", false},
};

// Requests that reached the server on a refused connection; WinINet's (its browser-like User-Agent)
// only counted where WinINet itself had to refuse the certificate.
size_t sentOnRefused(const std::string& path, bool winInetMaySend) {
  size_t sent = 0;
  for (const simclient::Request& r : simclient::requests(path))
    if (!winInetMaySend || r.userAgent.find("Chrome") == std::string::npos) ++sent;
  return sent;
}

class VerifiedTls : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!simclient::available() || simclient::httpsPort("good") <= 0 || simclient::httpsPort("expired") <= 0)
      GTEST_SKIP() << "simulator without the test certificate authority's ports";
    ASSERT_TRUE(simclient::reset());
  }
};

TEST_F(VerifiedTls, EveryRouteTakesTheTrustedCertificateAndRefusesTheOthers) {
  for (const Route& route : routes()) {
    for (const Certificate& certificate : kCertificates) {
      SCOPED_TRACE(std::string(route.name) + ", certificate " + certificate.name);
      ASSERT_TRUE(simclient::reset());
      TempDir dir;
      LogCapture log;
      // A server of its own for each case: WinINet reports one certificate chain per server (below).
      const int port = simclient::newHttpsPort(certificate.name);
      ASSERT_GT(port, 0);
      const RouteRun run = route.run("https://127.0.0.1:" + std::to_string(port), dir);
      if (!certificate.problem) {
        EXPECT_TRUE(run.ok);
        if (std::string(route.path) != "/mp/collect") EXPECT_FALSE(run.kept.empty());  // GA4 answers 204
        EXPECT_EQ(1u, simclient::requests(route.path).size());
        EXPECT_FALSE(log.contains(L"certificate refused"));
        continue;
      }
      EXPECT_FALSE(run.ok);
      EXPECT_TRUE(run.kept.empty()) << run.kept.size() << " bytes kept";
      EXPECT_EQ(0u, sentOnRefused(route.path, certificate.userRoot)) << "the request went out on a refused connection";
      const std::wstring expected = std::wstring(L"certificate refused: 127.0.0.1 over ") + route.transport;
      const int at = log.indexOf(expected);
      ASSERT_GE(at, 0) << common::toUtf8(expected);
      EXPECT_NE(std::wstring::npos, log.lines()[at].find(certificate.problem)) << common::toUtf8(log.lines()[at]);
    }
  }
}

// A verified server's redirect to plain HTTP would hand the rest of the transfer to whoever sits on
// the way (the user's proxy): libcurl does not follow it, and WinINet follows no redirect of an HTTPS
// request at all (Wine's followed this one, where Windows' refuses it). A redirect to another TLS
// server is checked on that server's own connection (libcurl; WinINet leaves it to libcurl's route).
TEST_F(VerifiedTls, ARedirectNeverLeavesVerifiedTls) {
  const std::string path = "/player_files/en/corvane";
  const std::string targets[] = {simclient::urlA(path),
                                 "https://127.0.0.1:" + std::to_string(simclient::httpsPort("self_signed")) + path};
  const std::string from = "https://127.0.0.1:" + std::to_string(simclient::httpsPort("good")) + "/moved";
  for (const std::string& target : targets) {
    for (net::Transport transport : {net::Transport::kWinInet, net::Transport::kLibcurl}) {
      SCOPED_TRACE((transport == net::Transport::kWinInet ? "WinINet to " : "libcurl to ") + target);
      ASSERT_TRUE(simclient::configure(R"({"reset":true,"paths":{"/moved":{"redirect_to":")" + target + R"("}}})"));
      LogCapture log;
      const RouteRun run = memoryOver(transport, from);
      EXPECT_FALSE(run.ok);
      EXPECT_TRUE(run.kept.empty());
      EXPECT_EQ(1u, simclient::requests("/moved").size());
      EXPECT_TRUE(simclient::requests(path).empty()) << "followed to " << target;
      if (transport == net::Transport::kLibcurl && target.compare(0, 8, "https://") == 0)
        EXPECT_TRUE(log.contains(L"certificate refused: 127.0.0.1 over libcurl: untrusted root"));
    }
  }
}

// The user's fixed proxy in the values WinINet reads, loopback included; removed again when the object
// goes.
class UserProxy {
 public:
  explicit UserProxy(const std::wstring& server) {
    const DWORD enable = 1;
    RegSetKeyValueW(HKEY_CURRENT_USER, kSettings, L"ProxyEnable", REG_DWORD, &enable, sizeof(enable));
    setText(L"ProxyServer", server);
    setText(L"ProxyOverride", L"<-loopback>");
  }
  ~UserProxy() {
    for (const wchar_t* name : {L"ProxyEnable", L"ProxyServer", L"ProxyOverride"})
      RegDeleteKeyValueW(HKEY_CURRENT_USER, kSettings, name);
  }

 private:
  static constexpr const wchar_t* kSettings = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
  static void setText(const wchar_t* name, const std::wstring& value) {
    RegSetKeyValueW(HKEY_CURRENT_USER, kSettings, name, REG_SZ, value.c_str(),
                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
};

// The user's proxy forwards its first tunnel to the real server and answers the next one with a
// certificate from a root in the user's own store, which WinINet takes. Wine's WinINet keeps the chain
// of the first connection to a server for the whole process and reports it for every later connection
// to that server, so the answer over the second tunnel must not be judged by it: whether it is another
// request, or the same request following the real server's redirect to a path of its own. Once WinINet
// reported a chain again for a server, later requests to it are not even sent.
TEST_F(VerifiedTls, AWinInetAnswerIsNotJudgedByTheCertificateOfAnEarlierConnection) {
  const std::string path = "/player_files/en/corvane";
  const struct {
    const char* name;
    std::vector<std::string> requests;  // one WinINet request each, over the user's proxy
    size_t tunnels;                     // the proxy's tunnels they took
  } cases[] = {
      {"later requests", {path, path, path}, 2},
      {"a redirect within the request", {"/moved"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int port = simclient::newHttpsPort("good");
    ASSERT_GT(port, 0);
    const std::string base = "https://127.0.0.1:" + std::to_string(port);
    ASSERT_TRUE(simclient::configure(R"({"reset":true,"connect_certificate":["good","user_root"],)"
                                     R"("paths":{"/moved":{"redirect_to":")" + base + path + R"("}}})"));
    UserProxy proxy(L"127.0.0.1:" + std::to_wstring(simclient::port()));
    std::vector<RouteRun> runs;
    for (const std::string& request : c.requests) runs.push_back(memoryOver(net::Transport::kWinInet, base + request));
    if (runs.size() > 1) EXPECT_TRUE(runs.front().ok) << "the forwarded tunnel failed";
    for (size_t i = 1; i < runs.size(); ++i) EXPECT_TRUE(runs[i].kept.empty()) << "request " << i << " believed";
    EXPECT_FALSE(runs.back().ok);
    EXPECT_TRUE(runs.back().kept.empty()) << runs.back().kept.size() << " bytes believed";
    EXPECT_EQ(c.tunnels, simclient::requests("127.0.0.1:" + std::to_string(port)).size());
  }
}

// Two HTTPS requests to one server at once over WinINet share its record, and with it one chain: the
// user's proxy forwards the first tunnel to the real server, which is slow to answer, and answers the
// second, made meanwhile, with a certificate from a root in the user's own store at once. The second
// answer must not be believed on the first connection's certificate.
TEST_F(VerifiedTls, TwoWinInetRequestsToOneServerAtOnceAreNotJudgedByOneCertificate) {
  const std::string slow = "/player_files/en/corvane", fast = "/player_files/en/corvaneex";
  const int port = simclient::newHttpsPort("good");
  ASSERT_GT(port, 0);
  ASSERT_TRUE(simclient::configure(R"({"reset":true,"connect_certificate":["good","user_root"],"paths":{")" + slow +
                                   R"(":{"delay":3}}})"));
  UserProxy proxy(L"127.0.0.1:" + std::to_wstring(simclient::port()));
  const std::string base = "https://127.0.0.1:" + std::to_string(port);
  RouteRun genuine;
  std::thread first([&genuine, &base, &slow] { genuine = memoryOver(net::Transport::kWinInet, base + slow); });
  const DWORD start = GetTickCount();
  while (simclient::requests(slow).empty() && GetTickCount() - start < 10000) Sleep(20);
  const RouteRun forged = memoryOver(net::Transport::kWinInet, base + fast);
  first.join();
  EXPECT_TRUE(genuine.ok);
  EXPECT_FALSE(forged.ok);
  EXPECT_TRUE(forged.kept.empty()) << forged.kept.size() << " bytes believed";
}

}  // namespace
