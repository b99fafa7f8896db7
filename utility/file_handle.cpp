/*
 * Implements FileHandle over one owned handle. A read open calls CreateFileW directly and records
 * the size. A write open goes through common::safefile::openFile. Every open closes any earlier
 * handle first.
 */
#include "utility/file_handle.h"

#include "common/safe_file.h"

bool FileHandle::open(const std::wstring& path, DWORD access, DWORD share, DWORD disposition) {
  // Closing first resets size_, so a failed open leaves no earlier handle or size behind.
  close();
  handle_.reset(CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
  return isOpen();
}

bool FileHandle::openForRead(const std::wstring& path) {
  if (!open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING)) return false;
  LARGE_INTEGER size = {};
  // If the size cannot be read the file is closed, so an open read handle always has a known
  // size_.
  if (!GetFileSizeEx(handle_.get(), &size)) {
    close();
    return false;
  }
  size_ = size.QuadPart;
  return true;
}

// Written files lie in folders a user can change (the package in the install folder): they are opened
// through the link-safe helper, and an existing file is emptied only after its checks.
bool FileHandle::openWritable(const std::wstring& path, common::safefile::Create create) {
  close();
  return common::safefile::openFile(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, create,
                                    handle_) == common::safefile::Outcome::kDone;
}

bool FileHandle::openForWrite(const std::wstring& path, bool createIfMissing) {
  // createIfMissing picks open-or-create over existing-only; create() asks for an emptied file.
  return openWritable(path, createIfMissing ? common::safefile::Create::kOpenOrCreate
                                            : common::safefile::Create::kExisting);
}

bool FileHandle::create(const std::wstring& path) { return openWritable(path, common::safefile::Create::kEmpty); }

DWORD FileHandle::read(void* buffer, DWORD count) {
  DWORD got = 0;
  // Zero comes back for a closed handle, a failed read and end of file alike.
  if (!isOpen() || !ReadFile(handle_.get(), buffer, count, &got, nullptr)) return 0;
  return got;
}

bool FileHandle::write(const void* buffer, DWORD count) {
  DWORD written = 0;
  // A write shorter than count counts as failure.
  return isOpen() && WriteFile(handle_.get(), buffer, count, &written, nullptr) && written == count;
}

bool FileHandle::seekToEnd() {
  if (!isOpen()) return false;
  LARGE_INTEGER zero = {}, pos = {};
  // A successful seek that lands at position 0 still returns false.
  return SetFilePointerEx(handle_.get(), zero, &pos, FILE_END) && pos.QuadPart != 0;
}

void FileHandle::close() {
  handle_.reset();
  size_ = 0;
}
