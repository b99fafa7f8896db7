/*
 * Answers the Win32 side of the drive questions and passes the facts to the plain decisions:
 * bestInstallDrive lists fixed drives, scores each with volumeScore from free space, file system
 * and TRIM, and lets pickBestDrive choose. Query failures read as 0 or false.
 */
#include "utility/disk.h"

#include <windows.h>
#include <winioctl.h>

#include "common/handles.h"
#include "common/log.h"

namespace helper {
namespace disk {
namespace {

// The TRIM descriptor answered for StorageDeviceTrimProperty (property id 8): 12 bytes.
struct TrimDescriptor {
  DWORD version;
  DWORD size;
  BOOLEAN trimEnabled;
};

bool queryFreeMb(const std::wstring& path, double& mb) {
  ULARGE_INTEGER available{}, total{}, free{};
  // Only "D:\" of "D:\Games\X" is asked about.
  const std::wstring root = path.substr(0, 3);
  if (!GetDiskFreeSpaceExW(root.c_str(), &available, &total, &free)) return false;
  // Bytes available to the caller over 2^20: 5368709120 give 5120.
  mb = static_cast<double>(available.QuadPart) / (1024.0 * 1024.0);
  return true;
}

bool queryFileSystem(const std::wstring& path, std::wstring& name) {
  wchar_t fs[MAX_PATH + 1] = {};
  if (!GetVolumeInformationW(path.c_str(), nullptr, 0, nullptr, nullptr, nullptr, fs, MAX_PATH + 1))
    return false;
  name = fs;
  return true;
}

}  // namespace

std::vector<std::wstring> listInstallDrives() {
  std::vector<std::wstring> roots;
  // The first call returns the length needed; a larger answer to the second means the drive set
  // grew in between.
  DWORD needed = GetLogicalDriveStringsW(0, nullptr);
  if (needed == 0) return roots;
  std::vector<wchar_t> buffer(needed + 1, L'\0');
  DWORD got = GetLogicalDriveStringsW(needed, buffer.data());
  if (got == 0 || got > needed) return roots;
  // Roots are null-separated with an extra null at the end; the loop stops at that empty string.
  for (const wchar_t* p = buffer.data(); *p; p += wcslen(p) + 1) {
    if (GetDriveTypeW(p) == DRIVE_FIXED) roots.emplace_back(p);
  }
  return roots;
}

bool isSsdDrive(const std::wstring& drive) {
  const std::wstring device = L"\\\\.\\" + drive;
  common::ScopedFile h(CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr));
  if (!h) return false;
  STORAGE_PROPERTY_QUERY query{};
  query.PropertyId = static_cast<STORAGE_PROPERTY_ID>(8);  // StorageDeviceTrimProperty
  query.QueryType = PropertyStandardQuery;
  // Zero-initialised, so an answer that leaves the flag unset reads as not SSD.
  TrimDescriptor trim{};
  DWORD returned = 0;
  if (!DeviceIoControl(h.get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query), &trim, sizeof(trim),
                       &returned, nullptr))
    return false;
  return trim.trimEnabled == 1;
}

double volumeScore(const std::wstring& root, bool& isSsd) {
  VolumeFacts facts;
  facts.freeSpaceKnown = queryFreeMb(root, facts.freeMb);
  if (facts.freeSpaceKnown) {
    facts.fileSystemKnown = queryFileSystem(root, facts.fileSystem);
    // An unknown file system still gets the TRIM probe; another known one skips it.
    const bool acceptedFs =
        !facts.fileSystemKnown || facts.fileSystem == L"FAT32" || facts.fileSystem == L"NTFS";
    // isSsdDrive takes "C:" without the backslash.
    if (acceptedFs) facts.ssd = isSsdDrive(root.substr(0, 2));
  }
  return scoreVolume(facts, isSsd);
}

std::wstring bestInstallDrive(bool& isSsd) {
  std::vector<DriveScore> drives;
  for (const std::wstring& root : listInstallDrives()) {
    DriveScore d;
    d.root = root;
    d.score = volumeScore(root, d.ssd);
    drives.push_back(d);
  }
  int best = pickBestDrive(drives);
  if (best < 0) return L"";
  isSsd = drives[best].ssd;
  return drives[best].root;
}

double freeSpaceMb(const std::wstring& path) {
  double mb = 0;
  return queryFreeMb(path, mb) ? mb : 0;
}

double usableFreeSpaceMb(const std::wstring& path) {
  double mb = 0;
  if (!queryFreeMb(path, mb)) return 0;
  std::wstring fs;
  // GetVolumeInformationW answers only for a volume root, so below a root this query fails and the
  // space is returned unfiltered.
  if (queryFileSystem(path, fs) && fs != L"FAT32" && fs != L"NTFS") return 0;
  return mb;
}

bool isValidInstallPath(const std::wstring& path) {
  return isValidInstallPathWith(path, [](const std::wstring& root) {
    ULARGE_INTEGER available{}, total{}, free{};
    // Counts only when the call succeeds and some bytes are available to the caller.
    return GetDiskFreeSpaceExW(root.c_str(), &available, &total, &free) && available.QuadPart > 0;
  });
}

}  // namespace disk
}  // namespace helper
