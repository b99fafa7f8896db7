#include "net/path_file.h"

#include <windows.h>

#include "common/safe_file.h"

namespace net {

namespace {

const DWORD kAccess = GENERIC_READ | GENERIC_WRITE;
const DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

}  // namespace

bool PathFile::open(int64_t& held) {
  held = 0;
  file_.reset();
  if (common::safefile::openFile(path_, kAccess, kShare, common::safefile::Create::kOpenOrCreate, file_) !=
      common::safefile::Outcome::kDone)
    return false;
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(file_.get(), &size)) {
    file_.reset();
    return false;
  }
  held = size.QuadPart > 0 ? size.QuadPart : 0;
  return true;
}

bool PathFile::restart(int64_t kept) {
  // A file not opened before the request (a download that does not resume) is made, or emptied, now.
  if (!file_) {
    const common::safefile::Create create =
        kept > 0 ? common::safefile::Create::kExisting : common::safefile::Create::kEmpty;
    if (common::safefile::openFile(path_, kAccess, kShare, create, file_) != common::safefile::Outcome::kDone)
      return false;
  }
  LARGE_INTEGER at = {}, size = {};
  at.QuadPart = kept;
  if (!GetFileSizeEx(file_.get(), &size) || size.QuadPart < kept) {
    SetLastError(ERROR_HANDLE_EOF);
    return false;
  }
  if (!SetFilePointerEx(file_.get(), at, nullptr, FILE_BEGIN)) return false;
  // Only a file that holds more than is kept is cut: an empty one is left alone (see safe_file's kEmpty).
  return size.QuadPart == kept || SetEndOfFile(file_.get());
}

bool PathFile::append(const char* data, size_t size) {
  DWORD written = 0;
  return file_ && WriteFile(file_.get(), data, static_cast<DWORD>(size), &written, nullptr) && written == size;
}

}  // namespace net
