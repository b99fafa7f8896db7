// The decisions of a download in pieces as plain functions: whether the first answer allows pieces,
// whether a piece's answer keeps the rules, and when one more connection is worth it (from measured
// rates). Pure; any thread.
#pragma once
#include <cstdint>
#include <string>

#include "net/piece_table.h"
#include "net/response_validators.h"

namespace net {

// Up to this many connections to the same host fetch one download.
constexpr int kMaxPieceConnections = 4;

// How many connections a download over `winInet` (else libcurl) may use for `url`. WinINet over TLS
// keeps one: WinINet may report one certificate chain for every connection to a server (Wine's does),
// so the installer's check cannot tell a second connection's certificate from the first's and such an
// answer is not believed (net/wininet_own_chain.h); libcurl's check sees each connection's own.
int maxPieceConnections(bool winInet, const std::wstring& url);

// What a download needs to know of one answer's head.
struct AnswerHead {
  int status = 0;
  int64_t contentLength = -1;  // -1: none
  std::string etag;            // empty when absent or not usable
  std::string lastModified;
  std::string contentRange;  // raw value, empty when absent
  bool acceptRanges = false;  // "Accept-Ranges: bytes"
};

// A strong ETag: quoted, not "W/".
bool isStrongEtag(const std::string& etag);

// The document as the first answer of a download describes it; later answers must agree with it.
struct DocumentIdentity {
  int64_t total = -1;  // -1: unknown
  std::string etag, lastModified;
};

// The whole document as the first answer (to a request from `from`; 0: no range asked) describes it.
// `total` is -1 when the answer says nothing of it.
DocumentIdentity documentOf(const AnswerHead& first, int64_t from);

// Whether the rest after the first answer may come in pieces: the answer shows that ranges work (a 206
// with a whole size, or a 200 with "Accept-Ranges: bytes", a length and a strong ETag) and at least
// `minBytes` remain after `from`. Null when allowed, else why not (for the log).
const char* piecesRefusedBecause(const AnswerHead& first, int64_t from, int64_t minBytes = kMinParallelBytes);

// The "If-Range" value of piece requests: the strong ETag, else the date; empty for none.
std::string pieceIfRange(const DocumentIdentity& doc);

// Whether a piece's answer (to a request from `from`) keeps the rules: a 206 whose range starts at
// `from` and whose size and validators are the document's. Null when it does, else why not.
const char* pieceAnswerFault(const AnswerHead& answer, const DocumentIdentity& doc, int64_t from);

// When connections are added: each count runs kRampSettleMs (its new connections get going), then its
// total rate is measured over kRampWindowMs. A count whose rate is at least kRampGrowth times the rate
// of one connection fewer tries one more; below that the ramp ends: at this count, or at the count
// before when the rate fell under kRampLoss times the earlier one. A fast link thus stays at one or two.
constexpr uint32_t kRampSettleMs = 500;
constexpr uint32_t kRampWindowMs = 1000;
constexpr double kRampGrowth = 1.15;
constexpr double kRampLoss = 0.95;

class ConnectionRamp {
 public:
  explicit ConnectionRamp(int maxConnections = kMaxPieceConnections);
  // The connection count wanted now, from the bytes received so far (all connections) at `nowMs`.
  // `canGrow` false (few bytes left unclaimed) ends the ramp at the present count.
  int update(uint32_t nowMs, int64_t bytes, bool canGrow);
  // A connection was given up (failed or stalled): the wanted count drops by one and the ramp ends.
  void connectionLost();
  int wanted() const { return wanted_; }
  bool finished() const { return finished_; }

 private:
  int max_;
  int wanted_ = 1;
  bool finished_ = false;
  bool started_ = false;
  uint32_t phaseStart_ = 0;  // when the present count began
  int64_t windowBytes_ = 0;  // bytes at the start of the measuring window
  bool measuring_ = false;
  double rateBefore_ = 0;  // bytes per second of one connection fewer
};

}  // namespace net
