// A plain owner of one Win32 file handle, used by the download sinks. Files opened for writing never
// follow a link a user planted (see common/safe_file.h). One thread at a time.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "common/handles.h"
#include "common/safe_file.h"

class FileHandle {
 public:
  FileHandle() = default;
  ~FileHandle() { close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  bool openForRead(const std::wstring& path);
  bool openForWrite(const std::wstring& path, bool createIfMissing);
  bool create(const std::wstring& path);
  DWORD read(void* buffer, DWORD count);
  bool write(const void* buffer, DWORD count);
  // True when the new position is non-zero (so false for an empty file).
  bool seekToEnd();
  void close();

  bool isOpen() const { return static_cast<bool>(handle_); }
  // Size when opened for reading; 64-bit, so files past 4 GiB report their real size.
  int64_t size() const { return size_; }
  HANDLE handle() const { return handle_.get(); }

 private:
  bool open(const std::wstring& path, DWORD access, DWORD share, DWORD disposition);
  bool openWritable(const std::wstring& path, common::safefile::Create create);
  common::ScopedFile handle_;
  int64_t size_ = 0;
};
