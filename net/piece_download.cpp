#include "net/piece_download.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "common/log.h"
#include "net/range_fetch.h"
#include "net/rate_share.h"
#include "utility/runable_thread.h"
#include "utility/stop_token.h"

namespace net {

namespace {

const char* const kFn = "net::downloadInPieces";
constexpr DWORD kTickMs = 100;
// While several connections write, what the file holds is told at least this often.
constexpr DWORD kWrittenReportMs = 1000;
// Connections given up (failed or stalled) after which none is started in their place.
constexpr int kMaxLostConnections = kMaxPieceConnections;
// Read-back block of the hash where it catches up with pieces written ahead of the prefix.
constexpr size_t kCatchUpBlock = 256 * 1024;

// Everything the connections share with the download. Connection threads hold it too, so that one
// left running by a stop (inside a system call nothing interrupts) touches nothing freed; the file is
// reached only through the gate, which the download closes before it returns.
struct Shared {
  PieceDownloadRequest request;
  IPieceFile* file = nullptr;
  bool hashes = false;
  RateShare rate;

  explicit Shared(const PieceDownloadRequest& r) : request(r), rate(r.rateCap) {}

  // --- under `lock` ---
  std::mutex lock;
  std::condition_variable changed;
  // The phase's first request is the only connection until its answer is judged.
  bool firstPending = true;
  int64_t firstFrom = 0;
  bool firstAsksRange = false;  // a range is asked even from 0 when pieces beyond are kept
  bool allowParallel = false;   // this phase may use pieces
  bool accepted = false;    // the phase's first answer was accepted
  bool parallel = false;    // its answer allows pieces
  bool startedNews = false; // onStarted not yet told
  int64_t resumedFrom = 0;
  std::vector<ByteRange> kept;  // what the accepted answer continues
  ResponseValidators answer;
  DocumentIdentity doc;
  std::unique_ptr<PieceTable> table;  // null while the size is unknown (one stream, no pieces)
  int64_t streamEnd = 0;              // without a table: where the stream has written to
  bool streamComplete = false;
  std::vector<ByteRange> written;     // what the file holds for the next phase's first request
  std::string ifRange;                // sent with the phase's first request
  const char* ruleBreak = nullptr;    // why the parallel mode ends (once)
  bool fatal = false;                 // the file or its hash failed: the download fails
  bool firstFailed = false;           // the phase's first request ended without an accepted answer
  int stage = 9999, code = 0;
  int running = 0;
  int lost = 0;
  int retire = 0;  // connections to end at their next piece's end
  // Piece requests ask for the rest of the document (and run on from piece to piece) once the download
  // has settled on one connection; while several run, each asks for its piece alone, so that its answer
  // ends there by itself rather than being cut off.
  bool openEnded = false;
  int finishedPieces = 0;

  // --- under `hashLock` ---
  std::mutex hashLock;
  int64_t hashedEnd = 0;
  bool hashBegun = false;
  std::unique_ptr<char[]> catchUp;

  // Writers hold it shared; the download takes it whole once, when it returns.
  std::shared_timed_mutex gate;
  bool closed = false;

  int64_t contiguous() const { return table ? table->contiguousEnd() : streamEnd; }
};

// Shows the hash the bytes from its end up to the contiguous prefix: from `data` where they are the
// bytes just written at `pos`, else read back from the file. Under the gate, not under `lock`.
bool followPrefix(Shared& s, int64_t pos, const char* data, size_t size) {
  if (!s.hashes) return true;
  std::lock_guard<std::mutex> hash(s.hashLock);
  if (pos <= s.hashedEnd && pos + static_cast<int64_t>(size) > s.hashedEnd) {
    const size_t skip = static_cast<size_t>(s.hashedEnd - pos);
    if (!s.file->hashNext(data + skip, size - skip)) return false;
    s.hashedEnd = pos + static_cast<int64_t>(size);
  }
  int64_t contiguous;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    contiguous = s.contiguous();
  }
  while (s.hashedEnd < contiguous) {
    if (!s.catchUp) s.catchUp.reset(new (std::nothrow) char[kCatchUpBlock]);
    if (!s.catchUp) return false;
    const size_t n = static_cast<size_t>(std::min<int64_t>(contiguous - s.hashedEnd, kCatchUpBlock));
    if (!s.file->readAt(s.hashedEnd, s.catchUp.get(), n) || !s.file->hashNext(s.catchUp.get(), n)) return false;
    s.hashedEnd += static_cast<int64_t>(n);
  }
  return true;
}

// One request's receiver: judges the head, writes the body at its place and moves on from piece to
// piece while the answer runs on into a free one.
class Receiver final : public IRangeReceiver {
 public:
  Receiver(Shared& s, bool first, int piece, int64_t from, bool bounded)
      : s_(s), first_(first), bounded_(bounded), piece_(piece), pos_(from) {}

