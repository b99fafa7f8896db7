// The package download engine against the simulator: WinINet success with the MD5 check, the
// fall-back through the four routes into the one package file, failure with resumable bytes and the
// resumed retry, a new run that continues an earlier run's partial file, the default URLs after the
// two-tick wait, and a package that does not match its announced MD5. The package is never written in
// the install folder, and nothing of it stays behind.
#include <cstdio>

#include "common/md5.h"
#include "common/text.h"
#include "model/package_file.h"
#include "model/package_to_run.h"
#include "model/resume_state.h"
#include "model/resume_state_io.h"
#include "tests/sim_net/model_sim_fixture.h"
#include "tests/support/log_capture.h"
#include "utility/protected_folder.h"
#include "tests/support/package_folders.h"
#include "utility/ufile.h"

namespace {

const size_t kPackageSize = 12 * 1024 * 1024;  // the simulator's default package

class DownloadPlayerSim : public ModelSimTest {
 protected:
  void SetUp() override {
    ModelSimTest::SetUp();
    if (!model) return;
    model->onDownloadSucceeded = [this] { ++succeeded; };
    model->onDownloadFailed = [this](int64_t kept) {
      ++failed;
      keptBytes = kept;
    };
    model->onProgressDetail = [this](int percent, int, int) { detail.push_back(percent); };
    model->onProgressPercent = [this](int percent) { curlPercent.push_back(percent); };
  }
  void useServerUrls() {
    model->playerUrl = simclient::url("/pkg/Veltro9.0.exe");
    model->playerSpareUrl = simclient::url("/spare/Veltro9.0.exe");
    model->packageMd5 = common::md5Hex(simclient::content(kPackageSize, 0));
    model->playerUrlReady = true;
  }
  bool waitForOutcome(unsigned ms = 60000) {
    int before = succeeded + failed;
    // The worker posts the outcome first and raises its events after: wait for both.
    return testing_support::pumpUntil(
        [&] { return succeeded + failed > before && !model->downloadThread.isRunning(); }, ms);
  }
  // The package handed to the install: the whole package, in a package folder of the parent only
  // administrators can write, held since its check.
  bool packageIsWhole() {
    return model->packageToRun && model->packageToRun->lock().holds(model->packageToRun->path()) &&
           testing_support::readFileBytes(model->packageToRun->path()) == simclient::content(kPackageSize, 0) &&
           _wcsnicmp(model->packageToRun->path().c_str(), packages.parent().c_str(), packages.parent().size()) == 0;
  }
  // The download's file, while no package is handed over.
  std::string partialBytes() {
    return model->packageFile ? testing_support::readFileBytes(model->packageFile->path()) : std::string();
  }
  // Nothing of the package was ever written in the install folder, and once the run ends (the package
  // handed over goes when its process has ended, here with the model) nothing of it is left in the
  // packages' parent either.
  void expectNothingLeftBehind() {
    EXPECT_TRUE(testing_support::filesUnder(model->installPath).empty());
    model->close();
    EXPECT_TRUE(testing_support::filesUnder(packages.parent()).empty());
  }

