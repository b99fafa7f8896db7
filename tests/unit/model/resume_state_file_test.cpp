// The resume state file on disk: replaced whole, never written through a planted link, read with a bound.
#include <gtest/gtest.h>

#include <windows.h>

#include "model/resume_state.h"
#include "model/resume_state_io.h"
#include "tests/support/host_links.h"
#include "tests/support/test_support.h"

using testing_support::readFileBytes;
using testing_support::TempDir;
using testing_support::writeFileBytes;

TEST(ResumeStateFile, WriteReplacesTheStateAndNeverFollowsALinkUnderTheTemporaryName) {
  TempDir dir;
  const std::wstring state = resumestate::statePathFor(dir.file(L"Veltro.exe"));
  const std::wstring victim = dir.file(L"victim.dll");
  ASSERT_TRUE(writeFileBytes(victim, "keep me"));
  ASSERT_TRUE(writeFileBytes(state, "old state"));
  // Another program of the user left a hard link to a file it cannot write under the temporary name.
  ASSERT_TRUE(CreateHardLinkW((state + L".new").c_str(), victim.c_str(), nullptr));

  ASSERT_TRUE(resumestate::writeStateFile(state, "new state\n"));
  EXPECT_EQ("keep me", readFileBytes(victim));
  std::string text;
  ASSERT_TRUE(resumestate::readStateFile(state, text));
  EXPECT_EQ("new state\n", text);
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((state + L".new").c_str())) << "temporary file left";

  resumestate::removeStateFile(state);
  EXPECT_FALSE(resumestate::readStateFile(state, text));
}

// An install folder made a junction in advance (a symbolic link under Wine): the state beside the
// package is neither written nor deleted where the link points.
TEST(ResumeStateFile, InstallFolderLinkedElsewhereIsNotWrittenOrCleanedThrough) {
  TempDir outside, drive;
  ASSERT_TRUE(writeFileBytes(outside.file(L"Veltro.exe.resume"), "keep me"));
  testing_support::PlantedLink install(drive.file(L"Veltro"), outside.path(), true);
  ASSERT_TRUE(install.made());
  const std::wstring state = resumestate::statePathFor(drive.file(L"Veltro\\Veltro.exe"));
  resumestate::removeStateFile(state);
  EXPECT_FALSE(resumestate::writeStateFile(state, "new state\n"));
  EXPECT_EQ("keep me", readFileBytes(outside.file(L"Veltro.exe.resume")));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(outside.file(L"Veltro.exe.resume.new").c_str()));
}

// The state is read as well as written in the install folder: a link or a second name planted under
// its name is not read (its text would steer the resume and its If-Range header).
TEST(ResumeStateFile, StateIsNotReadThroughALinkOrASecondName) {
  TempDir outside, dir;
  ASSERT_TRUE(writeFileBytes(outside.file(L"protected.txt"), "not yours"));
  const std::wstring state = resumestate::statePathFor(dir.file(L"Veltro.exe"));
  std::string text;
  {
    testing_support::PlantedLink link(state, outside.file(L"protected.txt"), false);
    ASSERT_TRUE(link.made());
    EXPECT_FALSE(resumestate::readStateFile(state, text));
    EXPECT_EQ("", text);
  }
  ASSERT_TRUE(CreateHardLinkW(state.c_str(), outside.file(L"protected.txt").c_str(), nullptr));
  EXPECT_FALSE(resumestate::readStateFile(state, text));
  EXPECT_EQ("", text);
}

TEST(ResumeStateFile, OversizedFileIsReadOnlyUpToTheBoundAndRefused) {
  TempDir dir;
  const std::wstring state = dir.file(L"Veltro.exe.resume");
  ASSERT_TRUE(writeFileBytes(state, std::string(1 << 20, 'x')));
  std::string text;
  ASSERT_TRUE(resumestate::readStateFile(state, text));
  EXPECT_EQ(resumestate::kMaxStateFileBytes + 1, text.size());
  resumestate::ResumeState parsed;
  EXPECT_NE(nullptr, resumestate::parse(text, parsed));
}
