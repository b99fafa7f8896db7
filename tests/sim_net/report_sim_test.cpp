// Reporting and channel documents against the vendor simulator, through the real transports: the
// signed event upload, GA4 posts, the edition-4 drop, and the machine-channel and customer requests.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <mutex>
#include <vector>

#include "common/log.h"
#include "common/md5.h"
#include "common/text.h"
#include "config/config_imp.h"
#include "model/downloader_model.h"
#include "net/curl_downloader.h"
#include "report/google_analytics.h"
#include "report/report_settings.h"
#include "report/vt_reporter.h"
#include "tests/sim_net/sim_client.h"
#include "tests/support/test_support.h"
#include "utility/ui_dispatcher.h"

namespace {

// Shared by the log callback, which may run on worker threads, and by logCount on the test thread;
// every access holds the mutex.
std::mutex gLogMutex;
std::vector<std::wstring> gLog;

// Installed as the log callback in SetUp; it ignores the file and line arguments and keeps each
// line's text whole.
void captureLog(const char*, int, const wchar_t* text) {
  std::lock_guard<std::mutex> guard(gLogMutex);
  gLog.push_back(text);
}

size_t logCount(const std::wstring& text) {
  std::lock_guard<std::mutex> guard(gLogMutex);
  size_t n = 0;
  // Counts lines that contain the text anywhere, so a line naming it twice counts once and a
  // longer message that includes it also counts.
  for (const auto& line : gLog) n += line.find(text) != std::wstring::npos;
  return n;
}

// The recorded requests of `path` as the simulator keeps them (with every header).
rapidjson::Document recorded(const std::string& path) {
  VTCurlDownloader curl;
  std::string text;
  // Reads the simulator's own request log through libcurl; if the fetch fails the text stays empty
  // and the document holds a parse error instead of an array.
  curl.downloadMemory(simclient::urlA("/__requests?path=" + path), text);
  rapidjson::Document doc;
  doc.Parse(text.c_str());
  return doc;
}

class ReportSim : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!simclient::available()) GTEST_SKIP() << "no simulator (VELTRO_SIM_PORT unset)";
    ASSERT_TRUE(simclient::reset());
    UiDispatcher::instance();  // the test's thread is the UI thread the model posts to
    ConfigImp* config = ConfigImp::instance();
    // Saved so TearDown can put the endpoint back; meanwhile every request the code builds goes to
    // the simulator's root URL.
    savedBase = config->getEndpointBase();
    config->setEndpointBase(simclient::url(""));
    config->isPlayer4 = false;
    report::resetReportSettings();
    {
      std::lock_guard<std::mutex> guard(gLogMutex);
      gLog.clear();
    }
    // Installed only after the captured lines are cleared, so counts in a test see that test's
    // lines alone.
    common::setLogCallback(captureLog);
  }
  void TearDown() override {
    common::setLogCallback(nullptr);
    // When SetUp skipped, savedBase was never filled, so teardown stops once the callback is
    // removed.
    if (!simclient::available()) return;
    ConfigImp::instance()->setEndpointBase(savedBase);
    ConfigImp::instance()->isPlayer4 = false;
    // Destroying the singleton makes the next test's instance() build a fresh model with no
    // answers left from this one.
    DownloaderModel::destroyInstance();
  }
  std::wstring savedBase;
};

TEST_F(ReportSim, BatchArrivesSignedWithTheConfiguredPrefix) {
  VTReporter reporter;
  reporter.init(L"1234", L"PC-SIM-0001", L"en");
  reporter.addEvent(L"install_fail", [](rapidjson::Value& p, rapidjson::Document::AllocatorType& a) {
    report::addStringProperty(p, a, "failure_reason", L"timeout");
  });
  reporter.shutdown();  // the last cycle uploads what is queued

  rapidjson::Document reqs = recorded("/collection/biz/upload");
  ASSERT_TRUE(reqs.IsArray());
  ASSERT_EQ(1u, reqs.Size());
  const rapidjson::Value& req = reqs[0];
  EXPECT_STREQ("POST", req["method"].GetString());
  std::string stamp = req["headers"]["timestamp"].GetString();
  std::string prefix = common::toAnsi(ConfigImp::instance()->getUploadSignPrefix());
  ASSERT_EQ(9u, prefix.size());
  // The expected signature is the last eight hex digits (32 minus 24) of the MD5 of prefix,
  // "timestamp=", the header's stamp and "1024"; the nine-character prefix is checked first so a
  // wrong prefix fails on its own line.
  EXPECT_EQ(common::md5Hex(prefix + "timestamp=" + stamp + "1024").substr(24),
            std::string(req["headers"]["signature"].GetString()));

  rapidjson::Document body;
  body.Parse(req["body"].GetString());
  ASSERT_TRUE(body.IsArray());
  ASSERT_EQ(1u, body.Size());
  EXPECT_STREQ("install_fail", body[0]["eventKey"].GetString());
  EXPECT_STREQ("timeout", body[0]["properties"]["failure_reason"].GetString());
  EXPECT_STREQ("PC-SIM-0001", body[0]["properties"]["daz_mac"].GetString());
  // Exactly one upload succeeded, so the simulator's success answer is logged once.
  EXPECT_EQ(1u, logCount(L"report ret:{\"code\":0"));
}