  bool onHead(const AnswerHead& head) override {
    std::shared_lock<std::shared_timed_mutex> gate(s_.gate);
    if (s_.closed) return false;
    return first_ ? acceptFirst(head) : acceptPiece(head);
  }

  bool onBody(const char* data, size_t size) override {
    std::shared_lock<std::shared_timed_mutex> gate(s_.gate);
    if (s_.closed) return false;
    while (size > 0) {
      size_t take = size;
      {
        std::lock_guard<std::mutex> guard(s_.lock);
        if (s_.ruleBreak || s_.fatal) return false;
        if (s_.table) {
          if (piece_ == PieceTable::kNone) {  // bytes beyond the document: not ours to write
            ended_ = true;
            return false;
          }
          take = static_cast<size_t>(std::min<int64_t>(size, s_.table->pieceEnd(piece_) - pos_));
        }
      }
      if (!s_.file->writeAt(pos_, data, take)) {
        VLOG(kFn, L"write at %lld failed, error %d", static_cast<long long>(pos_), static_cast<int>(GetLastError()));
        return fail();
      }
      bool pieceDone = false;
      {
        std::lock_guard<std::mutex> guard(s_.lock);
        if (s_.table) {
          pieceDone = s_.table->addWritten(piece_, static_cast<int64_t>(take));
          if (pieceDone) ++s_.finishedPieces;
        } else {
          s_.streamEnd = pos_ + static_cast<int64_t>(take);
        }
      }
      const int64_t at = pos_;
      pos_ += static_cast<int64_t>(take);
      data += take;
      size -= take;
      if (!followPrefix(s_, at, data - take, take)) {
        VLOG(kFn, L"hash not kept at %lld, error %d", static_cast<long long>(at), static_cast<int>(GetLastError()));
        return fail();
      }
      if (pieceDone && !nextPiece()) return false;
    }
    return true;
  }

  int piece() const { return piece_; }
  bool holdsPiece() const { return piece_ != PieceTable::kNone && !ended_; }
  // The answer was ended on purpose: the next piece is someone else's, or this connection retires.
  bool endedOnPurpose() const { return ended_; }
  bool retired() const { return retired_; }
  bool headAccepted() const { return headAccepted_; }

 private:
  bool fail() {
    std::lock_guard<std::mutex> guard(s_.lock);
    s_.fatal = true;
    s_.changed.notify_all();
    return false;
  }

  // At a piece's end: run on into the next one when it is free and empty, else end this answer.
  bool nextPiece() {
    std::lock_guard<std::mutex> guard(s_.lock);
    const int next = piece_ + 1;
    s_.changed.notify_all();
    if (bounded_ || next >= s_.table->pieceCount()) {
      piece_ = PieceTable::kNone;  // the asked range's end: the answer ends by itself
      return true;
    }
    if (s_.retire > 0) {
      --s_.retire;
      retired_ = true;
    } else if (s_.table->takeToContinue(next)) {
      piece_ = next;
      return true;
    }
    piece_ = PieceTable::kNone;
    ended_ = true;
    return false;
  }

