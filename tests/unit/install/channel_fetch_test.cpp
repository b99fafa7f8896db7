// The channel's open-id configuration and the channel files, fetched from a loopback server.
#include <gtest/gtest.h>

#include "config/config_imp.h"
#include "model/channel_settings.h"
#include "model/downloader_model.h"
#include "tests/support/test_support.h"
#include "tests/unit/install/install_test_util.h"
#include "tests/support/loopback_http.h"
#include "utility/ufile.h"

using testing_support::LoopbackHttp;

namespace {

// The loopback server's reply to the fetch: one game entry that ends up in the caller's game list,
// plus the title and run-app values that end up in the caller's settings.
const char kDocument[] =
    "{\"title\":\"Sim Title\",\"runapp\":\"com.sim.game\",\"result\":[{\"gameid\":\"g1\",\"packagename\":\"com.sim.game\"}]}";
// The only path the fetch asks for under the endpoint base; the first test checks that it is the
// single request made when the first try succeeds.
const char kDocumentPath[] = "/player_files/openidconfig/35058.data";

class ChannelFetch : public ::testing::Test {
 protected:
  // Points the endpoint base at the loopback server so the fetch reaches it, and keeps the old
  // base for TearDown. Title and runApp are cleared because the model is a process-wide instance
  // and an earlier test may have set them, which would spoil the check that the fetch leaves them
  // empty.
  void SetUp() override {
    model = DownloaderModel::instance();
    model->title.clear();
    model->runApp.clear();
    savedBase = ConfigImp::instance()->getEndpointBase();
    ConfigImp::instance()->setEndpointBase(server.base());
  }
  // Puts the saved base back and clears the shared model again, so no later test in the process
  // sees this server's address or these values.
  void TearDown() override {
    ConfigImp::instance()->setEndpointBase(savedBase);
    model->title.clear();
    model->runApp.clear();
  }
  LoopbackHttp server;
  DownloaderModel* model = nullptr;
  std::wstring savedBase;
};

}  // namespace

// The fetch fills the caller's game list and settings and leaves the model alone: the worker posts
// them to the model, on the UI thread.
TEST_F(ChannelFetch, DocumentFillsTheGamesAndTheSettings) {
  server.on(kDocumentPath, {{200, kDocument}});
  install_test::LogCapture log;
  GameList games;
  ChannelSettings settings;
  EXPECT_TRUE(model->_getPackageByOpenID(games, settings));
  // A single request shows that the first try succeeded and no second path was taken.
  EXPECT_EQ(std::vector<std::string>{kDocumentPath}, server.requests());
  ASSERT_EQ(1u, games.size());
  EXPECT_EQ(L"g1", games[0].gameId);
  EXPECT_EQ(L"Sim Title", settings.title);
  EXPECT_EQ(L"com.sim.game", settings.runApp);
  // The fetch writes only to the caller's objects; the model changes only once setChannelSettings
  // is called, which is what the next two checks show.
  EXPECT_EQ(L"", model->title);
  model->setChannelSettings(settings);
  EXPECT_EQ(L"Sim Title", model->title);
  EXPECT_EQ(L"com.sim.game", model->runApp);
  EXPECT_TRUE(log.contains(L"DownloaderModel::_getPackageByOpenID|start get package."));
  EXPECT_FALSE(log.contains(L"get package data by vtcurl"));
}

TEST_F(ChannelFetch, WinInetFailureFallsBackToLibcurl) {
  // Replies are served in order, so the first request gets 500 and only a second try, the one
  // logged as "by vtcurl", receives the document; the call still succeeds and fills both outputs.
  server.on(kDocumentPath, {{500, "busy"}, {200, kDocument}});
  install_test::LogCapture log;
  GameList games;
  ChannelSettings settings;
  EXPECT_TRUE(model->_getPackageByOpenID(games, settings));
  EXPECT_TRUE(log.contains(L"DownloaderModel::_getPackageByOpenID|get package data by vtcurl "));
  EXPECT_EQ(L"Sim Title", settings.title);
  EXPECT_EQ(1u, games.size());
}

TEST_F(ChannelFetch, NoDocumentGivesNoSettings) {
  // With only a 404 queued the fetch reports failure, and the outputs keep their empty defaults
  // rather than holding partial data.
  server.on(kDocumentPath, {{404, "gone"}});
  GameList games;
  ChannelSettings settings;
  EXPECT_FALSE(model->_getPackageByOpenID(games, settings));
  EXPECT_TRUE(games.empty());
  EXPECT_EQ(L"", settings.title);
}

TEST(ChannelFiles, DownloadWritesTheFileAndAFailureLeavesNone) {
  LoopbackHttp server;
  server.on("/img/h.jpg", {{200, std::string(3000, 'j')}});
  testing_support::TempDir dir;
  ChannelSettingsIo io = defaultChannelSettingsIo();
  // The download writes the whole 3000-byte body to the target path and returns true.
  EXPECT_TRUE(io.download(server.base() + L"/img/h.jpg", dir.file(L"launch_1920.jpg")));
  EXPECT_EQ(std::string(3000, 'j'), testing_support::readFileBytes(dir.file(L"launch_1920.jpg")));
  // This path is not registered with the server. The download returns false and must not create
  // the target file, not even an empty one.
  EXPECT_FALSE(io.download(server.base() + L"/img/missing.jpg", dir.file(L"launch_1080.jpg")));
  EXPECT_FALSE(utility::ufile::fileExists(dir.file(L"launch_1080.jpg")));
}

// A reinstall keeps the icon of the earlier one when the new download fails; a good one replaces it.
TEST(ChannelFiles, AFailedDownloadKeepsTheFileAlreadyThere) {
  LoopbackHttp server;
  server.on("/img/new.ico", {{200, std::string(2000, 'n')}});
  testing_support::TempDir dir;
  const std::wstring icon = dir.file(L"Game.ico");
  // An earlier file is already in place, so the test can tell whether a failed download leaves it
  // alone or overwrites it.
  ASSERT_TRUE(testing_support::writeFileBytes(icon, "old icon"));
  ChannelSettingsIo io = defaultChannelSettingsIo();
  EXPECT_FALSE(io.download(server.base() + L"/img/missing.ico", icon));
  EXPECT_EQ("old icon", testing_support::readFileBytes(icon));
  EXPECT_TRUE(io.download(server.base() + L"/img/new.ico", icon));
  EXPECT_EQ(std::string(2000, 'n'), testing_support::readFileBytes(icon));

  // Lists the folder with "*" and counts only non-directory entries, which leaves out "." and
  // "..". Exactly one file, Game.ico, must remain, so the download may not leave its temporary
  // file behind after either the failure or the success.
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(dir.file(L"*").c_str(), &found);
  ASSERT_NE(INVALID_HANDLE_VALUE, search);
  int files = 0;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  EXPECT_EQ(1, files) << "no temporary file is left beside the target";
}
