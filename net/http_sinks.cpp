#include "net/http_sinks.h"

#include <windows.h>

#include "common/log.h"
#include "net/answer_limit.h"

namespace utility {

bool CHttpDownload2MemSink::onHttpRecvHeader(int64_t contentLength, int status) {
  if (contentLength > static_cast<int64_t>(net::kMaxAnswerBytes)) {
    VLOG("utility::CHttpDownload2MemSink::onHttpRecvHeader", L"answer of %lld bytes refused, more than 4 MiB",
         static_cast<long long>(contentLength));
    return false;
  }
  return status >= 200 && status <= 299;
}

bool CHttpDownload2MemSink::onHttpRecvData(const char* data, unsigned long count) {
  if (stopper_.stopRequested()) return false;
  if (!net::answerFits(target_.size(), count)) {
    VLOG("utility::CHttpDownload2MemSink::onHttpRecvData", L"answer stopped after %d bytes, more than 4 MiB",
         static_cast<int>(target_.size()));
    return false;
  }
  target_.append(data, count);
  return true;
}

CHttpDownload2FileSink::CHttpDownload2FileSink(net::IDownloadFile& file, const std::wstring& name,
                                               const CHttpDownloader& stopper,
                                               CHttpDownloader::IHttpDownloadSink* progress, int64_t resumeOffset)
    : file_(file), name_(name), stopper_(stopper), progress_(progress), resumeOffset_(resumeOffset) {}

void CHttpDownload2FileSink::onHttpError(int stage, int errorCode) {
  file_.close();
  VLOG("utility::CHttpDownload2FileSink::onHttpError", L"onHttpErro %d, %d", stage, errorCode);
  errorStage_ = stage;
  errorCode_ = errorCode;
}

// The file goes on after `kept` bytes (0: anew); a file that cannot is the answer's failure, logged with
// `format` (the file's name, the error).
bool CHttpDownload2FileSink::startFile(int64_t kept, const wchar_t* format) {
  if (file_.restart(kept)) return true;
  const int err = static_cast<int>(GetLastError());
  if (kept > 0)
    VLOG("utility::CHttpDownload2FileSink::onHttpRecvHeader", format, err);
  else
    VLOG("utility::CHttpDownload2FileSink::onHttpRecvHeader", format, name_.c_str(), err);
  file_.close();
  errorStage_ = -2;
  errorCode_ = err;
  return false;
}

bool CHttpDownload2FileSink::onHttpRecvHeader(int64_t contentLength, int status) {
  if (status < 200 || status > 299) {
    VLOG("utility::CHttpDownload2FileSink::onHttpRecvHeader", L"onHttpErro status = %d", status);
    if (errorCode_ == 0) {
      errorStage_ = -1;
      errorCode_ = status;
    }
    return false;
  }
  // Without a length the total stays unknown (-1) for the progress sink, which then never shows the
  // download as complete; an assumed figure would let the percentage pass 100.
  const int64_t announced = contentLength > 0 ? contentLength : -1;
  total_ = announced;
  received_ = 0;
  if (resumeOffset_ > 0 && status != 206) {
    // The server sent the whole file instead of the requested range: start the file again rather than
    // appending a second copy to the part we have.
    VLOG("utility::CHttpDownload2FileSink::onHttpRecvHeader", L"range ignored (status %d), restart file", status);
    resumeOffset_ = 0;
  }
  if (resumeOffset_ > 0 && !net::contentRangeStartsAt(stopper_.lastResponse().contentRange, resumeOffset_)) {
    // A range other than the one asked for would put bytes at the wrong place: start the file again; this
    // attempt fails, and the next one downloads from zero.
    VLOG("utility::CHttpDownload2FileSink::onHttpRecvHeader",
         L"range answer \"%S\" does not start at %lld, restart file",
         stopper_.lastResponse().contentRange.c_str(), static_cast<long long>(resumeOffset_));
    resumeOffset_ = 0;
    file_.restart(0);
    file_.close();
    if (errorCode_ == 0) {
      errorStage_ = -1;
      errorCode_ = status;
    }
    return false;
  }
  if (resumeOffset_ <= 0) {
    if (!startFile(0, L"create file error; filename %s lasterror:%d")) return false;
    if (progress_) progress_->onHttpDownloadStarted(0, announced, stopper_.lastResponse());
    return true;
  }

  received_ = resumeOffset_;
  if (total_ >= 0) total_ += resumeOffset_;
  if (!startFile(resumeOffset_, L"onHttpErro create file error  %d")) return false;
  if (progress_) {
    const int64_t wholeSize = announced < 0 ? -1 : resumeOffset_ + announced;
    progress_->onHttpDownloadStarted(resumeOffset_, wholeSize, stopper_.lastResponse());
  }
  return true;
}

bool CHttpDownload2FileSink::onHttpRecvData(const char* data, unsigned long count) {
  if (stopper_.stopRequested()) return false;
  received_ += count;
  if (progress_ && !progress_->onHttpDownloadProgress(data, static_cast<unsigned>(count), received_, total_)) return false;
  return file_.append(data, count);
}

void CHttpDownload2FileSink::onHttpComplete() { file_.close(); }

}  // namespace utility
