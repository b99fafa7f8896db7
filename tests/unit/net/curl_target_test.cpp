// The libcurl route's package file lies in the install folder, which the user can change: a folder
// planted as a link elsewhere (a junction; a Unix symbolic link under Wine) gets no file, before any
// byte is asked of the server.
#include <gtest/gtest.h>

#include <windows.h>

#include "common/text.h"
#include "net/curl_downloader.h"
#include "tests/support/host_links.h"
#include "tests/support/test_support.h"

TEST(CurlTarget, PackageFileIsNotCreatedThroughALinkedFolder) {
  testing_support::TempDir outside, drive;
  ASSERT_TRUE(testing_support::writeFileBytes(outside.file(L"Veltro9.exe"), "protected"));
  testing_support::PlantedLink install(drive.file(L"Veltro9"), outside.path(), true);
  ASSERT_TRUE(install.made());
  VTCurlDownloader curl;
  // Port 9 on loopback: nothing answers, and the file must be refused before a request anyway.
  for (const wchar_t* name : {L"Veltro9\\Veltro9.exe", L"Veltro9\\new.exe"})
    EXPECT_FALSE(curl.downloadFile(common::toAnsi(drive.file(name)), "http://127.0.0.1:9/pkg.exe", nullptr)) << name;
  EXPECT_EQ("protected", testing_support::readFileBytes(outside.file(L"Veltro9.exe")));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(outside.file(L"new.exe").c_str()));
}
