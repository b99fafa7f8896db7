// Hostile skin files: a layout or image in the "skin" folder that fails validation is treated as
// absent (one log line, the embedded copy is used), and a window whose layout cannot be built at all
// never exists: its creation returns null without running onFinalMessage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/skin_files.h"
#include "tests/support/log_capture.h"
#include "tests/support/png_bytes.h"
#include "tests/support/skinned_windows.h"
#include "tests/support/test_support.h"
#include "ui/framework/image_cache.h"
#include "ui/framework/window_base.h"

using testing_support::LogCapture;
using testing_support::crc32;

namespace {

// Deletes itself after its window is gone, as the installer's windows do.
class SelfDeletingWindow : public fw::WindowBase {
 public:
  SelfDeletingWindow(std::wstring file, int* finals) : file_(std::move(file)), finals_(finals) {}

 protected:
  const wchar_t* windowClassName() const override { return L"uifw_self_deleting"; }
  std::wstring skinFile() const override { return file_; }
  void onFinalMessage(HWND) override {
    ++*finals_;
    delete this;
  }

 private:
  std::wstring file_;
  int* finals_;
};

std::string shippedMainLayout() {
  std::string bytes;
  EXPECT_TRUE(resources::readEmbeddedSkinFile(L"mainframe.xml", bytes));
  return bytes;
}

std::string randomBytes(size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (char& c : s) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return s;
}

struct BadFile {
  const char* what;
  std::string bytes;
  bool buildsLeniently;  // the embedded copy may hold it: logged and skipped, the rest is built
};

// The inputs that used to crash the installer, and others just past the limits.
std::vector<BadFile> badLayouts() {
  std::string main = shippedMainLayout();
  std::string deep = "<Window size=\"100,100\">";
  for (int i = 0; i < 40; ++i) deep += "<VerticalLayout>";
  for (int i = 0; i < 40; ++i) deep += "</VerticalLayout>";
  deep += "</Window>";
  std::string many = "<Window size=\"100,100\"><VerticalLayout>";
  for (int i = 0; i < 2100; ++i) many += "<Control/>";
  many += "</VerticalLayout></Window>";
  std::string huge = main;
  huge.replace(huge.find("size=\""), 6, "size=\"99999999999999999999,");
  return {
      {"truncated mid-tag", main.substr(0, main.find("<Button") + 12), false},
      {"random bytes", randomBytes(4000, 7), false},
      {"empty Window", "<Window/>", false},
      {"nesting past the limit", deep, false},
      {"controls past the limit", many, false},
      {"over the file size limit", main + std::string(300 * 1024, ' '), false},
      {"Include outside the skin", "<Window size=\"10,10\"><Include source=\"C:\\windows\\win.ini\"/></Window>", false},
      {"not UTF-8", "<Window size=\"10,10\"><Label text=\"\xC3(\"/></Window>", false},
      {"number past the limit", huge, true},
      {"unknown element", "<Window size=\"10,10\"><VerticalLayout><Blink/></VerticalLayout></Window>", true},
  };
}

class SkinOverride : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(testing_support::loadBuiltSkin()); }
  void TearDown() override {
    resources::setResourceFolder(L"");
    resources::clearSkinFiles();
  }
  testing_support::TempDir dir_;
};

}  // namespace

TEST_F(SkinOverride, BadMainLayoutBesideTheExecutableGivesTheEmbeddedWindow) {
  resources::setResourceFolder(dir_.path());
  for (const BadFile& bad : badLayouts()) {
    ASSERT_TRUE(testing_support::writeFileBytes(dir_.file(L"mainframe.xml"), bad.bytes)) << bad.what;
    LogCapture log;
    int finals = 0;
    auto* window = new SelfDeletingWindow(L"mainframe.xml", &finals);
    ASSERT_NE(nullptr, window->create(nullptr, nullptr, WS_POPUP, 0)) << bad.what;
    EXPECT_NE(nullptr, window->findControl(L"installnowbtn")) << bad.what;
    EXPECT_EQ(1u, log.countOf(L"skin file mainframe.xml ignored, the embedded copy is used: ")) << bad.what;
    EXPECT_EQ(1u, log.lines().size()) << bad.what << ": " << (log.lines().empty() ? L"" : log.lines().back());
    DestroyWindow(window->hwnd());
    EXPECT_EQ(1, finals) << bad.what;
  }
}

TEST_F(SkinOverride, WindowWithoutAnyUsableLayoutIsNeverCreated) {
  // No override and an unusable embedded copy: creation fails, the object still belongs to the
  // caller and onFinalMessage never ran (it used to run, and the caller's delete came second).
  for (const BadFile& bad : badLayouts()) {
    if (bad.buildsLeniently) continue;
    resources::storeSkinFile(L"broken.xml", bad.bytes);
    LogCapture log;
    int finals = 0;
    auto* window = new SelfDeletingWindow(L"broken.xml", &finals);
    EXPECT_EQ(nullptr, window->create(nullptr, nullptr, WS_POPUP, 0)) << bad.what;
    EXPECT_EQ(0, finals) << bad.what;
    EXPECT_EQ(nullptr, window->hwnd()) << bad.what;
    EXPECT_TRUE(log.contains(L"broken.xml")) << bad.what;  // never a silent failure
    delete window;
  }
}

TEST_F(SkinOverride, UndecodableOrHugeImageGivesTheEmbeddedImage) {
  std::string png;
  ASSERT_TRUE(resources::readEmbeddedSkinFile(L"common/msg_noice48.png", png));
  ASSERT_GT(png.size(), 33u);
  // The same PNG claiming 30000x30000 pixels, with its header checksum mended.
  std::string huge = png;
  const unsigned char side[4] = {0x00, 0x00, 0x75, 0x30};
  for (int i = 0; i < 4; ++i) huge[16 + i] = huge[20 + i] = static_cast<char>(side[i]);
  unsigned crc = crc32(huge.data() + 12, 17);
  for (int i = 0; i < 4; ++i) huge[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
  std::wstring problem;
  EXPECT_EQ(nullptr, fw::decodeImage(huge, &problem));
  EXPECT_EQ(L"image of 30000x30000 pixels", problem);

  resources::setResourceFolder(dir_.path());
  CreateDirectoryW(dir_.file(L"common").c_str(), nullptr);
  for (const std::string& bad : {randomBytes(3000, 3), huge, png.substr(0, png.size() / 2)}) {
    ASSERT_TRUE(testing_support::writeFileBytes(dir_.file(L"common\\msg_noice48.png"), bad));
    LogCapture log;
    fw::ImageCache cache;
    const fw::Image* image = cache.get(L"common/msg_noice48.png");
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(48, image->width);
    EXPECT_EQ(1u, log.countOf(L"skin file common/msg_noice48.png ignored, the embedded copy is used"));
  }
}
