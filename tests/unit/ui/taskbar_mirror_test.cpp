// What the main window's taskbar button is told, step by step, through a recording button.
#include <gtest/gtest.h>

#include "tests/unit/ui/recording_taskbar.h"
#include "ui/taskbar_progress.h"

namespace {

using Calls = std::vector<std::string>;

class TaskbarMirrorTest : public ::testing::Test {
 protected:
  ui_test::TaskbarRecord record;
  ui_test::RecordingTaskbarButton button{&record};
  ui::TaskbarMirror mirror{&button};
};

TEST_F(TaskbarMirrorTest, ADownloadFromWaitingToFailureSendsOnlyChanges) {
  mirror.buttonCreated();
  EXPECT_EQ(Calls({"created"}), record.take());  // nothing to show yet
  mirror.waitingForDocument();
  EXPECT_EQ(Calls({"state:indeterminate"}), record.take());
  mirror.barValue(3);
  EXPECT_EQ(Calls({"state:normal", "value:3/100"}), record.take());
  mirror.barValue(3);
  mirror.barValue(31);
  EXPECT_EQ(Calls({"value:31/100"}), record.take());
  // The download-error box: paused while it is open, normal again after the retry.
  mirror.downloadErrorBoxOpen(true);
  EXPECT_EQ(Calls({"state:paused"}), record.take());
  mirror.barValue(40);  // values keep arriving while paused; the button stays paused
  EXPECT_EQ(Calls({"value:40/100"}), record.take());
  mirror.downloadErrorBoxOpen(false);
  EXPECT_EQ(Calls({"state:normal"}), record.take());
  // Waiting again (the version lookup): no value, which would switch the button back to normal.
  mirror.waitingForDocument();
  EXPECT_EQ(Calls({"state:indeterminate"}), record.take());
  mirror.barValue(40);  // the same number as before, sent again after the indeterminate state
  EXPECT_EQ(Calls({"state:normal", "value:40/100"}), record.take());
  mirror.barValue(250);  // out of range values are clamped
  EXPECT_EQ(Calls({"value:100/100"}), record.take());
  mirror.failed();
  EXPECT_EQ(Calls({"state:error"}), record.take());
  mirror.barValue(64);  // the failure stays visible
  EXPECT_EQ(Calls({"value:64/100"}), record.take());
}

TEST_F(TaskbarMirrorTest, TheCheckOfTheWholePackageIsWorkWithoutAnEndNotAFullBar) {
  mirror.buttonCreated();
  mirror.barValue(63);  // the download filled its part of the bar
  record.take();
  mirror.checkingPackage();
  EXPECT_EQ(Calls({"state:indeterminate"}), record.take());
  // Refused: the next route downloads again and the bar takes over.
  mirror.barValue(5);
  EXPECT_EQ(Calls({"state:normal", "value:5/100"}), record.take());
  mirror.checkingPackage();
  EXPECT_EQ(Calls({"state:indeterminate"}), record.take());
  mirror.barValue(64);  // accepted: the installation's simulated progress
  EXPECT_EQ(Calls({"state:normal", "value:64/100"}), record.take());
}

TEST_F(TaskbarMirrorTest, NothingBeforeTheButtonExistsThenEverythingAtOnceAndAgainAfterAShellRestart) {
  mirror.waitingForDocument();
  mirror.barValue(12);
  mirror.downloadErrorBoxOpen(true);
  EXPECT_TRUE(record.take().empty());
  mirror.buttonCreated();
  EXPECT_EQ(Calls({"created", "state:paused", "value:12/100"}), record.take());
  mirror.buttonCreated();  // the shell restarted: its new button knows nothing
  EXPECT_EQ(Calls({"created", "state:paused", "value:12/100"}), record.take());
}

TEST_F(TaskbarMirrorTest, ABoxFlashesTheButtonOnlyWhenTheWindowIsNotInFront) {
  struct Case {
    bool created, inFront;
    Calls calls;
  } cases[] = {
      {true, false, {"flash"}},
      {true, true, {}},
      {false, false, {"flash"}},  // flashing needs no taskbar object
  };
  for (const Case& c : cases) {
    ui_test::TaskbarRecord r;
    ui_test::RecordingTaskbarButton b(&r);
    ui::TaskbarMirror m(&b);
    if (c.created) m.buttonCreated();
    r.take();
    m.boxNeedsUser(c.inFront);
    EXPECT_EQ(c.calls, r.take()) << "created " << c.created << " in front " << c.inFront;
  }
}

}  // namespace