  int succeeded = 0, failed = 0;
  int64_t keptBytes = -1;
  std::vector<int> detail, curlPercent;
};

TEST_F(DownloadPlayerSim, WinInetRouteDeliversTheCheckedPackageAndReportsIt) {
  useServerUrls();
  model->startDownloadPlayer(false);
  ASSERT_TRUE(waitForOutcome());
  EXPECT_EQ(1, succeeded);
  EXPECT_TRUE(packageIsWhole());
  EXPECT_TRUE(model->packageRoute.winInet);
  EXPECT_FALSE(model->packageRoute.spare);
  ASSERT_FALSE(detail.empty());
  for (int p : detail) EXPECT_LE(p, 100);
  auto ev = events.events();
  ASSERT_EQ(3u, ev.size());
  EXPECT_EQ(L"addEvent download_success ext_field=aws", ev[0]);
  EXPECT_EQ(L"track download_Success 1234", ev[1]);
  EXPECT_EQ(0u, ev[2].find(L"addEvent download_duration duration="));
  EXPECT_NE(std::wstring::npos, ev[2].find(L"ext_field=aws_ie"));
  expectNothingLeftBehind();
}

// Without a Content-Length the total is unknown: the percentage the window shows never passes 99,
// however many bytes arrive (an assumed total of 10 MiB used to make it read "Downloading(120%)").
TEST_F(DownloadPlayerSim, ProgressWithoutALengthNeverPasses99) {
  // About four seconds: reports at 0 s and once a second after, the last ones past 10 MiB.
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/pkg/Veltro9.0.exe":{"no_length":true,"rate":3000000}}})"));
  useServerUrls();
  model->startDownloadPlayer(false);
  ASSERT_TRUE(waitForOutcome());
  EXPECT_EQ(1, succeeded);
  EXPECT_TRUE(packageIsWhole());
  ASSERT_GE(detail.size(), 3u);
  for (int p : detail) EXPECT_LE(p, 99);
}

TEST_F(DownloadPlayerSim, RoutesFallBackToLibcurlOnTheSpareUrlAndContinueTheOneFile) {
  // WinINet on both URLs and libcurl on the package URL fail; libcurl on the spare URL continues the
  // part the WinINet spare attempt left in the one package file, and delivers.
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/pkg/Veltro9.0.exe":{"status":500},
      "/spare/Veltro9.0.exe":{"drop_after":3000000,"times":1}}})"));
  useServerUrls();
  model->startDownloadPlayer(false);
  ASSERT_TRUE(waitForOutcome());
  EXPECT_EQ(1, succeeded);
  EXPECT_TRUE(packageIsWhole());
  EXPECT_EQ(2u, simclient::requests("/pkg/Veltro9.0.exe").size());
  auto spare = simclient::requests("/spare/Veltro9.0.exe");
  ASSERT_EQ(2u, spare.size());
  EXPECT_EQ("", spare[0].range);
  EXPECT_EQ("bytes=3000000-", spare[1].range);
  EXPECT_EQ(1u, events.matching(L"addEvent download_success ext_field=res").size());
  auto duration = events.matching(L"addEvent download_duration");
  ASSERT_EQ(1u, duration.size());
  EXPECT_NE(std::wstring::npos, duration[0].find(L"ext_field=res_curl"));
  expectNothingLeftBehind();
}

TEST_F(DownloadPlayerSim, FailureKeepsTheBytesAndTheRetryResumesThem) {
  const int64_t dropAt = 11 * 1024 * 1024;
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/pkg/Veltro9.0.exe":{"status":500},
      "/spare/Veltro9.0.exe":{"sequence":[{"drop_after":11534336},{"status":503}]}}})"));
  useServerUrls();
  model->startDownloadPlayer(false);
  ASSERT_TRUE(waitForOutcome());
  EXPECT_EQ(1, failed);
  EXPECT_EQ(dropAt, keptBytes);
  EXPECT_EQ(static_cast<size_t>(dropAt), partialBytes().size());
  auto ev = events.events();
  ASSERT_EQ(2u, ev.size());
  EXPECT_EQ(L"track download_Error 1234", ev[0]);
  EXPECT_EQ(L"addEvent download_fail failure_reason=9999_0", ev[1]);

  // The servers recover; the retry continues the package file with a range request.
  ASSERT_TRUE(simclient::configure(R"({"reset":true})"));
  model->startDownloadPlayer(true);
  ASSERT_TRUE(waitForOutcome());
  EXPECT_EQ(1, succeeded);
  EXPECT_TRUE(packageIsWhole());
  auto reqs = simclient::requests("/pkg/Veltro9.0.exe");
  ASSERT_EQ(1u, reqs.size());
  EXPECT_EQ("bytes=11534336-", reqs[0].range);
  expectNothingLeftBehind();
}