  bool acceptFirst(const AnswerHead& head) {
    if (head.status < 200 || head.status > 299) {
      VLOG(kFn, L"answer status %d", head.status);
      return false;
    }
    std::unique_lock<std::mutex> guard(s_.lock);
    int64_t from = s_.firstFrom;
    std::vector<ByteRange> kept = s_.written;
    if (s_.firstAsksRange && head.status != 206) {
      // The whole document instead of the rest: the file starts again rather than taking a second copy.
      VLOG(kFn, L"range ignored (status %d), restart file", head.status);
      from = 0;
      kept.clear();
    } else if (from > 0 && !contentRangeStartsAt(head.contentRange, from)) {
      // A range from elsewhere would put bytes at the wrong place: this attempt fails, the next starts anew.
      VLOG(kFn, L"range answer \"%S\" does not start at %lld, restart file", head.contentRange.c_str(),
           static_cast<long long>(from));
      s_.written.clear();
      s_.firstFailed = true;
      s_.stage = -1;
      s_.code = head.status;
      guard.unlock();
      if (!s_.file->truncate(0)) VLOG(kFn, L"file not emptied, error %d", static_cast<int>(GetLastError()));
      return false;
    }
    s_.doc = documentOf(head, from);
    if (s_.doc.total >= 0 && from > s_.doc.total) return false;
    s_.table.reset();
    const bool tableFits = PieceTable::fits(s_.doc.total, s_.request.pieceSize);
    if (s_.doc.total >= 0 && !tableFits)
      VLOG(kFn, L"document of %lld bytes: too large for pieces, one stream", static_cast<long long>(s_.doc.total));
    if (tableFits) s_.table.reset(new PieceTable(s_.doc.total, s_.request.pieceSize, kept));
    const char* refused = piecesRefusedBecause(head, from, kMinParallelBytes / kPieceSize * s_.request.pieceSize);
    s_.parallel = s_.allowParallel && s_.table && !refused;
    if (s_.allowParallel && !s_.parallel)
      VLOG(kFn, L"one connection: %S", refused ? refused : "the size is unknown");
    s_.streamEnd = from;
    if (s_.table) {
      piece_ = s_.table->takeLowestFree();
      // The lowest free piece is where the contiguous part ends, and the answer starts there.
      if (piece_ == PieceTable::kNone || s_.table->writePosition(piece_) != from) {
        if (piece_ != PieceTable::kNone) s_.table->release(piece_);
        piece_ = PieceTable::kNone;
        return false;
      }
    }
    s_.resumedFrom = from;
    s_.kept = s_.table ? s_.table->writtenRanges() : std::vector<ByteRange>();
    s_.answer.etag = head.etag;
    s_.answer.lastModified = head.lastModified;
    s_.answer.contentRange = head.contentRange;
    s_.answer.acceptRanges = head.acceptRanges;
    guard.unlock();

    // A file started anew is emptied; the hash follows the file from its kept part (it took nothing
    // yet, or the file started again).
    if (kept.empty() && !s_.file->truncate(from)) {
      VLOG(kFn, L"file not cut to %lld bytes, error %d", static_cast<long long>(from), static_cast<int>(GetLastError()));
      return false;
    }
    {
      std::lock_guard<std::mutex> hash(s_.hashLock);
      if (s_.hashes && (!s_.hashBegun || s_.hashedEnd != from)) {
        if (!s_.file->hashFrom(from)) {
          VLOG(kFn, L"hash of the first %lld bytes not taken, error %d", static_cast<long long>(from),
               static_cast<int>(GetLastError()));
          return fail();
        }
        s_.hashBegun = true;
        s_.hashedEnd = from;
      }
    }
    guard.lock();
    s_.accepted = true;
    s_.startedNews = true;
    s_.firstPending = false;
    headAccepted_ = true;
    pos_ = from;
    s_.changed.notify_all();
    return true;
  }

  bool acceptPiece(const AnswerHead& head) {
    std::lock_guard<std::mutex> guard(s_.lock);
    if (const char* fault = pieceAnswerFault(head, s_.doc, pos_)) {
      if (!s_.ruleBreak) s_.ruleBreak = fault;
      s_.changed.notify_all();
      return false;
    }
    headAccepted_ = true;
    return true;
  }

