#include "model/resume_state_io.h"

#include <windows.h>

#include "common/safe_file.h"
#include "model/resume_state.h"

namespace resumestate {

std::wstring statePathFor(const std::wstring& packagePath) { return packagePath + L".resume"; }

bool readStateFile(const std::wstring& path, std::string& text) {
  text.clear();
  // Read, as it is written, only through a checked handle.
  common::ScopedFile handle;
  if (common::safefile::openFile(path, GENERIC_READ, FILE_SHARE_READ, common::safefile::Create::kExisting, handle) !=
      common::safefile::Outcome::kDone)
    return false;
  HANDLE file = handle.get();
  // One byte more than allowed, so that an oversized file is seen as such.
  char buffer[kMaxStateFileBytes + 1];
  DWORD total = 0;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer + total, static_cast<DWORD>(sizeof(buffer) - total), &got, nullptr) || got == 0) break;
    total += got;
    if (total == sizeof(buffer)) break;
  }
  text.assign(buffer, total);
  return true;
}

bool writeStateFile(const std::wstring& path, const std::string& text) {
  return common::safefile::replaceFile(path, text.data(), text.size()) == common::safefile::Outcome::kDone;
}

void removeStateFile(const std::wstring& path) { common::safefile::removeFile(path); }

}  // namespace resumestate
