// The two ready-made sinks of CHttpDownloader: the answer into memory, or into a file with resumption.
// Created and used on the download thread for one request.
#pragma once
#include <cstdint>
#include <string>

#include "net/download_file.h"
#include "net/http_client.h"
#include "net/http_downloader.h"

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

// Writes a 2xx answer into a file. With a resume offset the file is continued when the server answers
// the range (206) and started again when it sends the whole file (200), so the file is never corrupted.
class CHttpDownload2FileSink : public IHttpClientSink {
 public:
  static constexpr int kNoErrorStage = 9999;

  // `name` names the file in the log lines.
  CHttpDownload2FileSink(net::IDownloadFile& file, const std::wstring& name, const CHttpDownloader& stopper,
                         CHttpDownloader::IHttpDownloadSink* progress, int64_t resumeOffset);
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
  bool startFile(int64_t kept, const wchar_t* format);

  net::IDownloadFile& file_;
  std::wstring name_;
  const CHttpDownloader& stopper_;
  CHttpDownloader::IHttpDownloadSink* progress_;
  int64_t received_ = 0;
  int64_t total_ = 0;
  int64_t resumeOffset_;
  int errorStage_ = kNoErrorStage;
  int errorCode_ = 0;
};

}  // namespace utility