// The whole package's folder and file are made before any request: where that cannot be (no parent
// that only administrators can write), nothing is downloaded at all, and the failure says why.
TEST_F(DownloadPlayerSim, WithoutAProtectedFolderNothingIsDownloadedAndTheFailureSaysWhy) {
  utility::ProtectedFolder::overrideBaseForTest(dir.path() + L"no-such-folder");
  useServerUrls();
  model->startDownloadPlayer(false);
  const bool done = waitForOutcome();
  utility::ProtectedFolder::overrideBaseForTest(packages.base());
  ASSERT_TRUE(done);
  EXPECT_EQ(0, succeeded);
  EXPECT_EQ(1, failed);
  EXPECT_EQ(0, keptBytes);
  EXPECT_TRUE(model->packageToRun == nullptr);
  EXPECT_TRUE(simclient::requests("/pkg/Veltro9.0.exe").empty());
  EXPECT_TRUE(simclient::requests("/spare/Veltro9.0.exe").empty());
  // ERROR_PATH_NOT_FOUND from making the parent.
  EXPECT_EQ(1u, events.matching(L"addEvent download_fail failure_reason=package_file_3").size());
  expectNothingLeftBehind();
}

TEST_F(DownloadPlayerSim, WithoutServerDataTheDefaultUrlsAreUsedAfterTheWait) {
  DWORD start = GetTickCount();
  model->startDownloadPlayer(false);
  EXPECT_FALSE(model->downloadStarted);
  ASSERT_TRUE(testing_support::pumpUntil([&] { return model->downloadStarted; }, 5000));
  EXPECT_GE(GetTickCount() - start, 900u);
  EXPECT_EQ(simclient::url("/download/package/Veltro9.0.exe"), model->playerUrl);
  EXPECT_EQ(1u, events.matching(L"track download_defaultUrl 1234").size());
  ASSERT_TRUE(waitForOutcome());
  EXPECT_EQ(1, succeeded);
  EXPECT_TRUE(packageIsWhole());
}

TEST_F(DownloadPlayerSim, PackageNotMatchingItsMd5IsRemovedAndFails) {
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/pkg/Veltro9.0.exe":{"size":12582912,"seed":7},
      "/spare/Veltro9.0.exe":{"size":12582912,"seed":7}}})"));
  useServerUrls();
  model->startDownloadPlayer(false);
  ASSERT_TRUE(waitForOutcome());
  EXPECT_EQ(1, failed);
  EXPECT_TRUE(partialBytes().empty());
  // WinINet on the package URL "succeeded" (so its spare URL was not needed), then libcurl on both.
  EXPECT_EQ(2u, simclient::requests("/pkg/Veltro9.0.exe").size());
  EXPECT_EQ(1u, simclient::requests("/spare/Veltro9.0.exe").size());
  EXPECT_EQ(0, keptBytes);
  EXPECT_TRUE(model->packageToRun == nullptr);
  expectNothingLeftBehind();
}

// Each spare attempt breaks off after 3,000,000 bytes; libcurl's continues what WinINet's left.
TEST_F(DownloadPlayerSim, SmallPartialIsLoggedWithItsSizeButNotOfferedForResuming) {
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/pkg/Veltro9.0.exe":{"status":500},
      "/spare/Veltro9.0.exe":{"drop_after":3000000}}})"));
  useServerUrls();
  testing_support::LogCapture log;
  model->startDownloadPlayer(false);
  ASSERT_TRUE(waitForOutcome());
  EXPECT_EQ(1, failed);
  EXPECT_EQ(0, keptBytes);
  EXPECT_TRUE(log.contains(L"had downloaded size 6000000")) << "the raw size is logged before the 10 MiB rule";
}