  Shared& s_;
  const bool first_;
  const bool bounded_;
  int piece_;
  int64_t pos_;
  bool ended_ = false;
  bool retired_ = false;
  bool headAccepted_ = false;
};

// A connection: the phase's first request (when `first`), then requests for the lowest free piece
// until none is left, the download ends or this connection is given up.
void runConnection(const std::shared_ptr<Shared>& shared, bool first) {
  Shared& s = *shared;
  bool isFirst = first;
  for (;;) {
    RangeRequest request;
    request.url = s.request.url;
    int piece = PieceTable::kNone;
    {
      std::lock_guard<std::mutex> guard(s.lock);
      if (s.ruleBreak || s.fatal) break;
      if (isFirst) {
        request.from = s.firstFrom;
        request.askRange = s.firstAsksRange;
        request.ifRange = s.ifRange;
      } else {
        if (!s.table || s.retire > 0) {
          if (s.retire > 0) --s.retire;
          break;
        }
        piece = s.table->takeLowestFree();
        if (piece == PieceTable::kNone) break;
        request.from = s.table->writePosition(piece);
        request.askRange = true;
        if (!s.openEnded) request.to = s.table->pieceEnd(piece) - 1;
        request.ifRange = pieceIfRange(s.doc);
      }
    }
    if (utility::currentThreadStopRequested()) {
      std::lock_guard<std::mutex> guard(s.lock);
      if (piece != PieceTable::kNone) s.table->release(piece);
      break;
    }
    Receiver receiver(s, isFirst, piece, request.from, request.to >= 0);
    const FetchResult r = s.request.transport == Transport::kWinInet
                              ? fetchRangeWinInet(request, receiver)
                              : fetchRangeCurl(request, receiver, s.request.proxy, &s.rate);
    std::lock_guard<std::mutex> guard(s.lock);
    if (receiver.holdsPiece() && s.table) s.table->release(receiver.piece());
    s.changed.notify_all();
    if (isFirst && !receiver.headAccepted()) {
      // The phase's first answer was not accepted: the download fails with its classification.
      s.firstFailed = true;
      if (r.stage != 9999 || r.code != 0) {
        s.stage = r.stage;
        s.code = r.code;
      }
      break;
    }
    isFirst = false;
    if (r.end == FetchEnd::kStopped || s.fatal || s.ruleBreak) break;
    if (receiver.retired()) break;
    if (receiver.endedOnPurpose()) continue;
    if (r.end == FetchEnd::kComplete) {
      if (!s.table) {
        s.streamComplete = true;
        break;
      }
      if (receiver.piece() == PieceTable::kNone) continue;  // the document's end: take what is left
      // The answer ended inside its piece.
      if (s.parallel) s.ruleBreak = "a piece was cut short";
      else ++s.lost;
      break;
    }
    if (r.end == FetchEnd::kShort && s.parallel) {
      s.ruleBreak = "a piece was cut short";
      break;
    }
    // Failed or stalled: given up; its piece is free for the next taker.
    VLOG(kFn, L"connection given up (%S)", r.end == FetchEnd::kShort ? "closed early" : "failed or stalled");
    ++s.lost;
    break;
  }
  std::lock_guard<std::mutex> guard(s.lock);
  --s.running;
  s.changed.notify_all();
}

// The connections' threads; the stop callback of the calling worker reaches them from another thread.
class Connections {
 public:
  explicit Connections(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  ~Connections() { stopAll(); }

  bool start(bool first) {
    std::lock_guard<std::mutex> guard(lock_);
    if (stopping_) return false;
    RunableThread* slot = nullptr;
    for (auto& t : threads_)
      if (!t->isRunning() && t->stop(0)) slot = t.get();
    if (!slot) {
      threads_.emplace_back(new RunableThread("pieceConnection", false));
      slot = threads_.back().get();
    }
    {
      std::lock_guard<std::mutex> s(shared_->lock);
      ++shared_->running;
    }
    const std::shared_ptr<Shared> shared = shared_;
    if (slot->start([shared, first](const utility::StopToken&) { runConnection(shared, first); },
                    [shared] {
                      std::lock_guard<std::mutex> s(shared->lock);
                      --shared->running;
                      shared->fatal = true;
                      shared->changed.notify_all();
                    }))
      return true;
    std::lock_guard<std::mutex> s(shared_->lock);
    --shared_->running;
    return false;
  }

  // From the stopping thread: every connection is asked to stop; no new one starts.
  void requestStop() {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
    for (auto& t : threads_) t->requestStop();
  }

  // Asks every connection to stop and joins it (unless the calling worker is asked to stop: a
  // connection inside a call nothing interrupts is then left to end by itself). New ones may start after.
  void stopAll() {
    std::vector<std::unique_ptr<RunableThread>> threads;
    {
      std::lock_guard<std::mutex> guard(lock_);
      for (auto& t : threads_) t->requestStop();
      threads.swap(threads_);
    }
    for (auto& t : threads) t->joinUnlessStopped();
  }

 private:
  std::shared_ptr<Shared> shared_;
  std::mutex lock_;
  bool stopping_ = false;
  std::vector<std::unique_ptr<RunableThread>> threads_;
};

void setUpWinInetConnectionLimit() {
  static std::once_flag once;
  std::call_once(once, [] {
    // WinINet keeps to a few connections per server by default, fewer than a download in pieces uses.
    DWORD most = 2 * kMaxPieceConnections;
    InternetSetOptionW(nullptr, INTERNET_OPTION_MAX_CONNS_PER_SERVER, &most, sizeof(most));
    InternetSetOptionW(nullptr, INTERNET_OPTION_MAX_CONNS_PER_1_0_SERVER, &most, sizeof(most));
  });
}

}  // namespace

PieceDownloadResult downloadInPieces(const PieceDownloadRequest& request, IPieceFile& file,
                                     IPieceDownloadObserver* observer) {
  PieceDownloadResult result;
  auto shared = std::make_shared<Shared>(request);
  Shared& s = *shared;
  s.file = &file;
  s.hashes = file.hashes();
  s.written = request.written;
  s.ifRange = request.ifRange;
  const int maxConnections =
      std::min(request.maxConnections, maxPieceConnections(request.transport == Transport::kWinInet, request.url));
  if (request.transport == Transport::kWinInet && maxConnections > 1) setUpWinInetConnectionLimit();

  Connections connections(shared);
  utility::StopCallbackScope onStop([&connections, shared] {
    connections.requestStop();
    std::lock_guard<std::mutex> guard(shared->lock);
    shared->changed.notify_all();
  });

  ConnectionRamp ramp(maxConnections);
  int64_t reported = 0;
  bool progressShown = false;
  int reportedPieces = -1;
  std::vector<ByteRange> reportedRanges;
  DWORD writtenReportTick = GetTickCount();
  bool everInPieces = false;
  int lostSeen = 0;
  bool failed = false;
  // A phase: the first request from the contiguous point, then pieces. A rule break starts one more
  // phase with a single connection.
  for (int phase = 0; phase < 2 && !failed; ++phase) {
    {
      std::lock_guard<std::mutex> guard(s.lock);
      int64_t from = 0;
      if (!s.written.empty() && s.written.front().begin == 0) from = s.written.front().end;
      s.firstFrom = from;
      s.firstAsksRange = !s.written.empty();
      s.allowParallel = phase == 0 && maxConnections > 1;
      s.ruleBreak = nullptr;
      s.firstPending = true;
      s.accepted = false;
      s.firstFailed = false;
      s.lost = 0;
      s.retire = 0;
      s.openEnded = false;
      lostSeen = 0;
    }
    if (phase == 1) ramp = ConnectionRamp(1);
    if (!connections.start(true)) break;
    result.mostConnections = std::max(result.mostConnections, 1);
    bool again = false;
    for (;;) {
      std::unique_lock<std::mutex> guard(s.lock);
      s.changed.wait_for(guard, std::chrono::milliseconds(kTickMs));
      if (utility::currentThreadStopRequested()) break;
      if (s.startedNews) {
        s.startedNews = false;
        const int64_t from = s.resumedFrom;
        const int64_t total = s.doc.total;
        const ResponseValidators answer = s.answer;
        const std::vector<ByteRange> kept = s.kept;
        reported = std::max(reported, from);
        guard.unlock();
        if (observer) observer->onStarted(from, kept, total, answer);
        guard.lock();
      }
      const int64_t written = s.table ? s.table->writtenBytes() : s.streamEnd;
      if (s.accepted && (written > reported || !progressShown)) {
        progressShown = true;
        reported = std::max(reported, written);
        const int64_t total = s.doc.total;
        guard.unlock();
        if (observer) observer->onProgress(reported, total);
        guard.lock();
      }
      const DWORD now = GetTickCount();
      if (s.table && (s.finishedPieces != reportedPieces ||
                      (s.parallel && now - writtenReportTick >= kWrittenReportMs && s.table->writtenRanges() != reportedRanges))) {
        reportedPieces = s.finishedPieces;
        writtenReportTick = now;
        reportedRanges = s.table->writtenRanges();
        const std::vector<ByteRange> ranges = reportedRanges;
        const bool inPieces = s.parallel;
        guard.unlock();
        if (observer) observer->onWritten(ranges, inPieces);
        guard.lock();
      }
      everInPieces = everInPieces || s.parallel;
      if (s.fatal || s.firstFailed) {
        failed = true;
        break;
      }
      if (s.ruleBreak && phase == 0) {
        VLOG(kFn, L"parallel pieces ended: %S; one connection goes on from %lld", s.ruleBreak,
             static_cast<long long>(s.contiguous()));
        result.fellBack = true;
        again = true;
        break;
      }
      if (s.ruleBreak) {  // already one connection: the download fails as a plain one would
        failed = true;
        break;
      }
      if (s.running == 0) {
        if ((s.table && s.table->allDone()) || (!s.table && s.streamComplete)) break;
        // Connections were given up: another takes the free pieces, while any are left to try.
        if (!s.parallel || s.lost >= kMaxLostConnections || s.firstPending) {
          failed = true;
          break;
        }
      }
      if (!s.accepted) continue;
      while (lostSeen < s.lost) {
        ++lostSeen;
        ramp.connectionLost();
      }
      s.retire = std::min(s.retire, s.running);
      int want = 1;
      if (s.parallel) {
        const bool canGrow = s.table->unclaimedBytes() >= 2 * request.pieceSize;
        const int before = ramp.wanted();
        want = ramp.update(GetTickCount(), s.table->writtenBytes(), canGrow);
        if (want != before)
          VLOG(kFn, L"%d connections wanted (%lld of %lld bytes written)", want,
               static_cast<long long>(s.table->writtenBytes()), static_cast<long long>(s.doc.total));
      }
      s.openEnded = !s.parallel || (ramp.finished() && want == 1);
      const int active = s.running - s.retire;
      if (active > want) {
        s.retire += active - want;
      } else if (active < want && s.table && s.table->unclaimedBytes() > 0) {
        // Before a second place is written, the observer learns that the ranges are what counts now.
        reportedRanges = s.table->writtenRanges();
        writtenReportTick = GetTickCount();
        const std::vector<ByteRange> ranges = reportedRanges;
        guard.unlock();
        if (observer) observer->onWritten(ranges, true);
        for (int i = active; i < want; ++i)
          if (!connections.start(false)) break;
        guard.lock();
        result.mostConnections = std::max(result.mostConnections, s.running);
      }
    }
    // Every connection of this phase ends here (asked, and joined unless this worker is stopping).
    connections.stopAll();
    if (utility::currentThreadStopRequested()) {
      result.stopped = true;
      break;
    }
    if (!again) break;
    // One connection from the contiguous point: what was written beyond it is dropped, it may come
    // from the document the rules broke for.
    std::lock_guard<std::mutex> hash(s.hashLock);
    std::lock_guard<std::mutex> guard(s.lock);
    const int64_t contiguous = s.contiguous();
    s.written.clear();
    if (contiguous > 0) s.written.push_back({0, contiguous});
    s.ifRange = pieceIfRange(s.doc);
    if (s.hashedEnd > contiguous || !file.truncate(contiguous)) {
      failed = true;
      break;
    }
  }

  {
    // A connection left running by a stop touches the file no more from here on.
    std::unique_lock<std::shared_timed_mutex> gate(s.gate);
    s.closed = true;
    std::lock_guard<std::mutex> hash(s.hashLock);
    std::lock_guard<std::mutex> guard(s.lock);
    result.total = s.doc.total;
    result.stage = s.stage;
    result.code = s.code;
    result.written = s.table ? s.table->writtenRanges() : s.written;
    if (!s.table && s.streamEnd > 0) result.written = {{0, s.streamEnd}};
    if (!result.stopped && !failed) {
      const bool complete = s.table ? s.table->allDone() : s.streamComplete;
      result.ok = complete && (!s.hashes || s.hashedEnd == s.contiguous());
    }
    reported = std::max(reported, s.contiguous());
  }
  if (result.ok && observer) observer->onProgress(reported, result.total);
  // What the file holds now, also inside pieces not finished: a later attempt continues from there.
  if (observer && result.written != reportedRanges) observer->onWritten(result.written, everInPieces);
  return result;
}

}  // namespace net
