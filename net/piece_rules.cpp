/*
 * Decides from answer heads whether a download may go on in pieces and whether each piece's answer
 * matches the document the first answer described, and ramps up connections from measured rates.
 * documentOf fixes the document's size and validators, which pieceAnswerFault then compares
 * against; ConnectionRamp::update is fed the time and the bytes received and steps through settle
 * and measuring phases.
 */
#include "net/piece_rules.h"

#include "net/piece_table.h"

namespace net {

bool isStrongEtag(const std::string& etag) { return etag.size() >= 2 && etag.front() == '"' && etag.back() == '"'; }

// A 206 takes its size from the Content-Range's whole size, else from `from` plus its length (a
// range from 1000 with length 500 gives 1500); a 200 takes its length; anything else keeps -1.
DocumentIdentity documentOf(const AnswerHead& first, int64_t from) {
  DocumentIdentity doc;
  doc.etag = first.etag;
  doc.lastModified = first.lastModified;
  ContentRange range;
  if (first.status == 206 && parseContentRange(first.contentRange, range))
    doc.total = range.total;
  else if (first.status == 206 && first.contentLength >= 0)
    doc.total = from + first.contentLength;
  else if (first.status == 200 && first.contentLength >= 0)
    doc.total = first.contentLength;
  return doc;
}

// The checks run in order and the first failing one names the reason; a 206 must begin exactly at
// `from`, where the file's kept bytes end.
const char* piecesRefusedBecause(const AnswerHead& first, int64_t from, int64_t minBytes) {
  if (first.status == 206) {
    ContentRange range;
    if (!parseContentRange(first.contentRange, range)) return "no whole size in the range answer";
    if (range.first != from) return "range answer starts elsewhere";
  } else if (first.status == 200) {
    if (!first.acceptRanges) return "no \"Accept-Ranges: bytes\"";
    if (first.contentLength < 0) return "no length";
    if (!isStrongEtag(first.etag)) return "no strong ETag";
  } else {
    return "not a 200 or 206 answer";
  }
  const DocumentIdentity doc = documentOf(first, from);
  if (doc.total - from < minBytes) return "too little left to fetch";
  return nullptr;
}

std::string pieceIfRange(const DocumentIdentity& doc) {
  if (isStrongEtag(doc.etag)) return doc.etag;
  return doc.lastModified;
}

const char* pieceAnswerFault(const AnswerHead& answer, const DocumentIdentity& doc, int64_t from) {
  // 200 is checked first so a server that ignored the range is told apart from an error status;
  // validators are compared as exact strings.
  if (answer.status == 200) return "a piece was answered with the whole document (200)";
  if (answer.status != 206) return "a piece was answered with an error status";
  ContentRange range;
  if (!parseContentRange(answer.contentRange, range)) return "a piece's range answer is not readable";
  if (range.first != from) return "a piece's range starts elsewhere than asked";
  if (range.total != doc.total) return "the document's length changed";
  if (answer.etag != doc.etag || answer.lastModified != doc.lastModified) return "the document's validator changed";
  return nullptr;
}

int maxPieceConnections(bool winInet, const std::wstring& url) {
  static const wchar_t kScheme[] = L"https://";
  bool secure = url.size() >= 8;
  for (size_t i = 0; secure && i < 8; ++i) secure = (url[i] | 0x20) == kScheme[i];
  return winInet && secure ? 1 : kMaxPieceConnections;
}

ConnectionRamp::ConnectionRamp(int maxConnections) : max_(maxConnections < 1 ? 1 : maxConnections) {
  // With room for a single connection the ramp is finished from the start and always answers 1.
  finished_ = max_ == 1;
}

int ConnectionRamp::update(uint32_t nowMs, int64_t bytes, bool canGrow) {
  if (finished_) return wanted_;
  if (!started_) {
    started_ = true;
    phaseStart_ = nowMs;
    return wanted_;
  }
  // Unsigned subtraction stays right when the millisecond counter wraps between calls.
  const uint32_t inPhase = nowMs - phaseStart_;
  if (!measuring_) {
    if (inPhase < kRampSettleMs) return wanted_;
    measuring_ = true;
    windowBytes_ = bytes;
    phaseStart_ = nowMs;
    return wanted_;
  }
  if (inPhase < kRampWindowMs) return wanted_;
  // Bytes per second over the window: 1,200,000 bytes more over 1000 ms gives 1,200,000.
  const double rate = static_cast<double>(bytes - windowBytes_) * 1000.0 / inPhase;
  measuring_ = false;
  phaseStart_ = nowMs;
  // With one connection there is nothing to compare, so its rate only becomes rateBefore_.
  // Example: one connection at 1.0 MB/s, then two at 1.1 MB/s: 1.1 is under 1.15, so the ramp ends
  // at two; at 0.9 MB/s, under 0.95 as well, it ends at one.
  if (wanted_ > 1 && rate < rateBefore_ * kRampGrowth) {
    // The last connection added brought too little: no more are added. One that made the download
    // slower (a fast link, where connections only compete for the processor) is ended too.
    if (rate < rateBefore_ * kRampLoss) --wanted_;
    finished_ = true;
    return wanted_;
  }
  rateBefore_ = rate;
  if (wanted_ >= max_ || !canGrow) {
    // All connections run, or too little is left for one more to pay off.
    finished_ = true;
    return wanted_;
  }
  ++wanted_;
  return wanted_;
}

// Ends the ramp even in the middle of a measurement; the count never drops below one.
void ConnectionRamp::connectionLost() {
  if (wanted_ > 1) --wanted_;
  finished_ = true;
}

}  // namespace net