// A 200 answer that is no package (a maintenance page) is not a download on any route, whether or not
// an MD5 was announced; it is not left behind to be resumed either.
TEST_F(DownloadPlayerSim, MaintenancePageWithStatus200IsNoPackageOnAnyRoute) {
  ASSERT_TRUE(simclient::configure(R"({"paths":{
      "/pkg/Veltro9.0.exe":{"body":"<html>down for maintenance</html>","content_type":"text/html"},
      "/spare/Veltro9.0.exe":{"body":"<html>down for maintenance</html>","content_type":"text/html"}}})"));
  useServerUrls();
  model->packageMd5.clear();
  testing_support::LogCapture log;
  model->startDownloadPlayer(false);
  ASSERT_TRUE(waitForOutcome());
  EXPECT_EQ(0, succeeded);
  EXPECT_EQ(1, failed);
  EXPECT_TRUE(events.matching(L"addEvent download_success").empty());
  EXPECT_EQ(0, keptBytes);
  EXPECT_EQ(2u, simclient::requests("/pkg/Veltro9.0.exe").size());
  EXPECT_EQ(2u, simclient::requests("/spare/Veltro9.0.exe").size());
  EXPECT_EQ(4u, log.countOf(L"too small package"));
}

// The download forced onto the default URLs keeps them and checks nothing; a player-files result that
// arrives while it runs is for the next download only.
TEST_F(DownloadPlayerSim, LateServerDataDoesNotChangeTheRunningDownload) {
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/download/package/Veltro9.0.exe":{"delay":1}}})"));
  model->startDownloadPlayer(false);
  ASSERT_TRUE(testing_support::pumpUntil([&] { return model->downloadStarted; }, 5000));
  const std::string late = R"({"daz9":{"url":")" + simclient::urlA("/pkg/late.exe") + R"(","url_spare":")" +
                           simclient::urlA("/spare/late.exe") + R"(","md5":"00000000000000000000000000000000"}})";
  model->_parsePlayerFiles(late);
  EXPECT_EQ(common::fromUtf8(simclient::urlA("/pkg/late.exe")), model->playerUrl);
  ASSERT_TRUE(waitForOutcome());
  EXPECT_EQ(1, succeeded);
  EXPECT_TRUE(packageIsWhole());
  EXPECT_TRUE(simclient::requests("/pkg/late.exe").empty());
  EXPECT_TRUE(simclient::requests("/spare/late.exe").empty());
}

// What an earlier run left in the packages' parent: a package folder holding `bytes` as the package
// (and `state` beside it, when given). Returns the folder.
std::wstring leftByAnEarlierRun(const std::string& bytes, const std::string* state) {
  utility::ProtectedFolder folder;
  EXPECT_TRUE(folder.create());
  const std::wstring path = folder.path();
  folder.keep();
  EXPECT_TRUE(testing_support::writeFileBytes(path + L"Veltro.exe", bytes));
  if (state) {
    EXPECT_TRUE(resumestate::writeStateFile(resumestate::statePathFor(path + L"Veltro.exe"), *state));
  }
  return path;
}

