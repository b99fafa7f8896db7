// The copy of the package that a download writes as it goes: every byte the download puts into its
// file in the install folder (which users can write) is hashed (MD5) and written into a file in a
// protected folder too. The check at the end is then a comparison, and the copy that is checked and
// started holds exactly the hashed bytes, whatever happens to the install folder's file meanwhile.
// Download thread.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "common/handles.h"
#include "common/md5.h"
#include "model/package_to_run.h"
#include "net/file_tap.h"
#include "utility/protected_folder.h"

class PackageCopy final : public net::IFileTap {
 public:
  // The copy is made as `fileName` (the package's own name) in a protected folder of its own, made on
  // the first begin.
  explicit PackageCopy(const std::wstring& fileName) : fileName_(fileName) {}
  PackageCopy(const PackageCopy&) = delete;
  PackageCopy& operator=(const PackageCopy&) = delete;

  // Starts the copy again from the `kept` bytes at the start of `file`, read once, hashed and copied.
  bool begin(HANDLE file, int64_t kept) override;
  bool append(const char* data, size_t size) override;

  // Forgets the current copy (before a route starts: its answer alone makes the file).
  void reset();
  int64_t size() const { return size_; }
  // MD5 of the copy's bytes, 32 lower-case hexadecimal digits.
  std::string md5Hex() const { return md5_.hexDigest(); }
  // The Win32 error that stopped the copy since the last begin or reset; 0 when none did.
  DWORD error() const { return error_; }

  // Ends the copy and hands it over with its folder, or null (with error()) unless it holds exactly
  // `expectedSize` bytes (the size of the download's file). The next begin makes a new folder.
  std::unique_ptr<PackageToRun> finish(int64_t expectedSize);

 private:
  bool fail(const char* fn, DWORD error);
  bool write(const char* data, size_t size);

  std::wstring fileName_;
  // In this order: the copy's handle is closed before its folder is removed.
  utility::ProtectedFolder folder_;
  common::ScopedFile out_;
  common::Md5 md5_;
  int64_t size_ = 0;
  DWORD error_ = 0;
};
