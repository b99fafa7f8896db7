// Skin file table and its loader from the embedded archive.
#include "resources/skin_files.h"

#include <map>

#include "common/handles.h"
#include "common/log.h"
#include "common/safe_file.h"
#include "resources/archive_extract.h"
#include "resources/skin_limits.h"
#include "resources/text_table.h"

namespace resources {
namespace {

// A process-wide table built on first use by state(); files maps archive paths with "/" separators
// to their bytes, and folder is empty when there is no override folder.
struct SkinState {
  HINSTANCE instance = nullptr;
  std::wstring folder;
  std::map<std::wstring, std::string> files;
};

SkinState& state() {
  static SkinState s;
  return s;
}

// Only a drive letter followed by a colon counts here, e.g. "C:x".
bool isAbsolute(const std::wstring& name) {
  return name.size() >= 2 && name[1] == L':';
}

// The files beside the executable are the user's (it usually runs from Downloads): each is opened
// through the link-safe helper, so that a link or a second name planted there for a file elsewhere is
// refused instead of read into the elevated process's window.
bool readDiskFile(const std::wstring& path, std::string& bytes) {
  common::ScopedFile file;
  if (common::safefile::openFile(path, GENERIC_READ, FILE_SHARE_READ, common::safefile::Create::kExisting, file) !=
      common::safefile::Outcome::kDone)
    return false;
  LARGE_INTEGER size;
  // An empty file is refused like a missing one.
  bool ok = GetFileSizeEx(file.get(), &size) && size.QuadPart > 0;
  if (ok && size.QuadPart > static_cast<LONGLONG>(limits::kMaxSkinFileBytes)) {
    VLOG("resources::readSkinFile", L"%s refused: %lld bytes (at most %u)", path.c_str(),
         static_cast<long long>(size.QuadPart), static_cast<unsigned>(limits::kMaxSkinFileBytes));
    ok = false;
  }
  if (ok) {
    // The size is at most kMaxSkinFileBytes here, so one ReadFile with a DWORD length covers it;
    // on a short read it fails and bytes keeps its old content.
    std::string buffer(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    ok = ReadFile(file.get(), &buffer[0], static_cast<DWORD>(buffer.size()), &read, nullptr) && read == buffer.size();
    if (ok) bytes.swap(buffer);
  }
  return ok;
}

}  // namespace

void setResourceInstance(HINSTANCE instance) { state().instance = instance; }
// Falls back to the executable's module when no instance was set.
HINSTANCE resourceInstance() { return state().instance ? state().instance : GetModuleHandleW(nullptr); }

void setResourceFolder(const std::wstring& folder) {
  std::wstring f = folder;
  // E.g. "D:\app\skin" becomes "D:\app\skin\"; a folder that does not exist clears the setting, so
  // readSkinOverride then finds nothing.
  if (!f.empty() && f.back() != L'\\' && f.back() != L'/') f += L'\\';
  DWORD attributes = f.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(f.c_str());
  state().folder = (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) ? f : L"";
}

const std::wstring& resourceFolder() { return state().folder; }

bool loadResourceBytes(HINSTANCE instance, int id, const wchar_t* type, const void** data, unsigned* size) {
  HRSRC info = FindResourceW(instance, MAKEINTRESOURCEW(id), type);
  if (!info) return false;
  HGLOBAL handle = LoadResource(instance, info);
  DWORD length = SizeofResource(instance, info);
  // The pointer goes into the module's resource data rather than a copy, and stays valid while the
  // module is loaded.
  const void* bytes = handle ? LockResource(handle) : nullptr;
  if (!bytes || length == 0) return false;
  *data = bytes;
  *size = length;
  return true;
}

int loadSkinArchive(int resourceId, const std::wstring& tableName) {
  const void* data = nullptr;
  unsigned size = 0;
  int result = 0;
  if (loadResourceBytes(resourceInstance(), resourceId, L"ZIPRES", &data, &size)) {
    // The table is not cleared first: each file overwrites any entry with the same path, and files
    // delivered before an extraction error remain.
    result = extractArchiveToMemory(data, size, [](const std::wstring& path, const unsigned char* bytes, size_t n) {
      storeSkinFile(path, std::string(reinterpret_cast<const char*>(bytes), n));
    });
    if (result != 0) VLOG("resources::loadSkinArchive", L"skin archive %d error %d", resourceId, result);
  }
  // The text table is loaded even when the resource is missing or the extraction failed.
  loadTextTable(tableName);
  return result;
}

bool readSkinOverride(const std::wstring& name, std::string& bytes) {
  // A layout in the skin folder names the files it wants: only names inside that folder are read (a
  // ".." is refused by the link-safe helper, an absolute name here).
  if (name.empty() || isAbsolute(name)) return false;
  return !state().folder.empty() && readDiskFile(state().folder + name, bytes);
}

bool readFileBesideExecutable(const std::wstring& path, std::string& bytes) { return readDiskFile(path, bytes); }

bool readEmbeddedSkinFile(const std::wstring& name, std::string& bytes) {
  if (name.empty() || isAbsolute(name)) return false;
  std::wstring key = name;
  // Callers may use "\", but the keys use "/" as stored, e.g. "layout\main.xml" looks up
  // "layout/main.xml".
  for (wchar_t& c : key) if (c == L'\\') c = L'/';
  auto it = state().files.find(key);
  if (it == state().files.end()) return false;
  bytes = it->second;
  return true;
}

bool readSkinFile(const std::wstring& name, std::string& bytes) {
  // The override is used as it is, without any check.
  return readSkinOverride(name, bytes) || readEmbeddedSkinFile(name, bytes);
}

bool readCheckedSkinFile(const std::wstring& name, std::string& bytes, const SkinFileCheck& check) {
  std::string candidate;
  std::wstring problem;
  // bytes stays untouched when false is returned; an override that fails the check falls through
  // to the embedded copy, which must pass the same check.
  if (readSkinOverride(name, candidate)) {
    if (check(candidate, problem)) {
      bytes.swap(candidate);
      return true;
    }
    VLOG("resources::readCheckedSkinFile", L"skin file %s ignored, the embedded copy is used: %s", name.c_str(),
         problem.c_str());
  }
  if (!readEmbeddedSkinFile(name, candidate)) return false;
  if (!check(candidate, problem)) {
    VLOG("resources::readCheckedSkinFile", L"embedded skin file %s unusable: %s", name.c_str(), problem.c_str());
    return false;
  }
  bytes.swap(candidate);
  return true;
}

void storeSkinFile(const std::wstring& archivePath, std::string bytes) {
  state().files[archivePath] = std::move(bytes);
}

void clearSkinFiles() { state().files.clear(); }
size_t skinFileCount() { return state().files.size(); }

}  // namespace resources