// A new run continues the partial package of an earlier one only when the state beside it matches the
// document; anything else empties the partial file and its state and downloads from zero. Whatever
// else earlier runs left (a package whose folder outlived it) goes.
TEST_F(DownloadPlayerSim, NewRunResumesOnlyAMatchingPartialDownload) {
  const int64_t partial = 4 * 1024 * 1024;
  const std::string whole = simclient::content(kPackageSize, 0);
  struct Case {
    const char* what;
    const char* serverEtag;  // the simulator's ETag, without quotes
    bool writeState;
    std::string md5;       // in the state; empty: the document's
    const char* garbage;   // state file text instead of a real state
    bool resumed;          // the answer continued the partial file
  } cases[] = {
      {"matching state", "v1", true, "", nullptr, true},
      {"package changed on the server", "v2", true, "", nullptr, false},
      {"state of another package", "v1", true, "ffffffffffffffffffffffffffffffff", nullptr, false},
      {"corrupt state", "v1", true, "", "veltro-resume 1\nurl=\x01\n", false},
      {"no state", "v1", false, "", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(simclient::configure(std::string(R"({"reset":true,"paths":{"/pkg/Veltro9.0.exe":{"etag":"\")") +
                                     c.serverEtag + R"(\""}}})"));
    useServerUrls();
    model->packageToRun.reset();
    resumestate::ResumeState st;
    st.url = common::toUtf8(model->playerUrl);
    st.expectedSize = kPackageSize;
    st.md5 = c.md5.empty() ? model->packageMd5 : c.md5;
    st.etag = "\"v1\"";
    const std::string stateText = c.garbage ? std::string(c.garbage) : resumestate::format(st);
    const std::wstring earlier = leftByAnEarlierRun(whole.substr(0, partial), c.writeState ? &stateText : nullptr);
    const std::wstring finished = leftByAnEarlierRun(whole, nullptr);
    detail.clear();
    const size_t eventsBefore = events.events().size();
    model->startDownloadPlayer(false);
    ASSERT_TRUE(waitForOutcome());
    EXPECT_TRUE(packageIsWhole());
    EXPECT_FALSE(utility::ufile::fileExists(finished));
    if (c.writeState) {
      EXPECT_EQ(earlier, model->packageToRun->folder()) << "the earlier run's folder was not the one continued";
    } else {
      EXPECT_FALSE(utility::ufile::fileExists(earlier));
    }
    EXPECT_FALSE(utility::ufile::fileExists(model->packageToRun->path() + L".resume")) << "state kept after success";
    auto reqs = simclient::requests("/pkg/Veltro9.0.exe");
    ASSERT_EQ(1u, reqs.size());
    // The request carries a range whenever the state matched the document; the server decides.
    const bool rangeAsked = c.writeState && !c.garbage && c.md5.empty();
    EXPECT_EQ(rangeAsked ? "bytes=4194304-" : "", reqs[0].range);
    EXPECT_EQ(rangeAsked ? "\"v1\"" : "", reqs[0].ifRange);
    // The resumed bytes are on the progress page before the first new byte.
    ASSERT_FALSE(detail.empty());
    if (rangeAsked) {
      EXPECT_EQ(33, detail[0]);
    }
    bool eventSaysResumed = false;
    auto ev = events.events();
    for (size_t i = eventsBefore; i < ev.size(); ++i) {
      if (ev[i].find(L"addEvent download_success") == 0)
        eventSaysResumed = ev[i].find(L"resumed_bytes=4194304") != std::wstring::npos;
    }
    EXPECT_EQ(c.resumed, eventSaysResumed);
  }
}

// A download in pieces that an earlier run left with holes: its state lists the pieces, the new run
// asks for what lies between them and after them, never for a piece it has, and the digest of the whole
// file (the kept pieces read back as the prefix reaches them) matches the document's.
TEST_F(DownloadPlayerSim, NewRunContinuesPiecesFinishedOutOfOrder) {
  const int64_t mib = 1024 * 1024;
  const std::string whole = simclient::content(kPackageSize, 0);
  ASSERT_TRUE(simclient::configure(R"({"reset":true,"paths":{"/pkg/Veltro9.0.exe":{"etag":"\"v1\""}}})"));
  useServerUrls();
  resumestate::ResumeState st;
  st.url = common::toUtf8(model->playerUrl);
  st.expectedSize = kPackageSize;
  st.md5 = model->packageMd5;
  st.etag = "\"v1\"";
  st.pieces = {{0, 4 * mib}, {8 * mib, 10 * mib}};
  std::string left = whole.substr(0, 10 * mib);
  std::fill(left.begin() + 4 * mib, left.begin() + 8 * mib, '\0');
  const std::string stateText = resumestate::format(st);
  const std::wstring earlier = leftByAnEarlierRun(left, &stateText);
  model->startDownloadPlayer(false);
  ASSERT_TRUE(waitForOutcome());
  EXPECT_EQ(1, succeeded);
  EXPECT_TRUE(packageIsWhole());
  EXPECT_EQ(earlier, model->packageToRun->folder());
  const auto reqs = simclient::requests("/pkg/Veltro9.0.exe");
  ASSERT_EQ(2u, reqs.size());
  EXPECT_EQ("bytes=4194304-", reqs[0].range);
  EXPECT_EQ("\"v1\"", reqs[0].ifRange);
  EXPECT_EQ("bytes=10485760-", reqs[1].range);
}

