// The two ready-made sinks of CHttpDownloader: the answer into memory, or into a file with resumption.
// Created and used on the download thread for one request.
#pragma once
#include <cstdint>
#include <string>

#include "net/file_tap.h"
#include "net/http_client.h"
#include "net/http_downloader.h"
#include "utility/file_handle.h"

namespace utility {

// Collects a 2xx answer into a byte string; stops when its downloader is asked to stop.
class CHttpDownload2MemSink : public IHttpClientSink {
 public:
  CHttpDownload2MemSink(std::string& target, const CHttpDownloader& stopper) : target_(target), stopper_(stopper) {}
  void onHttpError(int, int) override {}
  bool onHttpRecvHeader(int64_t contentLength, int status) override;
  bool onHttpRecvData(const char* data, unsigned long count) override;
  void onHttpComplete() override {}

 private:
  std::string& target_;
  const CHttpDownloader& stopper_;
};

// Writes a 2xx answer to a file. With a resume offset the file is continued when the server answers
// the range (206) and started again when it sends the whole file (200), so the file is never corrupted.
class CHttpDownload2FileSink : public IHttpClientSink {
 public:
  static constexpr int kNoErrorStage = 9999;

  CHttpDownload2FileSink(const std::wstring& path, const CHttpDownloader& stopper,
                         CHttpDownloader::IHttpDownloadSink* progress, int64_t resumeOffset,
                         net::IFileTap* tap = nullptr);
  void onHttpError(int stage, int errorCode) override;
  bool onHttpRecvHeader(int64_t contentLength, int status) override;
  bool onHttpRecvData(const char* data, unsigned long count) override;
  void onHttpComplete() override;
  void closeFile() { file_.close(); }

  int errorStage() const { return errorStage_; }
  int errorCode() const { return errorCode_; }
  int64_t received() const { return received_; }
  // The whole file's size as announced (resumed part included); -1 when the server sent no length.
  int64_t expectedTotal() const { return total_; }

 private:
  bool createFresh();
  bool beginTap(int64_t kept);

  FileHandle file_;
  std::wstring path_;
  const CHttpDownloader& stopper_;
  CHttpDownloader::IHttpDownloadSink* progress_;
  net::IFileTap* tap_;
  int64_t received_ = 0;
  int64_t total_ = 0;
  int64_t resumeOffset_;
  int errorStage_ = kNoErrorStage;
  int errorCode_ = 0;
};

}  // namespace utility
