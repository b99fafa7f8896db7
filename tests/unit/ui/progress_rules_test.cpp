/*
 * Table-driven checks of the pure progress helpers behind the main window's bars and labels: the
 * download bar value, byte-count and status labels, the percent reported outward, the simulated
 * install and game-install timers, the throttle on game-progress posts, and the game labels and
 * tip ids. Each row goes through one call and streams its inputs on failure, so a broken row can
 * be told apart.
 */
#include <gtest/gtest.h>

#include "ui/progress_rules.h"

namespace {

// Download progress fills only 0..63 of the bar. Without Arabic, every percent from -1 to 6 gives
// 3, 50 gives 31, and 100 or 250 gives 63. With Arabic, 0 gives 0 and 1 or 2 gives 1.
TEST(ProgressRules, DownloadBarValue) {
  struct Case {
    int percent;
    bool arabic;
    int bar;
  } cases[] = {
      {0, false, 3},  {1, false, 3},   {4, false, 3},   {5, false, 3},  {6, false, 3},    {50, false, 31},
      {99, false, 62}, {100, false, 63}, {1, true, 1},   {2, true, 1},   {0, true, 0},     {50, true, 31},
      {100, true, 63}, {-1, false, 3},  {250, false, 63},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.bar, ui::downloadBarValue(c.percent, c.arabic)) << c.percent << " arabic=" << c.arabic;
  }
}

// Below 1024 received bytes the received side is a bare "B" with no number. From 1024 it is KB
// with two decimals, up to 1048576 where it becomes M. The total is always in M: for example
// 13107200 / 1048576 = 12.50.
TEST(ProgressRules, ByteCountLabel) {
  struct Case {
    uint32_t received, total;
    const wchar_t* label;
  } cases[] = {
      {500, 1000000, L"B/0.95M"},
      {0, 1048576, L"B/1.00M"},
      {1023, 1048576, L"B/1.00M"},
      {1024, 1048576, L"1.00KB/1.00M"},
      {1048575, 2097152, L"1024.00KB/2.00M"},
      {1048576, 2097152, L"1.00M/2.00M"},
      {13107200, 398721024, L"12.50M/380.25M"},
      {4294967295u, 4294967295u, L"4096.00M/4096.00M"},
      // Ties round to the even digit, as printf does: 1.125, 1.375 and 380.125 are exact.
      {1179648, 398589952, L"1.12M/380.12M"},
      {1441792, 1245184, L"1.38M/1.19M"},
      {1152, 1048576, L"1.12KB/1.00M"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.label, ui::byteCountLabel(c.received, c.total));
}

// A nonzero percent is printed as a whole number. With percent 0 and known counts, the
// received/total fraction itself is shown with one decimal, so 25 of 100 gives 0.2 and 999 of 1000
// gives 1.0.
TEST(ProgressRules, DownloadStatusLabel) {
  struct Case {
    int percent;
    uint32_t received, total;
    bool arabic;
    const wchar_t* label;
  } cases[] = {
      {0, 500, 1000000, false, L"Downloading...(0%)"},
      {37, 370, 1000, false, L"Downloading...(37%)"},
      {100, 1000, 1000, false, L"Downloading...(100%)"},
      {0, 0, 0, false, L"Downloading...(0%)"},        // the libcurl path has no counts
      {0, 100, 10000, false, L"Downloading...(0.0%)"},  // ratio 0.01 exceeds 0.0099999
      {0, 25, 100, false, L"Downloading...(0.2%)"},      // a tie rounds to the even digit
      {0, 75, 100, false, L"Downloading...(0.8%)"},
      {0, 999, 1000, false, L"Downloading...(1.0%)"},
      {37, 370, 1000, true, L"Downloading...("},       // Arabic: no number
      {0, 0, 0, true, L"Downloading...("},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.label, ui::downloadStatusLabel(L"Downloading...", c.percent, c.received, c.total, c.arabic));
  }
}

TEST(ProgressRules, ReportedPercentIsAtLeastOneAndBelowTheInstallersHundred) {
  // The outward percent is clamped to 1..99, so out-of-range input is folded in too.
  EXPECT_EQ(1, ui::reportedProgressPercent(0));
  EXPECT_EQ(1, ui::reportedProgressPercent(1));
  EXPECT_EQ(1, ui::reportedProgressPercent(-1));
  EXPECT_EQ(2, ui::reportedProgressPercent(2));
  EXPECT_EQ(99, ui::reportedProgressPercent(99));
  EXPECT_EQ(99, ui::reportedProgressPercent(100));  // all bytes there: the package is still checked
  EXPECT_EQ(99, ui::reportedProgressPercent(4700));
}

