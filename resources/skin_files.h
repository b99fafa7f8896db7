// The skin file table: archive path -> bytes, filled from the embedded skin archive, with an
// optional "skin" folder on disk that overrides single files. UI thread only (no locking).
#pragma once
#include <windows.h>

#include <functional>
#include <string>

namespace resources {

// Module whose "ZIPRES" resources hold the skin and font archives (the executable by default).
void setResourceInstance(HINSTANCE instance);
HINSTANCE resourceInstance();

// The override folder; ignored (cleared) when it does not exist. A trailing "\" is added.
void setResourceFolder(const std::wstring& folder);
const std::wstring& resourceFolder();

// Loads "ZIPRES"/`resourceId`, fills the table (when present and non-empty), then loadTextTable(tableName).
// Returns the extraction code (0 also when the resource is missing).
int loadSkinArchive(int resourceId, const std::wstring& tableName);

// Bytes of a skin file: override folder first, then the table. Returns false when the file is not
// available.
bool readSkinFile(const std::wstring& name, std::string& bytes);

// The two sources separately: the override on disk (the "skin" folder; an absolute name, a ".." or a
// link there is refused) and the embedded table. Files over limits::kMaxSkinFileBytes are refused
// (logged).
bool readSkinOverride(const std::wstring& name, std::string& bytes);
// A file beside the executable by its full path (the text table's override), read as the skin
// folder's files are: never through a link or a second name.
bool readFileBesideExecutable(const std::wstring& path, std::string& bytes);
bool readEmbeddedSkinFile(const std::wstring& name, std::string& bytes);

// Decides whether bytes read from a skin file are usable; on refusal says why in `problem`.
using SkinFileCheck = std::function<bool(const std::string& bytes, std::wstring& problem)>;

// readSkinFile with validation: an override that fails `check` is treated as absent (one log line
// with the file and the problem) and the embedded copy is checked and used instead.
bool readCheckedSkinFile(const std::wstring& name, std::string& bytes, const SkinFileCheck& check);

// Direct access to the table (tests, loaders).
void storeSkinFile(const std::wstring& archivePath, std::string bytes);
void clearSkinFiles();
size_t skinFileCount();

// Copies a resource's bytes; false when it is missing or empty.
bool loadResourceBytes(HINSTANCE instance, int id, const wchar_t* type, const void** data, unsigned* size);

}  // namespace resources
