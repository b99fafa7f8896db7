#include "common/log_file.h"

#include <vector>

#include "common/safe_file.h"

namespace common {
namespace {

// Reading and appending only (no FILE_WRITE_DATA): every write lands at the end of the file as it is
// then. Shared with other processes' readers and writers, and with the replacement of a trim (delete).
const DWORD kAccess = FILE_READ_DATA | FILE_APPEND_DATA;
const DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// One byte far beyond any log's end, locked around each append and trim. Windows appends atomically
// through such a handle; Wine takes the end and then writes there, two steps another process's append
// can fall between (measured: two processes appending 5,000 lines each through append-only handles
// kept 6,087 lines of the 10,000). The lock is waited for briefly only: a program of the user that
// holds it can cost the log its order, never the writer its progress.
const LONGLONG kLockOffset = 0x4000000000000000LL;
const DWORD kLockWaitMs = 250;

OVERLAPPED at(LONGLONG offset) {
  OVERLAPPED o = {};
  o.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
  o.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return o;
}

class RangeLock {
 public:
  explicit RangeLock(HANDLE file) { acquire(file); }
  ~RangeLock() { release(); }
  RangeLock(const RangeLock&) = delete;
  RangeLock& operator=(const RangeLock&) = delete;

  void acquire(HANDLE file) {
    release();
    const DWORD start = GetTickCount();
    for (;;) {
      OVERLAPPED o = at(kLockOffset);
      if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &o)) {
        file_ = file;
        return;
      }
      if (GetTickCount() - start >= kLockWaitMs) return;
      Sleep(1);
    }
  }
  // Before the handle it was taken on is closed.
  void release() {
    if (!file_) return;
    OVERLAPPED o = at(kLockOffset);
    UnlockFileEx(file_, 0, 1, 0, &o);
    file_ = nullptr;
  }

 private:
  HANDLE file_ = nullptr;
};

bool writeAll(HANDLE file, const char* data, size_t size) {
  while (size > 0) {
    const DWORD chunk = static_cast<DWORD>(size > (1u << 30) ? (1u << 30) : size);
    DWORD written = 0;
    if (!WriteFile(file, data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

bool readAt(HANDLE file, LONGLONG offset, char* data, DWORD size, DWORD& got) {
  OVERLAPPED o = at(offset);
  got = 0;
  return ReadFile(file, data, size, &got, &o) != FALSE;
}

// The file of `file` has no name any more: another process's trim put a new log in its place.
bool replacedElsewhere(HANDLE file) {
  FILE_STANDARD_INFO info = {};
  if (!GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof info)) return false;
  return info.NumberOfLinks == 0 || info.DeletePending;
}

}  // namespace

bool LogFile::open(const std::wstring& path) {
  path_ = path;
  file_.reset();
  if (safefile::openFile(path_, kAccess, kShare, safefile::Create::kOpenOrCreate, file_) != safefile::Outcome::kDone) {
    file_.reset();
    return false;
  }
  char mark[2] = {0, 0};
  DWORD got = 0;
  if (readAt(file_.get(), 0, mark, 2, got) && got == 2 && mark[0] == '\xFF' && mark[1] == '\xFE') {
    file_.reset();
    if (safefile::replaceFile(path_, "", 0) != safefile::Outcome::kDone) return false;
    return reopen();
  }
  return true;
}

bool LogFile::reopen() {
  file_.reset();
  if (safefile::openFile(path_, kAccess, kShare, safefile::Create::kOpenOrCreate, file_) != safefile::Outcome::kDone)
    file_.reset();
  return isOpen();
}

bool LogFile::append(const std::string& bytes) {
  if (!file_) return false;
  RangeLock lock(file_.get());
  if (replacedElsewhere(file_.get())) {
    lock.release();
    if (!reopen()) return false;
    lock.acquire(file_.get());
  }
  const bool written = writeAll(file_.get(), bytes.data(), bytes.size());
  LARGE_INTEGER size = {};
  if (GetFileSizeEx(file_.get(), &size) && static_cast<uint64_t>(size.QuadPart) >= nextTrimAt_) {
    // Under the lock: no other process appends between the read of the newest part and its replacement.
    std::vector<char> tail(kTrimKeep);
    DWORD got = 0;
    const LONGLONG from = size.QuadPart - static_cast<LONGLONG>(kTrimKeep);
    if (readAt(file_.get(), from, tail.data(), static_cast<DWORD>(tail.size()), got)) {
      safefile::Outcome replaced = safefile::replaceFile(path_, tail.data(), got);
      if (replaced != safefile::Outcome::kDone) {
        // This process's own handle may be what stands in the way of the replacement.
        lock.release();
        file_.reset();
        replaced = safefile::replaceFile(path_, tail.data(), got);
      }
      nextTrimAt_ = replaced == safefile::Outcome::kDone ? kTrimThreshold : size.QuadPart + kTrimKeep;
      lock.release();
      reopen();
    }
  }
  return written;
}

}  // namespace common
