// One route of the package download: the package file fetched in pieces over up to four connections
// when the server allows it (net/piece_download.h), continuing the pieces earlier routes and runs left,
// with the model's progress and resume state following it. Download thread; the connections' threads
// never reach the model (the download reports on this thread).
#include <windows.h>

#include "common/log.h"
#include "common/text.h"
#include "model/downloader_model.h"
#include "model/package_file.h"
#include "model/resume_state.h"
#include "model/resume_state_io.h"
#include "net/curl_downloader.h"
#include "net/curl_file_options.h"
#include "net/curl_progress.h"
#include "net/piece_download.h"

namespace {

// The pieces a route continues: those within the file as it is (all of it from its start when no
// pieces were recorded).
std::vector<net::ByteRange> piecesWithin(const std::vector<net::ByteRange>& pieces, int64_t held) {
  if (pieces.empty()) return held > 0 ? std::vector<net::ByteRange>{{0, held}} : std::vector<net::ByteRange>();
  std::vector<net::ByteRange> kept;
  for (const net::ByteRange& r : pieces) {
    if (r.begin >= held) break;
    kept.push_back({r.begin, std::min(r.end, held)});
  }
  return kept;
}

// What the download in pieces tells the model: the accepted answer (resume state), the pieces written
// (resume state), and progress as the route's transport has always shown it (WinINet: bytes and
// total; libcurl: a percentage at most once a second, never 100).
class RouteProgress final : public net::IPieceDownloadObserver {
 public:
  RouteProgress(DownloaderModel& model, bool winInet) : model_(model), winInet_(winInet) {}

  void onStarted(int64_t resumedFrom, const std::vector<net::ByteRange>& kept, int64_t total,
                 const net::ResponseValidators& answer) override {
    model_.packagePieces = kept;
    model_.recordTransferStart(resumedFrom, total, answer);
  }
  void onWritten(const std::vector<net::ByteRange>& written, bool inPieces) override {
    // One stream from the start: the file's size says what it holds, to the last byte written (a run
    // ended at any moment loses nothing). Else the pieces are listed.
    const bool prefixOnly = !inPieces && written.size() == 1 && written.front().begin == 0;
    model_.recordPieces(prefixOnly ? std::vector<net::ByteRange>() : written);
  }
  void onProgress(int64_t written, int64_t total) override {
    if (winInet_) {
      model_.onHttpDownloadProgress(nullptr, 0, written, total);
      return;
    }
    const uint32_t now = GetTickCount();
    const int percent = net::curlProgressToReport(now, lastReport_, 0, static_cast<double>(total < 0 ? 0 : total),
                                                  static_cast<double>(written), true);
    if (percent == net::kNoProgressReport) return;
    lastReport_ = now;
    DownloaderModel* model = &model_;
    UiDispatcher::instance().post(model_.ownerKey(), [model, percent]() {
      if (model->onProgressPercent) model->onProgressPercent(percent);
    });
  }

 private:
  DownloaderModel& model_;
  const bool winInet_;
  uint32_t lastReport_ = 0;
};

}  // namespace

net::RouteResult DownloaderModel::downloadPackageRoute(PackageFile& package, const net::TransferRoute& route,
                                                       bool resume) {
  const char* const fn = "DownloaderModel::_threadDownloadPlayer";
  net::RouteResult result;
  const bool winInet = route.transport == net::Transport::kWinInet;
  result.classified = winInet;
  int64_t held = 0;
  if (!package.open(held)) {
    const int error = static_cast<int>(GetLastError());
    VLOG(fn, L"package file not open, error %d", error);
    if (winInet) {
      result.stage = -2;  // as the file sink classifies a file it cannot open
      result.code = error;
    }
    return result;
  }
  net::PieceDownloadRequest request;
  request.transport = route.transport;
  request.url = route.url;
  // WinINet continues a partial file only in a resumed download; libcurl always continues one.
  request.written = winInet && !resume ? std::vector<net::ByteRange>() : piecesWithin(packagePieces, held);
  request.ifRange = resumestate::ifRangeFor(rangeValidator, transferUrl);
  if (!winInet) {
    request.proxy = VTCurlDownloader().proxyFor(common::toAnsi(route.url));
    request.rateCap = net::kCurlMaxRecvBytesPerS;
  }
  packagePieces = request.written;
  RouteProgress progress(*this, winInet);
  lastProgressTick = 0;
  const net::PieceDownloadResult r = net::downloadInPieces(request, package, &progress);
  package.close();
  packagePieces = r.written;
  result.transferred = r.ok;
  if (winInet && !r.ok) {
    result.stage = r.stage;
    result.code = r.code;
  }
  if (r.mostConnections > 1 || r.fellBack)
    VLOG(fn, L"package in pieces: %d connections at most%s", r.mostConnections,
         r.fellBack ? L", then one after a rule break" : L"");
  return result;
}

void DownloaderModel::recordPieces(const std::vector<net::ByteRange>& written) {
  packagePieces = written;
  if (!transferStateKept_ || !packageFile) return;
  transferState_.pieces = written;
  const std::wstring statePath = packageFile->statePath();
  if (statePath.empty() || !resumestate::writeStateFile(statePath, resumestate::format(transferState_)))
    VLOG("DownloaderModel::recordPieces", L"resume state not written, error %d", static_cast<int>(GetLastError()));
}
