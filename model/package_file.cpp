#include "model/package_file.h"

#include <vector>

#include "common/log.h"
#include "model/resume_state_io.h"
#include "utility/stop_token.h"

namespace {

const DWORD kReadBlock = 1 << 20;

}  // namespace

PackageFile::~PackageFile() {
  file_.reset();
  // A partial download with its state is what a later run continues; anything else goes.
  if (folder_.created() && GetFileAttributesW(statePath().c_str()) != INVALID_FILE_ATTRIBUTES) {
    VLOG("PackageFile::close", L"partial package kept for a later run: %s", path().c_str());
    folder_.keep();
  }
}

std::wstring PackageFile::statePath() const {
  return folder_.created() ? resumestate::statePathFor(path()) : std::wstring();
}

bool PackageFile::fail(const char* fn, DWORD error) {
  // Connections of a download in pieces fail at the same time as the hash of another's bytes.
  std::lock_guard<std::mutex> guard(pieceLock_);
  error_ = error != 0 ? error : ERROR_WRITE_FAULT;
  common::log(fn, __LINE__, L"package file %s failed at %lld bytes, error = %u", path().c_str(),
              static_cast<long long>(size_), static_cast<unsigned>(error_));
  SetLastError(error_);
  return false;
}

DWORD PackageFile::takeError() {
  std::lock_guard<std::mutex> guard(pieceLock_);
  const DWORD error = error_;
  error_ = 0;
  return error;
}

bool PackageFile::openFile(DWORD disposition) {
  // Only SYSTEM and Administrators can write in the folder: the file is ours, opened by its path. Others
  // may read it (the signature check's helper, a test); nobody writes it but this handle.
  file_.reset(CreateFileW(path().c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file_) return false;
  LARGE_INTEGER size = {}, zero = {};
  if (!GetFileSizeEx(file_.get(), &size) || !SetFilePointerEx(file_.get(), zero, nullptr, FILE_END)) {
    file_.reset();
    return false;
  }
  size_ = size.QuadPart;
  // Bytes found in the file are hashed when an answer continues them.
  md5_ = common::Md5();
  hashed_ = size_ == 0 ? 0 : -1;
  return true;
}

bool PackageFile::openIn(utility::ProtectedFolder folder) {
  file_.reset();
  folder_ = std::move(folder);
  size_ = 0;
  if (!folder_.created()) return fail("PackageFile::open", ERROR_PATH_NOT_FOUND);
  return openFile(OPEN_ALWAYS) || fail("PackageFile::open", GetLastError());
}

bool PackageFile::open(int64_t& held) {
  held = 0;
  if (!file_) {
    // After a hand-over (a package refused by its check, say) the next attempt starts in a new folder.
    if (!folder_.created() && !folder_.create()) return fail("PackageFile::open", GetLastError());
    if (!openFile(OPEN_ALWAYS)) return fail("PackageFile::open", GetLastError());
  }
  held = size_;
  return true;
}

bool PackageFile::rehash(int64_t kept) {
  md5_ = common::Md5();
  hashed_ = -1;
  std::vector<char> buffer(static_cast<size_t>(kept < kReadBlock ? kept : kReadBlock));
  for (int64_t offset = 0; offset < kept;) {
    // A resumed part of a gigabyte takes a while: a stopping worker does not read it to the end.
    if (utility::currentThreadStopRequested()) return fail("PackageFile::restart", ERROR_OPERATION_ABORTED);
    const int64_t left = kept - offset;
    const DWORD want = left < kReadBlock ? static_cast<DWORD>(left) : kReadBlock;
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(file_.get(), buffer.data(), want, &got, &at) || got != want)
      return fail("PackageFile::restart", GetLastError() != 0 ? GetLastError() : ERROR_HANDLE_EOF);
    md5_.update(buffer.data(), got);
    offset += got;
  }
  hashed_ = kept;
  return true;
}

