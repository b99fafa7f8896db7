#include "utility/file_handle.h"

bool FileHandle::open(const std::wstring& path, DWORD access, DWORD share, DWORD disposition) {
  close();
  handle_.reset(CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
  return isOpen();
}

bool FileHandle::openForRead(const std::wstring& path) {
  if (!open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING)) return false;
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(handle_.get(), &size)) {
    close();
    return false;
  }
  size_ = size.QuadPart;
  return true;
}

bool FileHandle::openForWrite(const std::wstring& path, bool createIfMissing) {
  return open(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
              createIfMissing ? OPEN_ALWAYS : OPEN_EXISTING);
}

bool FileHandle::create(const std::wstring& path) {
  return open(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS);
}

DWORD FileHandle::read(void* buffer, DWORD count) {
  DWORD got = 0;
  if (!isOpen() || !ReadFile(handle_.get(), buffer, count, &got, nullptr)) return 0;
  return got;
}

bool FileHandle::write(const void* buffer, DWORD count) {
  DWORD written = 0;
  return isOpen() && WriteFile(handle_.get(), buffer, count, &written, nullptr) && written == count;
}

bool FileHandle::seekToEnd() {
  if (!isOpen()) return false;
  LARGE_INTEGER zero = {}, pos = {};
  return SetFilePointerEx(handle_.get(), zero, &pos, FILE_END) && pos.QuadPart != 0;
}

void FileHandle::close() {
  handle_.reset();
  size_ = 0;
}