// Closing while the package comes in pieces over several connections: the download's worker and every
// connection end at once, and the partial file stays with a state that lists every piece written, out
// of order as they may be, for a later run.
TEST_F(DownloadPlayerSim, CloseDuringPiecesKeepsEveryPieceForALaterRun) {
  const int64_t size = 24 * 1024 * 1024;
  ASSERT_TRUE(simclient::configure(R"({"reset":true,"paths":{"/pkg/Veltro9.0.exe":{"size":25165824,"rate":2097152}}})"));
  useServerUrls();
  model->packageMd5 = common::md5Hex(simclient::content(static_cast<size_t>(size), 0));
  model->startDownloadPlayer(false);
  ASSERT_TRUE(testing_support::pumpUntil([] { return simclient::requests("/pkg/Veltro9.0.exe").size() >= 3; }, 20000))
      << "no piece connections";
  Sleep(1500);  // pieces finish on several connections
  const std::wstring file = model->packageFile->path();
  const DWORD begin = GetTickCount();
  model->close();
  const DWORD took = GetTickCount() - begin;
  std::printf("[ figure ] close during pieces: %lu ms\n", took);
  EXPECT_LT(took, 2000u);
  EXPECT_FALSE(model->downloadThread.isRunning());
  std::string text;
  ASSERT_TRUE(resumestate::readStateFile(resumestate::statePathFor(file), text));
  resumestate::ResumeState state;
  ASSERT_EQ(nullptr, resumestate::parse(text, state));
  ASSERT_FALSE(state.pieces.empty());
  // Every listed byte is the document's.
  const std::string kept = testing_support::readFileBytes(file);
  const std::string whole = simclient::content(static_cast<size_t>(size), 0);
  int64_t listed = 0;
  for (const net::ByteRange& r : state.pieces) {
    ASSERT_LE(r.end, static_cast<int64_t>(kept.size()));
    EXPECT_TRUE(kept.compare(static_cast<size_t>(r.begin), static_cast<size_t>(r.end - r.begin), whole,
                             static_cast<size_t>(r.begin), static_cast<size_t>(r.end - r.begin)) == 0);
    listed += r.end - r.begin;
  }
  EXPECT_GT(listed, 4 * 1024 * 1024);
}

// A package answer that goes silent after 4 MiB and holds its connection: the route gives up within
// 30 s of the last byte and the next one delivers the whole package. First on the WinINet routes, then
// with both WinINet routes refused (404) so that libcurl meets the stall and the spare address resumes.
TEST_F(DownloadPlayerSim, SilentPackageAnswerMovesToTheNextRouteWithinSeconds) {
  struct Case {
    const char* what;
    const char* knobs;
    size_t stalledIndex;  // of the stalled request among those to the package address
    size_t nextIndex;     // of the next request among those to the spare address
    bool winInetDelivers;
  } cases[] = {
      {"WinINet", R"({"reset":true,"paths":{"/pkg/Veltro9.0.exe":{"sequence":[{"stall_after":4194304}]}}})", 0, 0,
       true},
      {"libcurl", R"({"reset":true,"paths":{"/pkg/Veltro9.0.exe":{"sequence":[{"status":404},{"stall_after":4194304}]},
          "/spare/Veltro9.0.exe":{"sequence":[{"status":404}]}}})", 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(simclient::configure(c.knobs));
    useServerUrls();
    const int before = succeeded;
    model->startDownloadPlayer(false);
    ASSERT_TRUE(waitForOutcome(120000)) << "still waiting on the silent connection";
    EXPECT_EQ(before + 1, succeeded);
    EXPECT_TRUE(packageIsWhole());
    EXPECT_EQ(c.winInetDelivers, model->packageRoute.winInet);
    EXPECT_TRUE(model->packageRoute.spare);
    auto stalled = simclient::requests("/pkg/Veltro9.0.exe");
    auto next = simclient::requests("/spare/Veltro9.0.exe");
    ASSERT_GT(stalled.size(), c.stalledIndex);
    ASSERT_GT(next.size(), c.nextIndex);
    const double stalledAt = stalled[c.stalledIndex].stalledAt;
    ASSERT_GT(stalledAt, 0.0) << "the package answer did not stall";
    const double gap = next[c.nextIndex].time - stalledAt;
    std::printf("[ figure ] %s: next request %.1f s after the stall\n", c.what, gap);
    EXPECT_LT(gap, 40.0);
    EXPECT_GT(gap, 5.0) << "the route ended for another reason than the stall";
  }
}

