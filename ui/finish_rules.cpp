/*
 * Chooses the step after a successful install from the first game in the list only, and builds the
 * argument string handed to the emulator. Also gives the main window's font sizes for a locale.
 */
#include "ui/finish_rules.h"

namespace ui {

FinishPlan planAfterInstall(const GameList& games, bool playerExisted, const std::wstring& jumpPage) {
  FinishPlan plan;
  if (games.empty()) {
    plan.kind = FinishPlan::kLaunchPlayer;
    // The jump page opens only for a freshly installed player with a page given.
    plan.openJumpPage = !playerExisted && !jumpPage.empty();
    return plan;
  }
  const GameEntry& e = games.front();
  const std::wstring head = L"apk=|show=true|package=" + e.packageName;
  if (e.fromAppStore) {
    plan.kind = FinishPlan::kRunPlayerAndQuit;
    plan.runArguments = head + L"|downloadapkurl=" + e.apkUrl + L";S.package=" + e.packageName + L";S.appname=" +
                        e.name + L";S.appicon=" + e.gameSltUrl + L";S.appsize=96";
  } else if (!e.gameId.empty()) {
    plan.kind = FinishPlan::kRunPlayerAndQuit;
    plan.runArguments = head + L"|downloadgameid=" + e.gameId;
  } else if (e.packageName.empty() || !e.apkUrl.empty()) {
    plan.kind = FinishPlan::kDownloadGames;
  } else {
    plan.kind = FinishPlan::kRunPlayerAndQuit;
    plan.runArguments = head + L"|downloadpackage=" + e.packageName;
  }
  return plan;
}

FontSizes mainFontSizes(const std::wstring& locale) {
  // Thai raises every size by one pixel, e.g. default 12 becomes 13 and the last size 32 becomes
  // 33.
  FontSizes sizes = {12, {12, 14, 16, 18, 20, 22, 24, 28, 32}};
  if (locale == L"th_TH") {
    sizes.defaultSize += 1;
    for (int& s : sizes.sizes) s += 1;
  }
  return sizes;
}

}  // namespace ui
