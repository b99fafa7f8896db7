// What the progress pages show: bar values, byte and status labels, the simulated install and game
// install steps and the game download label. Pure functions of plain numbers; any thread.
#pragma once
#include <cstdint>
#include <string>

namespace ui {

// Bar of the progress page for a download percentage (0-100, clamped): the download fills 0-63;
// at least 3 unless the language is Arabic.
int downloadBarValue(int percent, bool arabic);

// "12.50M/380.25M"; below 1024 received bytes the number is left out ("B/0.95M").
std::wstring byteCountLabel(uint32_t received, uint32_t total);

// `downloadingText` + "(" [+ number + "%)"]; Arabic stops after "(".
std::wstring downloadStatusLabel(const std::wstring& downloadingText, int percent, uint32_t received,
                                 uint32_t total, bool arabic);

// The value kept in progressPercent after a download report: the percentage, at least 1 and at most
// 99 (only the download's success, after the package's check, makes it 100: the installer runs).
int reportedProgressPercent(int percent);

// One tick of the simulated installation (every 1500 ms): returns the bar value and advances `tick`.
int installTimerStep(int& tick);

// One tick of the simulated game installation (timer 800). `step` is the process-wide counter;
// `finished` tells the caller to stop the timer. Returns the bar value.
int apkTimerStep(int& step, bool& finished);

// Game download: whether a progress report is passed on to the UI thread (at most once a second,
// but always for the final block of a download with a known total; `total` -1: unknown).
bool shouldPostApkProgress(uint32_t now, uint32_t lastTick, int64_t received, int64_t total);

// Percentage of a game download, 0 when the total is unknown.
int apkPercent(int64_t received, int64_t total);
// Game bar value for a download percentage: 3 for 1-2, never above 99.
int apkBarValue(int percent);
// "Downloading Puzzle (1/2)：12M / 380M (<c #268fd6>3%</c>)"; the count part only for 2+ games.
std::wstring apkProgressLabel(const std::wstring& downloadingText, const std::wstring& gameName, int gameIndex,
                              int gameCount, int64_t received, int64_t total);

// The six rotating tip ids, and the id for a tip index (taken modulo 6).
const wchar_t* tipTextId(int index);
const int kTipCount = 6;

}  // namespace ui
