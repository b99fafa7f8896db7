// Drive and volume questions behind the install folder: candidate drives, free space, solid-state
// detection, the best drive, path checks, and desktop shortcuts. Stateless; any thread
// (createShortcut needs COM initialised on its thread). Decisions are split from the Win32 queries so
// they can be checked over plain inputs.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace helper {
namespace disk {

// ---- Win32 queries ----
// Roots ("C:\") of the fixed drives, in the order the system lists them.
std::vector<std::wstring> listInstallDrives();
// "C:" is a solid-state drive (TRIM enabled); false when it cannot be opened or queried.
bool isSsdDrive(const std::wstring& drive);
double volumeScore(const std::wstring& root, bool& isSsd);
// Root of the best fixed drive; empty when there is none.
std::wstring bestInstallDrive(bool& isSsd);
// Megabytes available to the caller on the drive of `path` (its first three characters); 0 on failure.
double freeSpaceMb(const std::wstring& path);
// As freeSpaceMb, but 0 when `path` is a volume root formatted with neither FAT32 nor NTFS.
double usableFreeSpaceMb(const std::wstring& path);
bool isValidInstallPath(const std::wstring& path);
void createShortcut(const std::wstring& name, const std::wstring& iconPath, const std::wstring& workingDir,
                    const std::wstring& target, const std::wstring& arguments);
// createShortcut into `folder` (createShortcut gives the desktop as the user's registry names it).
void createShortcutIn(const std::wstring& folder, const std::wstring& name, const std::wstring& iconPath,
                      const std::wstring& workingDir, const std::wstring& target, const std::wstring& arguments);

// ---- decisions over plain inputs ----
struct VolumeFacts {
  bool freeSpaceKnown = false;  // GetDiskFreeSpaceExW succeeded
  double freeMb = 0;
  bool fileSystemKnown = false;  // GetVolumeInformationW succeeded
  std::wstring fileSystem;
  bool ssd = false;
};
// The score of a volume and whether it counts as an SSD: free megabytes, times 1000 for an SSD with
// more than 17 GiB free, 0 for an unreadable volume or a file system other than FAT32 or NTFS.
double scoreVolume(const VolumeFacts& facts, bool& isSsd);

struct DriveScore {
  std::wstring root;
  double score = 0;
  bool ssd = false;
};
// Index of the highest score, the earlier drive on a tie; -1 for an empty list.
int pickBestDrive(const std::vector<DriveScore>& drives);

// Lower case, "/" to "\", doubled separators collapsed, no leading or trailing "\".
std::wstring normalizePath(const std::wstring& path);
// The path checks with the drive question answered by `rootHasFreeSpace` (given the first three
// characters of the normalised path).
bool isValidInstallPathWith(const std::wstring& path,
                            const std::function<bool(const std::wstring& root)>& rootHasFreeSpace);

}  // namespace disk
}  // namespace helper
