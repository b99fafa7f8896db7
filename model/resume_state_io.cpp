#include "model/resume_state_io.h"

#include <windows.h>

#include "model/resume_state.h"

namespace resumestate {

std::wstring statePathFor(const std::wstring& packagePath) { return packagePath + L".resume"; }

bool readStateFile(const std::wstring& path, std::string& text) {
  text.clear();
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // One byte more than allowed, so that an oversized file is seen as such.
  char buffer[kMaxStateFileBytes + 1];
  DWORD total = 0;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer + total, static_cast<DWORD>(sizeof(buffer) - total), &got, nullptr) || got == 0) break;
    total += got;
    if (total == sizeof(buffer)) break;
  }
  CloseHandle(file);
  text.assign(buffer, total);
  return true;
}

bool writeStateFile(const std::wstring& path, const std::string& text) {
  const std::wstring temp = path + L".new";
  // Removing first and then creating a new file: a link planted under the temporary name is never
  // followed and written through.
  DeleteFileW(temp.c_str());
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
            written == text.size() && FlushFileBuffers(file);
  CloseHandle(file);
  ok = ok && MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) DeleteFileW(temp.c_str());
  return ok;
}

void removeStateFile(const std::wstring& path) { DeleteFileW(path.c_str()); }

}  // namespace resumestate
