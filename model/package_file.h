// The one file a package download writes: the installer package in a package folder of its own in the
// parent only SYSTEM and Administrators can write (utility/protected_folder.h), never in the install
// folder. Both transports write into it (net::IDownloadFile), every route and every attempt; the
// bytes are hashed (MD5) as they are written, written once, continued by a later attempt or run from
// where they end, and handed over with their folder for the check through the file the check then
// holds (finish). The resume state lies beside it.
// The writer holds the file open from open to finish and writes at its running end, or, for a download
// in pieces (net::IPieceFile), at the pieces' offsets from several connection threads at once while
// the download's thread waits; the digest then follows the contiguous prefix as the download shows it.
// Download thread otherwise; one thread at a time.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "common/handles.h"
#include "common/md5.h"
#include "model/package_to_run.h"
#include "net/download_file.h"
#include "net/piece_file.h"
#include "utility/protected_folder.h"

class PackageFile final : public net::IDownloadFile, public net::IPieceFile {
 public:
  // The file is named `fileName` (the package's own name) in its folder.
  explicit PackageFile(const std::wstring& fileName) : name_(fileName) {}
  // The folder goes with the file, unless it holds a resume state for a later run.
  ~PackageFile();
  PackageFile(const PackageFile&) = delete;
  PackageFile& operator=(const PackageFile&) = delete;

  // Takes over `folder` (made, or left by an earlier run) and opens the file in it, made when missing,
  // its bytes kept. Without a folder one is made when the file is first opened (open).
  bool openIn(utility::ProtectedFolder folder);

  // The package folder with a trailing "\", the file and its resume state beside it; empty when no
  // folder is held.
  const std::wstring& folder() const { return folder_.path(); }
  std::wstring path() const { return folder_.created() ? folder_.path() + name_ : std::wstring(); }
  std::wstring statePath() const;
  const std::wstring& fileName() const { return name_; }
  // Bytes the file holds.
  int64_t size() const { return size_; }
  // Empties the file: nothing of it is continued any more.
  bool clear() { return restart(0); }
  // MD5 of the file's bytes (32 lower-case hexadecimal digits), valid when digestCoversFile().
  std::string md5Hex() const { return md5_.hexDigest(); }
  bool digestCoversFile() const { return hashed_ == size_; }
  // The Win32 error that failed the file since the last call (0: none); cleared by the call.
  DWORD takeError();

  // Ends the writing and hands the file over with its folder (the next open makes a new folder), or
  // null (error set) when it cannot be closed or its digest does not cover it.
  std::unique_ptr<PackageToRun> finish();

  // net::IDownloadFile. The file stays open between transfers: close() keeps it.
  bool open(int64_t& held) override;
  bool restart(int64_t kept) override;
  bool append(const char* data, size_t size) override;
  void close() override {}

  // net::IPieceFile: writeAt and readAt from any connection thread (disjoint ranges); the rest while
  // nothing writes. The file must be open (open).
  bool writeAt(int64_t offset, const char* data, size_t size) override;
  bool readAt(int64_t offset, char* data, size_t size) override;
  bool truncate(int64_t size) override;
  bool hashes() const override { return true; }
  bool hashFrom(int64_t kept) override;
  bool hashNext(const char* data, size_t size) override;

 private:
  bool fail(const char* fn, DWORD error);
  bool openFile(DWORD disposition);
  // Hashes the first `kept` bytes again, read through the file's own handle.
  bool rehash(int64_t kept);

  std::wstring name_;
  // In this order: the file is closed before its folder is removed.
  utility::ProtectedFolder folder_;
  common::ScopedFile file_;
  common::Md5 md5_;
  int64_t size_ = 0;
  int64_t hashed_ = 0;  // the digest covers the first hashed_ bytes; -1: none known
  DWORD error_ = 0;
  // size_ and error_ while pieces are written from several threads.
  std::mutex pieceLock_;
};