TEST_F(ReportSim, Edition4PostsNoBatchWhileGa4StillSends) {
  ConfigImp::instance()->isPlayer4 = true;
  VTReporter reporter;
  reporter.init(L"1234", L"PC-SIM-0001", L"en");
  reporter.addEvent(L"cancel_download");
  // A cycle is run now: for edition 4 the reporter logs its refusal line instead of posting the
  // queued event.
  reporter.wake();

  vbox::GoogleAnalytics ga;
  ga.setMeasurementId(L"G-ABCDEFGHIJ");
  ga.setApiSecret(L"abcdefghijklmnopqrstuv");
  ga.getPCID();
  // Both GA4 calls reach /mp/collect; the loop below waits up to 10 s for the two posts before the
  // reporter shuts down.
  ga.trackEventNow(L"download_system32", L"1234");
  ga.trackEvent(L"download_run", L"1234");
  DWORD start = GetTickCount();
  while (recorded("/mp/collect").Size() < 2 && GetTickCount() - start < 10000) Sleep(20);
  reporter.shutdown();

  EXPECT_EQ(0u, recorded("/collection/biz/upload").Size());
  EXPECT_EQ(1u, logCount(L"player 4 32. not report!"));
  rapidjson::Document ga4 = recorded("/mp/collect");
  ASSERT_EQ(2u, ga4.Size());
  EXPECT_STREQ("measurement_id=G-ABCDEFGHIJ&api_secret=abcdefghijklmnopqrstuv", ga4[0]["query"].GetString());
  // Every user's log names the request, never the vendor's secret.
  EXPECT_EQ(2u, logCount(L"/mp/collect?measurement_id=G-ABCDEFGHIJ&api_secret=<hidden>"));
  // The secret appears in no captured line at all, not only in the request lines.
  EXPECT_EQ(0u, logCount(L"abcdefghijklmnopqrstuv"));
  rapidjson::Document body;
  body.Parse(ga4[0]["body"].GetString());
  EXPECT_STREQ("download_system32", body["events"][0]["name"].GetString());
  EXPECT_STREQ("8.28", body["events"][0]["params"]["event_category"].GetString());
  // getPCID was called before the posts, so the client_id sent must equal what a later call
  // returns.
  EXPECT_STREQ(common::toAnsi(ga.getPCID()).c_str(), body["client_id"].GetString());
}

// The answers reach the model in tasks posted to the UI thread (here: the test's), never written by
// the worker that fetched them.
TEST_F(ReportSim, MachineChannelAnswers) {
  DownloaderModel* model = DownloaderModel::instance();
  model->_threadReqOpenid();
  // Right after the worker returns, the model is still unchanged: the answer is applied only when
  // pumpUntil runs the posted task.
  EXPECT_EQ(L"", model->machineChannel);
  EXPECT_TRUE(testing_support::pumpUntil([&] { return model->machineChannel == L"7"; }, 5000));
  rapidjson::Document reqs = recorded("/check/machine/channel");
  ASSERT_EQ(1u, reqs.Size());
  EXPECT_EQ("m=" + common::toAnsi(model->analytics.getPCID()), std::string(reqs[0]["query"].GetString()));

  struct Case {
    const char* knob;
    const wchar_t* log;
  };
  const Case cases[] = {
      {R"({"json":{"code":"200","data":9}})", L"code not right"},
      {R"({"json":{"code":200,"data":0}})", nullptr},
      {R"({"html":true})", L"it is not json"},
      // WinINet refuses the error status; the libcurl retry takes the error page, which is not JSON.
      {R"({"status":500})", L"it is not json"},
  };
  for (const Case& c : cases) {
    // Each case reconfigures the same path; machineChannel must keep the "7" of the first answer,
    // and the matching log line must grow by exactly one per case.
    ASSERT_TRUE(simclient::configure(std::string(R"({"paths":{"/check/machine/channel":)") + c.knob + "}}"));
    size_t before = c.log ? logCount(c.log) : 0;
    model->_threadReqOpenid();
    testing_support::pumpFor(50);
    EXPECT_EQ(L"7", model->machineChannel) << c.knob;
    if (c.log) {
      EXPECT_EQ(before + 1, logCount(c.log)) << c.knob;
    }
  }
  // Across all the cases the wrong-code line is logged only once, by the case whose code is a
  // string.
  EXPECT_EQ(1u, logCount(L"code not right"));
  EXPECT_EQ(1u, logCount(L"error 1111"));
}

TEST_F(ReportSim, CustomerInformationOfTheFontLanguage) {
  DownloaderModel* model = DownloaderModel::instance();
  model->fontInfo.code = L"kr";
  model->_threadCustomerInfo();
  EXPECT_EQ(L"", model->installErrorText);
  EXPECT_TRUE(testing_support::pumpUntil([&] { return !model->customerLink.empty(); }, 5000));
  EXPECT_EQ(L"\uc124\uce58 \uc2e4\ud328", model->installErrorText);
  EXPECT_EQ(simclient::url("/support/kr"), model->customerLink);

  model->installErrorText = L"before";
  model->fontInfo.code = L"de";  // no entry and no fall-back to "en"
  model->_threadCustomerInfo();
  testing_support::pumpFor(50);
  // A language with no entry leaves the earlier text as it was.
  EXPECT_EQ(L"before", model->installErrorText);

  ASSERT_TRUE(simclient::configure(R"({"paths":{"/player_files/en/corvaneex":{"html":true}}})"));
  model->fontInfo.code = L"";
  model->_threadCustomerInfo();
  testing_support::pumpFor(50);
  // The check uses the log line exactly as the code spells it.
  EXPECT_EQ(1u, logCount(L"customer usrl is not json"));
  EXPECT_EQ(L"before", model->installErrorText);
}

}  // namespace