// A retry continues the partial file of the spare address. Its validator goes to that address only
// (the package address has a copy with another ETag: sent there, it would start the package from
// zero), and a weak ETag is never sent: the date instead, or the range alone.
TEST_F(DownloadPlayerSim, RetryResumesWithAValidatorOnlyWhereItCameFrom) {
  struct Case {
    const char* what;
    const char* spareValidators;  // knobs of the spare address
    bool packageAddressAnswers;   // on the retry; else the spare address carries it
    const char* expectedIfRange;
  } cases[] = {
      {"another host's ETag", R"("etag":"\"spare\"")", true, ""},
      {"weak ETag and a date", R"("etag":"W/\"weak\"")", false, "Sat, 12 Dec 2026 10:00:00 GMT"},
      {"weak ETag alone", R"("etag":"W/\"weak\"","last_modified":"none")", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first download: the package address fails, the spare one drops after 11 MiB.
    ASSERT_TRUE(simclient::configure(std::string(R"({"reset":true,"paths":{"/pkg/Veltro9.0.exe":{"status":500,"etag":"\"pkg\""},
        "/spare/Veltro9.0.exe":{"sequence":[{"drop_after":11534336,)") + c.spareValidators +
                                     R"(},{"status":503}]}}})"));
    useServerUrls();
    const int failedBefore = failed, succeededBefore = succeeded;
    model->startDownloadPlayer(false);
    ASSERT_TRUE(waitForOutcome());
    ASSERT_EQ(failedBefore + 1, failed);

    ASSERT_TRUE(simclient::configure(std::string(R"({"reset":true,"paths":{"/pkg/Veltro9.0.exe":{)") +
                                     (c.packageAddressAnswers ? R"("etag":"\"pkg\"")" : R"("status":500)") +
                                     R"(},"/spare/Veltro9.0.exe":{)" + c.spareValidators + "}}}"));
    const size_t eventsBefore = events.events().size();
    model->startDownloadPlayer(true);
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(succeededBefore + 1, succeeded);
    EXPECT_TRUE(packageIsWhole());
    auto reqs = simclient::requests(c.packageAddressAnswers ? "/pkg/Veltro9.0.exe" : "/spare/Veltro9.0.exe");
    ASSERT_FALSE(reqs.empty());
    EXPECT_EQ("bytes=11534336-", reqs.back().range);
    EXPECT_EQ(c.expectedIfRange, reqs.back().ifRange);
    bool resumed = false;
    auto ev = events.events();
    for (size_t i = eventsBefore; i < ev.size(); ++i)
      if (ev[i].find(L"addEvent download_success") == 0) resumed = ev[i].find(L"resumed_bytes=11534336") != std::wstring::npos;
    EXPECT_TRUE(resumed) << "the retry started from zero";
  }
}

}  // namespace

