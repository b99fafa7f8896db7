// Resumption of a partial package across runs: the check at the start of a download and the state
// written when a transfer's answer is accepted. Download thread.
#include <windows.h>

#include "common/log.h"
#include "common/text.h"
#include "model/downloader_model.h"
#include "model/download_player_rules.h"
#include "model/package_file.h"
#include "model/resume_state.h"
#include "model/resume_state_io.h"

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
  const int64_t total = d.state.expectedSize;
  VLOG(fn, L"resuming the partial download at %lld of %lld bytes", static_cast<long long>(partial),
       static_cast<long long>(total));
  // The progress page shows what is already there before the first new byte arrives.
  DownloaderModel* model = this;
  UiDispatcher::instance().post(ownerKey(), [model, partial, total]() {
    model->downloadPercent = downloadrules::progressPercent(partial, total);
    if (model->onProgressDetail)
      model->onProgressDetail(model->downloadPercent, static_cast<int>(partial), static_cast<int>(total));
  });
  return true;
}

void DownloaderModel::recordTransferStart(int64_t resumedFrom, int64_t total, const net::ResponseValidators& answer) {
  const char* const fn = "DownloaderModel::recordTransferStart";
  const std::wstring statePath = packageFile ? packageFile->statePath() : std::wstring();
  resumedBytes = resumedFrom;
  if (resumedFrom > 0) VLOG(fn, L"download resumed at %lld bytes", static_cast<long long>(resumedFrom));
  resumestate::ResumeState state;
  state.url = transferUrl;
  state.expectedSize = total;
  state.md5 = transferMd5;
  state.etag = answer.etag;
  state.lastModified = answer.lastModified;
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
  if (statePath.empty() || !resumestate::writeStateFile(statePath, text))
    VLOG(fn, L"resume state not written, error %d", static_cast<int>(GetLastError()));
}

void DownloaderModel::onHttpDownloadStarted(int64_t resumedFrom, int64_t total, const net::ResponseValidators& answer) {
  recordTransferStart(resumedFrom, total, answer);
}
