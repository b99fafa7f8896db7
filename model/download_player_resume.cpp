// Resumption of a partial package across runs: the check at the start of a download and the state
// written when a transfer's answer is accepted. Download thread.
#include <windows.h>

#include <algorithm>

#include "common/log.h"
#include "common/text.h"
#include "model/downloader_model.h"
#include "model/download_player_rules.h"
#include "model/package_file.h"
#include "model/resume_state.h"
#include "model/resume_state_io.h"

namespace {

int64_t bytesIn(const std::vector<net::ByteRange>& ranges) {
  int64_t sum = 0;
  for (const net::ByteRange& r : ranges) sum += r.end - r.begin;
  return sum;
}

}  // namespace

bool DownloaderModel::resumeEarlierDownload(const PackageSource& source, bool resume) {
  const char* const fn = "DownloaderModel::resumeEarlierDownload";
  PackageFile& file = *packageFile;
  const int64_t partial = file.size();
  const std::wstring statePath = file.statePath();
  std::string text;
  const bool hasState = resumestate::readStateFile(statePath, text);
  if (!hasState && (partial == 0 || resume)) return false;
  const resumestate::Decision d = resumestate::decide(hasState ? &text : nullptr, common::toUtf8(source.url),
                                                      common::toUtf8(source.spareUrl), source.md5, partial);
  if (!d.resume) {
    VLOG(fn, L"partial download not resumed: %S", d.reason);
    if (!resume) file.clear();
    resumestate::removeStateFile(statePath);
    return false;
  }
  rangeValidator = {d.state.url, resumestate::ifRangeValue(d.state)};
  packagePieces = d.state.pieces;
  const int64_t total = d.state.expectedSize;
  // Pieces of a download in pieces: it goes on where the part from the start ends, and keeps the rest.
  const int64_t from = packagePieces.empty() ? partial : packagePieces.front().begin == 0 ? packagePieces.front().end : 0;
  const int64_t kept = packagePieces.empty() ? partial : bytesIn(packagePieces);
  VLOG(fn, L"resuming the partial download at %lld of %lld bytes", static_cast<long long>(from),
       static_cast<long long>(total));
  if (!packagePieces.empty())
    VLOG(fn, L"pieces kept: %S (%lld bytes)", net::formatRanges(packagePieces).c_str(), static_cast<long long>(kept));
  const int64_t shown = kept;
  // The progress page shows what is already there before the first new byte arrives.
  DownloaderModel* model = this;
  UiDispatcher::instance().post(ownerKey(), [model, shown, total]() {
    model->downloadPercent = downloadrules::progressPercent(shown, total);
    if (model->onProgressDetail)
      model->onProgressDetail(model->downloadPercent, static_cast<int>(shown), static_cast<int>(total));
  });
  return true;
}

void DownloaderModel::recordTransferStart(int64_t resumedFrom, int64_t total, const net::ResponseValidators& answer) {
  const char* const fn = "DownloaderModel::recordTransferStart";
  const std::wstring statePath = packageFile ? packageFile->statePath() : std::wstring();
  // The bytes this answer does not bring again: the kept part from the start and any pieces beyond.
  resumedBytes = std::max(resumedFrom, bytesIn(packagePieces));
  if (resumedFrom > 0) VLOG(fn, L"download resumed at %lld bytes", static_cast<long long>(resumedFrom));
  resumestate::ResumeState state;
  state.url = transferUrl;
  state.expectedSize = total;
  state.md5 = transferMd5;
  state.etag = answer.etag;
  state.lastModified = answer.lastModified;
  // What the answer continues: the pieces kept (none when it starts the file anew; none listed for a
  // part from the start alone, which the file's size says to the last byte).
  const bool prefixOnly = packagePieces.size() == 1 && packagePieces.front().begin == 0;
  if (!prefixOnly) state.pieces = packagePieces;
  transferStateKept_ = false;
  const std::string text = resumestate::format(state);
  resumestate::ResumeState check;
  // Only a state a later run would accept is written; without one the partial file is not resumed then.
  if (const char* refused = resumestate::parse(text, check)) {
    VLOG(fn, L"no resume state kept: %S", refused);
    if (!statePath.empty()) resumestate::removeStateFile(statePath);
    rangeValidator = resumestate::RangeValidator();
    return;
  }
  rangeValidator = {state.url, resumestate::ifRangeValue(state)};
  transferState_ = state;
  transferStateKept_ = true;
  if (statePath.empty() || !resumestate::writeStateFile(statePath, text))
    VLOG(fn, L"resume state not written, error %d", static_cast<int>(GetLastError()));
}

void DownloaderModel::onHttpDownloadStarted(int64_t resumedFrom, int64_t total, const net::ResponseValidators& answer) {
  recordTransferStart(resumedFrom, total, answer);
}
