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

CHttpDownload2FileSink::CHttpDownload2FileSink(const std::wstring& path, const CHttpDownloader& stopper,
                                               CHttpDownloader::IHttpDownloadSink* progress,
                                               int64_t resumeOffset, net::IFileTap* tap)
    : path_(path), stopper_(stopper), progress_(progress), tap_(tap), resumeOffset_(resumeOffset) {}

void CHttpDownload2FileSink::onHttpError(int stage, int errorCode) {
  file_.close();
  VLOG("utility::CHttpDownload2FileSink::onHttpError", L"onHttpErro %d, %d", stage, errorCode);
  errorStage_ = stage;
  errorCode_ = errorCode;
}

bool CHttpDownload2FileSink::createFresh() {
  if (file_.create(path_)) return true;
  int err = static_cast<int>(GetLastError());
  VLOG("utility::CHttpDownload2FileSink::onHttpRecvHeader", L"create file error; filename %s lasterror:%d",
       path_.c_str(), err);
  errorStage_ = -2;
  errorCode_ = err;
  return false;
}

// The tap learns what the file starts from; a tap that cannot follow ends the transfer (the file keeps
// what it has, for a later resume).
bool CHttpDownload2FileSink::beginTap(int64_t kept) {
  if (!tap_ || tap_->begin(file_.handle(), kept)) return true;
  VLOG("utility::CHttpDownload2FileSink::onHttpRecvHeader", L"file tap refused the answer at %lld bytes",
       static_cast<long long>(kept));
  file_.close();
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
    createFresh();
    file_.close();
    if (errorCode_ == 0) {
      errorStage_ = -1;
      errorCode_ = status;
    }
    return false;
  }
  if (resumeOffset_ <= 0) {
    if (!createFresh() || !beginTap(0)) return false;
    if (progress_) progress_->onHttpDownloadStarted(0, announced, stopper_.lastResponse());
    return true;
  }

  received_ = resumeOffset_;
  if (total_ >= 0) total_ += resumeOffset_;
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  if (!file_.openForWrite(path_, true) || !SetFilePointerEx(file_.handle(), zero, nullptr, FILE_END)) {
    int err = static_cast<int>(GetLastError());
    VLOG("utility::CHttpDownload2FileSink::onHttpRecvHeader", L"onHttpErro create file error  %d", err);
    file_.close();
    errorStage_ = -2;
    errorCode_ = err;
    return false;
  }
  if (!beginTap(resumeOffset_)) return false;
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
  return file_.write(data, count) && (!tap_ || tap_->append(data, count));
}

void CHttpDownload2FileSink::onHttpComplete() { file_.close(); }

}  // namespace utility
