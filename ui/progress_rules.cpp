#include "ui/progress_rules.h"

#include "common/text.h"

namespace ui {

namespace {

// Rounds to single precision even where the x87 unit keeps intermediates wider.
float single(float value) {
  volatile float stored = value;
  return stored;
}

// `value` (not negative) with `decimals` (1 or 2) digits after the point, as printf's "%.1f" or "%.2f"
// writes it: rounded to the nearest, a tie to the even last digit. Written out because printf would
// bring the C runtime's formatting engine into the executable. A float times 10 or 100 is exact in a
// double, so a tie is a real one.
std::wstring fixedPoint(float value, int decimals) {
  const unsigned scale = decimals == 1 ? 10u : 100u;
  const double scaled = static_cast<double>(value) * scale;
  unsigned long long whole = static_cast<unsigned long long>(scaled);
  const double fraction = scaled - static_cast<double>(whole);
  if (fraction > 0.5 || (fraction == 0.5 && (whole & 1))) ++whole;
  std::wstring digits = common::decimal(whole % scale);
  digits.insert(0, static_cast<size_t>(decimals) - digits.size(), L'0');
  return common::decimal(whole / scale) + L"." + digits;
}

}  // namespace

int downloadBarValue(int percent, bool arabic) {
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  float value = single(static_cast<float>(percent) * 0.63f);  // 100 % gives exactly 63
  if (value < 1.0f) value = static_cast<float>(percent);
  if (!arabic && value < 3.0f) value = 3.0f;
  return static_cast<int>(value);
}

std::wstring byteCountLabel(uint32_t received, uint32_t total) {
  std::wstring totalText = fixedPoint(single(static_cast<float>(total) / 1048576.0f), 2);
  std::wstring receivedText;
  const wchar_t* unit = L"B";
  if (received >= 1048576u) {
    receivedText = fixedPoint(single(static_cast<float>(received) / 1048576.0f), 2);
    unit = L"M";
  } else if (received >= 1024u) {
    receivedText = fixedPoint(single(static_cast<float>(received) / 1024.0f), 2);
    unit = L"KB";
  }
  return receivedText + unit + L"/" + totalText + L"M";
}

std::wstring downloadStatusLabel(const std::wstring& downloadingText, int percent, uint32_t received,
                                 uint32_t total, bool arabic) {
  std::wstring label = downloadingText + L"(";
  if (arabic) return label;
  if (percent != 0) {
    label += common::decimal(percent);
  } else {
    float ratio = total ? single(static_cast<float>(received) / static_cast<float>(total)) : 0.0f;
    if (ratio > 0.0099999f) {
      label += fixedPoint(ratio, 1);
    } else {
      label += L"0";
    }
  }
  return label + L"%)";
}

int reportedProgressPercent(int percent) {
  // 100 means the installer runs (set when the download has succeeded): a download that reports all
  // its bytes still has its package checked, and closing then must still offer to end the run.
  if (percent > 99) return 99;
  return percent > 1 ? percent : 1;
}

int installTimerStep(int& tick) {
  if (tick >= 36) tick = 36;
  int bar = 64 + tick;
  tick += 2;
  return bar;
}

int apkTimerStep(int& step, bool& finished) {
  finished = false;
  int old = step;
  step = step + 1;
  if (old == 0 || old == 1) {
    step = 3;
  } else if (step >= 98) {
    step = 98;
    finished = true;
  }
  return step;
}

bool shouldPostApkProgress(uint32_t now, uint32_t lastTick, int64_t received, int64_t total) {
  // Without a known total no block is known to be the last: the time alone decides.
  const bool last = total > 0 && received >= total;
  return last || now - lastTick >= 1000u;
}

int apkPercent(int64_t received, int64_t total) {
  if (total <= 0 || received < 0) return 0;
  double percent = static_cast<double>(received) / static_cast<double>(total) * 100.0;
  if (percent > 100.0) percent = 100.0;
  return static_cast<int>(percent);
}

int apkBarValue(int percent) {
  if (percent == 1 || percent == 2) return 3;
  if (percent > 99) return 99;
  return percent;
}

std::wstring apkProgressLabel(const std::wstring& downloadingText, const std::wstring& gameName, int gameIndex,
                              int gameCount, int64_t received, int64_t total) {
  std::wstring label = downloadingText + L" " + gameName;
  if (gameCount >= 2) {
    label += L" (" + common::decimal(gameIndex) + L"/" + common::decimal(gameCount) + L")\xFF1A";
  } else {
    label += L"\xFF1A";
  }
  int64_t receivedMb = received / 1048576;
  int64_t totalMb = total / 1048576;
  if (receivedMb != 0) {
    label += common::decimal(receivedMb) + L"M / ";
  } else {
    label += common::decimal(received / 1024) + L"KB / ";
  }
  label += common::decimal(totalMb) + L"M (<c #268fd6>" + common::decimal(apkPercent(received, total)) + L"%</c>)";
  return label;
}

const wchar_t* tipTextId(int index) {
  static const wchar_t* const kTips[kTipCount] = {L"turn_tip_1", L"turn_tip_2", L"turn_tip_3",
                                                  L"turn_tip_4", L"turn_tip_5", L"turn_tip_6"};
  int i = index % kTipCount;
  if (i < 0) i += kTipCount;
  return kTips[i];
}

}  // namespace ui
