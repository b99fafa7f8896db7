#include "utility/ufile.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "common/handles.h"
#include "common/log.h"

namespace utility {
namespace ufile {

bool fileExists(const std::wstring& path) { return !path.empty() && PathFileExistsW(path.c_str()) != FALSE; }

bool getFileSize(const std::wstring& path, int64_t& size) {
  common::ScopedFile h(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return false;
  LARGE_INTEGER li;
  bool ok = GetFileSizeEx(h.get(), &li) != FALSE;
  if (ok) size = li.QuadPart;
  return ok;
}

bool makeDir(const std::wstring& path) {
  if (path.empty()) return false;
  int rc = SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
  if (rc == ERROR_SUCCESS) return true;
  // ERROR_FILE_EXISTS (80) is what a file standing on the folder's path gives: that is no folder.
  if (rc == ERROR_ALREADY_EXISTS) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
  }
  VLOG("utility::ufile::makeDir", L"make dir failed! error = %d.", rc);
  return false;
}

bool moveFile(const std::wstring& from, const std::wstring& to, unsigned flags) {
  if (MoveFileExW(from.c_str(), to.c_str(), flags)) return true;
  VLOG("utility::ufile::moveFile", L"move file from [ %s ] to [ %s ] flag = %d failed! error = %d.", from.c_str(),
       to.c_str(), static_cast<int>(flags), static_cast<int>(GetLastError()));
  return false;
}

bool removeFile(const std::wstring& path) {
  if (DeleteFileW(path.c_str())) return true;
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

std::wstring appDataDir() {
  wchar_t buf[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buf))) return {};
  return buf;
}

}  // namespace ufile
}  // namespace utility