bool PackageFile::restart(int64_t kept) {
  const char* const fn = "PackageFile::restart";
  int64_t held = 0;
  if (!file_ && !open(held)) return false;
  if (kept < 0 || kept > size_) return fail(fn, ERROR_HANDLE_EOF);
  if (kept == 0) {
    md5_ = common::Md5();
    hashed_ = 0;
    if (size_ == 0) return true;
    // Made new rather than emptied: Wine empties a file by truncating it, and on Linux's ext4 the close
    // of a file truncated once pushes all its data to the disk, which held up the end of a 256 MiB
    // download and kept the disk writing while the package was checked. The folder is ours alone.
    file_.reset();
    if (!DeleteFileW(path().c_str())) return fail(fn, GetLastError());
    size_ = 0;
    if (!openFile(CREATE_NEW)) return fail(fn, GetLastError());
    return true;
  }
  LARGE_INTEGER at = {};
  at.QuadPart = kept;
  if (kept < size_) {
    if (!SetFilePointerEx(file_.get(), at, nullptr, FILE_BEGIN) || !SetEndOfFile(file_.get()))
      return fail(fn, GetLastError());
    size_ = kept;
    if (hashed_ > kept) hashed_ = -1;
  }
  // The digest of the kept part: still the one written when this run wrote it, else read again.
  if (hashed_ != kept && !rehash(kept)) return false;
  if (!SetFilePointerEx(file_.get(), at, nullptr, FILE_BEGIN)) return fail(fn, GetLastError());
  return true;
}

bool PackageFile::append(const char* data, size_t size) {
  if (!file_) return fail("PackageFile::append", ERROR_INVALID_HANDLE);
  DWORD written = 0;
  if (!WriteFile(file_.get(), data, static_cast<DWORD>(size), &written, nullptr) || written != size) {
    const DWORD error = GetLastError();
    size_ += written;
    hashed_ = -1;
    return fail("PackageFile::append", error);
  }
  if (hashed_ == size_) {
    md5_.update(data, size);
    hashed_ += static_cast<int64_t>(size);
  }
  size_ += static_cast<int64_t>(size);
  return true;
}

bool PackageFile::writeAt(int64_t offset, const char* data, size_t size) {
  if (!file_) return fail("PackageFile::writeAt", ERROR_INVALID_HANDLE);
  if (!net::writeAtOffset(file_.get(), offset, data, size)) {
    return fail("PackageFile::writeAt", GetLastError());
  }
  std::lock_guard<std::mutex> guard(pieceLock_);
  if (offset + static_cast<int64_t>(size) > size_) size_ = offset + static_cast<int64_t>(size);
  return true;
}

bool PackageFile::readAt(int64_t offset, char* data, size_t size) {
  if (!file_) return fail("PackageFile::readAt", ERROR_INVALID_HANDLE);
  if (net::readAtOffset(file_.get(), offset, data, size)) return true;
  const DWORD error = GetLastError();
  return fail("PackageFile::readAt", error != 0 ? error : ERROR_HANDLE_EOF);
}

bool PackageFile::truncate(int64_t size) {
  if (size == 0) return restart(0);
  if (!file_) return fail("PackageFile::truncate", ERROR_INVALID_HANDLE);
  if (size >= size_) return true;
  if (!net::truncateFile(file_.get(), size)) return fail("PackageFile::truncate", GetLastError());
  size_ = size;
  if (hashed_ > size) hashed_ = -1;
  return true;
}

bool PackageFile::hashFrom(int64_t kept) {
  if (hashed_ == kept) return true;  // the digest of this run's writing still covers exactly that
  if (kept > size_) return fail("PackageFile::hashFrom", ERROR_HANDLE_EOF);
  return rehash(kept);
}

bool PackageFile::hashNext(const char* data, size_t size) {
  if (hashed_ < 0) return fail("PackageFile::hashNext", ERROR_INVALID_DATA);
  md5_.update(data, size);
  hashed_ += static_cast<int64_t>(size);
  return true;
}

std::unique_ptr<PackageToRun> PackageFile::finish() {
  const char* const fn = "PackageFile::finish";
  if (!file_) {
    fail(fn, ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!digestCoversFile()) {
    fail(fn, ERROR_INVALID_DATA);
    return nullptr;
  }
  const utility::authenticode::FileIdentity written = utility::authenticode::identityOf(file_.get());
  // A written file's close can fail (the last data reaching the disk).
  if (!file_.close()) {
    fail(fn, GetLastError());
    return nullptr;
  }
  size_ = 0;
  hashed_ = 0;
  return std::unique_ptr<PackageToRun>(new PackageToRun(std::move(folder_), name_, written));
}
