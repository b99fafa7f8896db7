// One route's download of a package into a file, in pieces over up to four connections to the same
// host when the first answer shows that ranges work and enough is left: each connection takes the
// lowest piece nobody has taken, a connection is added only while the total rate still grows, and
// the file's hash is shown its bytes in order as the contiguous prefix grows. An answer that
// breaks the rules (a piece answered whole, a changed validator or length, a piece cut short) ends
// the parallel mode, not the download: one connection goes on from the contiguous point. Without
// ranges, or with little left, it is one connection, as a plain download.
// Runs on the calling worker thread; the connections run on helper threads of their own, asked to
// stop and joined before it returns (a stop request of the calling worker reaches all of them).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "net/piece_file.h"
#include "net/piece_rules.h"
#include "net/piece_table.h"
#include "net/response_validators.h"
#include "net/transfer_chain.h"

namespace net {

struct PieceDownloadRequest {
  Transport transport = Transport::kWinInet;
  std::wstring url;
  // The bytes the file already holds from an earlier attempt or run (none: it starts anew), and the
  // "If-Range" value they came with (empty: the range alone).
  std::vector<ByteRange> written;
  std::string ifRange;
  int maxConnections = kMaxPieceConnections;
  int64_t pieceSize = kPieceSize;
  std::string proxy;     // libcurl: the proxy for `url` (empty: none)
  int64_t rateCap = 0;   // the whole download's receive cap over all connections (0: none)
};

// Told what happens, on the calling thread (never on a connection's).
class IPieceDownloadObserver {
 public:
  // An answer was accepted: the file goes on after its first `resumedFrom` bytes (0: anew) and keeps the
  // `kept` ranges (pieces beyond the first bytes too), `total` is the whole file's size (-1: unknown),
  // `answer` the server's validators.
  virtual void onStarted(int64_t resumedFrom, const std::vector<ByteRange>& kept, int64_t total,
                         const ResponseValidators& answer) = 0;
  // What the file holds (what a later attempt or run may keep): when a piece is finished, about once a
  // second while several connections write, and at the end. `inPieces`: connections wrote at several
  // places, so the file may hold bytes beyond these ranges (written, not yet counted); without it every
  // byte after the ranges' end was written in order after them.
  virtual void onWritten(const std::vector<ByteRange>& written, bool inPieces) = 0;
  // Bytes written, each counted once and never fewer than reported before, of `total` (-1: unknown).
  // About ten times a second while they grow.
  virtual void onProgress(int64_t written, int64_t total) = 0;

 protected:
  ~IPieceDownloadObserver() = default;
};

struct PieceDownloadResult {
  bool ok = false;       // every byte of the document is in the file (and in its hash)
  bool stopped = false;  // the calling worker was asked to stop
  // WinINet's classification of a failed first answer (9999/0: none).
  int stage = 9999;
  int code = 0;
  int mostConnections = 0;  // the most connections that ran at once
  bool fellBack = false;    // a rule break ended the parallel mode
  int64_t total = -1;
  std::vector<ByteRange> written;  // what the file holds at the end
};

PieceDownloadResult downloadInPieces(const PieceDownloadRequest& request, IPieceFile& file,
                                     IPieceDownloadObserver* observer);

}  // namespace net
