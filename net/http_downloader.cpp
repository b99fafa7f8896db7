/*
 * Downloads a URL into a string or a file over the inherited CHttpClient. Each transfer closes the
 * previous internet handle, clears any earlier cancel and installs a stop callback that aborts it.
 * It then runs open and perform with a sink that receives the answer, and closes again. reset may
 * abort a running transfer from another thread.
 */
#include "net/http_downloader.h"

#include "common/log.h"
#include "common/text.h"
#include "net/http_sinks.h"
#include "net/path_file.h"
#include "utility/stop_token.h"

namespace utility {

bool CHttpDownloader::download2memory(std::string& out, const std::wstring& url) {
  close();
  aborted_ = false;
  clearCancel();
  // A stop of the worker running this transfer closes its handles from the stopping thread.
  StopCallbackScope onStop([this] { abortTransfer(); });
  CHttpDownload2MemSink sink(out, *this);
  bool ok = open(url, &sink) && perform();
  close();
  if (!ok) out.clear();  // nothing of a failed or oversized answer is used
  return ok;
}

bool CHttpDownloader::download2file(const std::wstring& url, const std::wstring& path, IHttpDownloadSink* progress,
                                    bool resume) {
  // The error stage and code are computed but dropped here.
  int stage = 0;
  int code = 0;
  return download2file(url, path, progress, resume, stage, code);
}

bool CHttpDownloader::download2file(const std::wstring& url, const std::wstring& path, IHttpDownloadSink* progress,
                                    bool resume, int& errorStage, int& errorCode) {
  net::PathFile file(path);
  return download2file(url, file, path, progress, resume, errorStage, errorCode);
}

bool CHttpDownloader::download2file(const std::wstring& url, net::IDownloadFile& file, const std::wstring& name,
                                    IHttpDownloadSink* progress, bool resume, int& errorStage, int& errorCode) {
  close();
  // Headers persist on the object, so an earlier transfer's Range and If-Range are dropped before
  // deciding anew.
  removeHeader(L"Range");
  removeHeader(L"If-Range");
  resumeOffset_ = 0;
  if (resume) {
    int64_t size = 0;
    if (!file.open(size)) {
      // Stage -2 marks a file that could not be opened, outside the HttpStage values.
      errorStage = -2;
      errorCode = static_cast<int>(GetLastError());
      VLOG("utility::CHttpDownloader::download2file", L"onHttpErro create file error  %d", errorCode);
      return false;
    }
    resumeOffset_ = size;
    VLOG("utility::CHttpDownloader::download2file", L"start size %lld", static_cast<long long>(resumeOffset_));
    if (size > 0) {
      // A file of 1000 bytes asks for "bytes=1000-"; If-Range is sent only when ifRange_ holds a
      // validator.
      setHeader(L"Range", L"bytes=" + common::decimal(size) + L"-");
      if (!ifRange_.empty()) setHeader(L"If-Range", ifRange_);
    }
  }
  // A stop requested by an earlier reset must not end this new transfer.
  aborted_ = false;
  clearCancel();
  StopCallbackScope onStop([this] { abortTransfer(); });

  CHttpDownload2FileSink sink(file, name, *this, progress, resumeOffset_);
  bool ok = open(url, &sink) && perform();
  close();
  sink.closeFile();
  // The sink recorded the failed step and code during the transfer.
  errorStage = sink.errorStage();
  errorCode = sink.errorCode();
  return ok;
}

void CHttpDownloader::reset() { abortTransfer(); }

void CHttpDownloader::abortTransfer() {
  // cancelTransfer closes the running handles and makes any handle opened later close at once,
  // until the next clearCancel.
  aborted_ = true;
  cancelTransfer();
}

}  // namespace utility
