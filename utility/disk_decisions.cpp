/*
 * Decides where and whether to install. scoreVolume rates a volume by its free megabytes, and
 * pickBestDrive returns the index of the highest score. isValidInstallPathWith normalises a path
 * and asks the caller's callback about its first three characters. It then checks the rest for
 * forbidden characters and for folder names that are empty or only spaces.
 */
#include <cwctype>

#include "utility/disk.h"

namespace helper {
namespace disk {
namespace {

std::wstring trimSpaces(const std::wstring& s) {
  size_t b = s.find_first_not_of(L' ');
  if (b == std::wstring::npos) return L"";
  return s.substr(b, s.find_last_not_of(L' ') - b + 1);
}

}  // namespace

double scoreVolume(const VolumeFacts& facts, bool& isSsd) {
  isSsd = false;
  if (!facts.freeSpaceKnown) return 0;
  // An unknown file system passes; a known one other than FAT32 or NTFS scores 0.
  if (facts.fileSystemKnown && facts.fileSystem != L"FAT32" && facts.fileSystem != L"NTFS") return 0;
  double score = facts.freeMb;
  isSsd = facts.ssd;
  // An SSD with more than 17408 MB free outranks nearly any disk: 20000 MB scores 20,000,000.
  if (isSsd && static_cast<long long>(score) > 17408) score *= 1000;
  return score;
}

int pickBestDrive(const std::vector<DriveScore>& drives) {
  int best = -1;
  double bestScore = -1;
  for (size_t i = 0; i < drives.size(); ++i) {
    // The comparison is strict, so ties keep the earliest drive. A score of 0 still beats the
    // starting -1, and an empty list gives -1.
    if (drives[i].score > bestScore) {
      bestScore = drives[i].score;
      best = static_cast<int>(i);
    }
  }
  return best;
}

std::wstring normalizePath(const std::wstring& path) {
  std::wstring out;
  out.reserve(path.size());
  for (wchar_t c : path) {
    // Slashes become backslashes, doubled ones collapse and outer ones are trimmed: "//Srv/X/"
    // becomes "srv\x".
    wchar_t ch = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(c));
    if (ch == L'\\' && !out.empty() && out.back() == L'\\') continue;  // collapse doubled separators
    out += ch;
  }
  size_t b = out.find_first_not_of(L'\\');
  if (b == std::wstring::npos) return L"";
  return out.substr(b, out.find_last_not_of(L'\\') - b + 1);
}

bool isValidInstallPathWith(const std::wstring& path,
                            const std::function<bool(const std::wstring& root)>& rootHasFreeSpace) {
  const std::wstring p = trimSpaces(normalizePath(path));
  if (p.size() < 3) return false;
  if (!rootHasFreeSpace || !rootHasFreeSpace(p.substr(0, 3))) return false;
  const std::wstring rest = trimSpaces(p.substr(3));
  if (rest.find_first_of(L"/:*?\"<>|") != std::wstring::npos) return false;
  size_t start = 0;
  for (size_t at = rest.find(L'\\'); at != std::wstring::npos; at = rest.find(L'\\', start)) {
    if (trimSpaces(rest.substr(start, at - start)).empty()) return false;
    start = at + 1;
  }
  return true;
}

}  // namespace disk
}  // namespace helper