// Each tick adds 2 from a start of 64, so 64 + 2·17 = 98 at index 17, then 100 is held.
TEST(ProgressRules, InstallSimulationClimbsToHundredAndStays) {
  int tick = 0;
  std::vector<int> bars;
  for (int i = 0; i < 25; ++i) bars.push_back(ui::installTimerStep(tick));
  EXPECT_EQ(64, bars[0]);
  EXPECT_EQ(66, bars[1]);
  EXPECT_EQ(98, bars[17]);
  EXPECT_EQ(100, bars[18]);  // after 19 ticks = 28.5 s
  for (size_t i = 18; i < bars.size(); ++i) EXPECT_EQ(100, bars[i]);
}

TEST(ProgressRules, GameInstallSimulationRunsThreeToNinetyEightThenStops) {
  int step = 0;
  bool finished = false;
  std::vector<int> bars;
  while (!finished && bars.size() < 200) bars.push_back(ui::apkTimerStep(step, finished));
  ASSERT_EQ(96u, bars.size());  // 3, 4, ..., 98
  EXPECT_EQ(3, bars.front());
  EXPECT_EQ(4, bars[1]);
  EXPECT_EQ(97, bars[bars.size() - 2]);
  EXPECT_EQ(98, bars.back());
  // The counter is process-wide: a second game stops at 98 on its first tick.
  EXPECT_EQ(98, ui::apkTimerStep(step, finished));
  EXPECT_TRUE(finished);
  // A counter at 1 jumps to 3 as well.
  step = 1;
  EXPECT_EQ(3, ui::apkTimerStep(step, finished));
  EXPECT_FALSE(finished);
}

// A post passes once 1000 ms have gone since the last one, or at once when received equals total.
// The unsigned difference survives the tick counter wrapping: 5 - 4294967000 is 301.
TEST(ProgressRules, GameProgressIsThrottledButTheLastBlockPasses) {
  struct Case {
    uint32_t now, last;
    int64_t received, total;
    bool post;
  } cases[] = {
      {1500, 1000, 10, 100, false}, {1999, 1000, 10, 100, false}, {2000, 1000, 10, 100, true},
      {1500, 1000, 100, 100, true}, {5, 4294967000u, 10, 100, false},  // tick wrap: 301 ms
      // Unknown total: no block is known to be the last, the time alone decides.
      {900, 0, 10, -1, false},      {1000, 0, 10, -1, true}, {900, 0, 10, 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.post, ui::shouldPostApkProgress(c.now, c.last, c.received, c.total)) << c.now << " " << c.last;
  }
}

// The game bar lifts 1..3 to 3 and caps 100 at 99. apkPercent truncates, so 921600 / 2097152 =
// 0.439 gives 43, and a zero total gives 0.
TEST(ProgressRules, GameBarAndPercent) {
  struct Case {
    int percent, bar;
  } cases[] = {{0, 0}, {1, 3}, {2, 3}, {3, 3}, {50, 50}, {99, 99}, {100, 99}};
  for (const auto& c : cases) EXPECT_EQ(c.bar, ui::apkBarValue(c.percent)) << c.percent;
  EXPECT_EQ(43, ui::apkPercent(921600, 2097152));
  EXPECT_EQ(0, ui::apkPercent(5, 0));
  EXPECT_EQ(100, ui::apkPercent(10, 10));
}

// "(index/count)" appears only when count exceeds 1. Received bytes show as KB below a megabyte
// (921600 / 1024 = 900), otherwise as whole M, and 5 GiB shows as 5120M.
TEST(ProgressRules, GameProgressLabel) {
  struct Case {
    int index, count;
    int64_t received, total;
    const wchar_t* label;
  } cases[] = {
      {1, 1, 921600, 2097152, L"Downloading Puzzle\xFF1A" L"900KB / 2M (<c #268fd6>43%</c>)"},
      {1, 1, 12LL * 1048576, 380LL * 1048576, L"Downloading Puzzle\xFF1A" L"12M / 380M (<c #268fd6>3%</c>)"},
      {2, 3, 0, 0, L"Downloading Puzzle (2/3)\xFF1A" L"0KB / 0M (<c #268fd6>0%</c>)"},
      {1, 2, 5LL * 1073741824, 5LL * 1073741824, L"Downloading Puzzle (1/2)\xFF1A" L"5120M / 5120M (<c #268fd6>100%</c>)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.label, ui::apkProgressLabel(L"Downloading", L"Puzzle", c.index, c.count, c.received, c.total));
  }
}

// Indexes wrap modulo six, so 6 maps back to turn_tip_1.
TEST(ProgressRules, TipsRotateOverSixIds) {
  EXPECT_STREQ(L"turn_tip_1", ui::tipTextId(0));
  EXPECT_STREQ(L"turn_tip_6", ui::tipTextId(5));
  EXPECT_STREQ(L"turn_tip_1", ui::tipTextId(6));
}

}  // namespace
