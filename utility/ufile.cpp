#include "utility/ufile.h"

#include <windows.h>

#include "common/handles.h"
#include "common/log.h"
#include "common/safe_file.h"
#include "utility/system_folders.h"
#include "utility/unelevated_access.h"

namespace utility {
namespace ufile {

// Sizes and existence are asked of files in folders a user can change (the install folder, the data
// folder): through the link-safe helper, so that a link there counts as nothing rather than as the file
// it leads to (its refusal is logged there).
bool fileExists(const std::wstring& path) {
  if (path.empty()) return false;
  const wchar_t last = path.back();
  if (last != L'\\' && last != L'/') {
    common::ScopedFile file;
    if (common::safefile::openFile(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   common::safefile::Create::kExisting, file) == common::safefile::Outcome::kDone)
      return true;
  }
  common::safefile::Folder folder;
  return folder.open(path) == common::safefile::Outcome::kDone;
}

bool getFileSize(const std::wstring& path, int64_t& size) {
  common::ScopedFile h;
  if (common::safefile::openFile(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 common::safefile::Create::kExisting, h) != common::safefile::Outcome::kDone)
    return false;
  LARGE_INTEGER li;
  bool ok = GetFileSizeEx(h.get(), &li) != FALSE;
  if (ok) size = li.QuadPart;
  return ok;
}

// Folders, moves and deletes happen where a user may have planted links (the install folder, the
// data folder): they go through the link-safe helper, which refuses and logs a link instead of
// following it. Every failure keeps its log line here.
bool makeDir(const std::wstring& path) {
  if (path.empty()) return false;
  if (common::safefile::makeFolder(path) == common::safefile::Outcome::kDone) return true;
  VLOG("utility::ufile::makeDir", L"make dir failed! error = %d.", static_cast<int>(GetLastError()));
  return false;
}

// Within one volume only (the callers rename beside the file): a copy across volumes would write
// through a path again.
bool moveFile(const std::wstring& from, const std::wstring& to, unsigned flags) {
  if (common::safefile::renameFile(from, to, (flags & MOVEFILE_REPLACE_EXISTING) != 0) ==
      common::safefile::Outcome::kDone)
    return true;
  VLOG("utility::ufile::moveFile", L"move file from [ %s ] to [ %s ] flag = %d failed! error = %d.", from.c_str(),
       to.c_str(), static_cast<int>(flags), static_cast<int>(GetLastError()));
  return false;
}

bool removeFile(const std::wstring& path) {
  if (common::safefile::removeFile(path) == common::safefile::Outcome::kDone) return true;
  VLOG("utility::ufile::removeFile", L"removeFile file from [ %s ] error = %d.", path.c_str(),
       static_cast<int>(GetLastError()));
  return false;
}

std::wstring fileNameOf(const std::wstring& path, bool keepExtension) {
  size_t sep = path.rfind(L'\\');
  if (sep == std::wstring::npos) sep = path.rfind(L'/');
  if (sep == std::wstring::npos) return {};
  std::wstring name = path.substr(sep + 1);
  if (!keepExtension) {
    size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos) name.erase(dot);
  }
  return name;
}

std::wstring parentDirOf(const std::wstring& path) {
  if (path.size() <= 1) return {};
  std::wstring p = path;
  if (p.back() == L'\\' || p.back() == L'/') p.pop_back();
  size_t sep = p.rfind(L'\\');
  if (sep == std::wstring::npos) sep = p.rfind(L'/');
  if (sep == std::wstring::npos) return {};
  return p.substr(0, sep + 1);
}

std::wstring moduleDir() {
  wchar_t buf[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, buf, MAX_PATH);
  return parentDirOf(buf);
}

// The roaming folder's place comes from the user's registry: the data folder and the log go only where
// the user could have put them without administrator rights.
std::wstring makeDataDir(const std::wstring& appData) {
  if (appData.empty()) return std::wstring();
  const std::wstring dataDir = appData + L"\\vtdownloader_en\\";
  const bool exists = fileExists(dataDir);
  const std::wstring& folder = exists ? dataDir : appData;
  std::wstring why;
  if (!unelevated::userMayAdd(folder, exists ? FILE_ADD_FILE : FILE_ADD_SUBDIRECTORY, why)) {
    VLOG("utility::ufile::makeDataDir", L"refused [%s]: %s", folder.c_str(), why.c_str());
    return std::wstring();
  }
  if (!exists && !makeDir(dataDir)) return std::wstring();
  return dataDir;
}

std::wstring appDataDir() { return systemfolders::userFolder(L"AppData", L"AppData\\Roaming"); }

}  // namespace ufile
}  // namespace utility
