/*
 * Decides what the install-path page does with a folder. tidyInstallPath normalises typed text,
 * and withProductFolders appends the product folders where the path does not already name them.
 * decidePathAdvice picks one advice in a fixed order, and checkInstallConditions returns the first
 * failing precondition. Disk facts arrive as values or callables, so each function depends only on
 * its arguments.
 */
#include "ui/install_path_rules.h"

#include <cwctype>

namespace ui {

namespace {

// Lowers each character with std::towlower under the current C locale.
std::wstring lowerCopy(const std::wstring& s) {
  std::wstring out(s);
  for (auto& c : out) c = static_cast<wchar_t>(std::towlower(c));
  return out;
}

// Only the first match counts: "Veltro\Veltro9\" searched for "Veltro" matches at 0 and gives
// false, although the word occurs again later.
bool occursAfterFirstCharacter(const std::wstring& haystack, const std::wstring& needle) {
  if (needle.empty()) return false;
  size_t pos = haystack.find(needle);
  return pos != std::wstring::npos && pos > 0;
}

// Drive letters compare case-insensitively ("d:" is the same drive as "D:").
bool sameDrivePrefix(const std::wstring& a, const std::wstring& b) {
  // A string shorter than two characters never matches a drive.
  if (a.size() < 2 || b.size() < 2) return false;
  return lowerCopy(a.substr(0, 2)) == lowerCopy(b.substr(0, 2));
}

}  // namespace

// Trace: "  D:/a//b " becomes "  D:\a\\b ", then "  D:\a\b ", is trimmed to "D:\a\b" and ends as
// "D:\a\b\".
void tidyInstallPath(std::wstring& path) {
  for (auto& c : path) {
    if (c == L'/') c = L'\\';
  }
  std::wstring single;
  single.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == L'\\' && i + 1 < path.size() && path[i + 1] == L'\\') {
      single += L'\\';
      ++i;  // one pass from the left: "\\\" becomes "\\"
      continue;
    }
    single += path[i];
  }
  size_t first = single.find_first_not_of(L' ');
  // Empty or spaces-only input ends empty, with no backslash added.
  if (first == std::wstring::npos) {
    path.clear();
    return;
  }
  size_t last = single.find_last_not_of(L' ');
  path = single.substr(first, last - first + 1);
  if (!path.empty() && path.back() != L'\\') path += L'\\';
}

std::wstring withProductFolders(const std::wstring& path, const FolderNames& names,
                                const std::function<bool(const std::wstring&)>& isDriveRoot) {
  std::wstring q = path;
  if (q.empty() || q.back() != L'\\') q += L'\\';
  // A drive root such as "E:\" always gets the install folder name appended.
  if (isDriveRoot && isDriveRoot(q)) return q + names.installFolderName;
  std::wstring lower = lowerCopy(q);
  size_t corvane = lower.find(L"corvane");
  // The literal has 7 characters, so this holds only when it ends just before the final "\":
  // "D:\Corvane\" has it at 3, 3+7 = 10 = 11-1, and gets the sub-folder name. The match ignores
  // case.
  if (corvane != std::wstring::npos && corvane + 7 == q.size() - 1) return q + names.subFolderName;
  // Matched case-sensitively on q: "D:\Games\" gets the install folder added, while "D:\Veltro\"
  // comes back unchanged.
  if (!occursAfterFirstCharacter(q, names.productWord) && !occursAfterFirstCharacter(q, L"zozorede")) {
    return q + names.installFolderName;
  }
  return q;
}

const wchar_t* installCheckTextId(InstallCheck check) {
  switch (check) {
    case InstallCheck::kProtocolNotAccepted:
      return L"MsgBox_accept_protocol";
    case InstallCheck::kInvalidPath:
      return L"MsgBox_error_path";
    case InstallCheck::kDiskNotEnough:
      return L"MsgBox_disk_notEnough";
    case InstallCheck::kOk:
      break;
  }
  return L"";
}

// The order decides which failure is reported; the space check is skipped when the emulator is
// installed, e.g. 4000 MiB free with none installed gives kDiskNotEnough.
InstallCheck checkInstallConditions(bool protocolAccepted, bool pathValid, double freeMb, bool emulatorInstalled) {
  if (!protocolAccepted) return InstallCheck::kProtocolNotAccepted;
  if (!pathValid) return InstallCheck::kInvalidPath;
  if (freeMb < kInstallMinFreeMb && !emulatorInstalled) return InstallCheck::kDiskNotEnough;
  return InstallCheck::kOk;
}

PathAdvice decidePathAdvice(const PathAdviceInput& in, const std::function<bool(const std::wstring& drive)>& isSsdDrive,
                            const std::function<double(const std::wstring& path)>& usableFreeSpaceMb) {
  // A recommended "D:\Veltro\..." and a chosen "d:\x" share a drive, so this advice wins without
  // any disk query.
  if (in.recommendedPath.size() > 2 && sameDrivePrefix(in.recommendedPath, in.path)) {
    return PathAdvice::kSameDriveAsRecommended;
  }
  if (in.suggestSsd && in.recommendedOnSsd && !in.recommendedPath.empty()) {
    // The drive is the path's first two characters; a missing callable counts as "not an SSD".
    bool ssd = isSsdDrive ? isSsdDrive(in.path.substr(0, 2)) : false;
    if (!ssd) return PathAdvice::kSuggestSsd;
  }
  // A missing callable counts as no space; for example, 17000 MiB is below 17408 and gives
  // kSuggestSpace.
  double usable = usableFreeSpaceMb ? usableFreeSpaceMb(in.path) : 0.0;
  if (usable < kAdviceMinFreeMb) return PathAdvice::kSuggestSpace;
  return PathAdvice::kNone;
}

std::wstring driveLetterOf(const std::wstring& path) { return path.empty() ? std::wstring() : path.substr(0, 1); }

}  // namespace ui
