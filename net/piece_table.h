// The bookkeeping of a download fetched in pieces over several connections: which pieces are free,
// taken or done, how much of each is written, the contiguous prefix from the file's start, and the
// written ranges a later run may keep. Plain data; the piece download guards it with its own lock.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace net {

// Bytes [begin, end) of the file.
struct ByteRange {
  int64_t begin = 0;
  int64_t end = 0;
  bool operator==(const ByteRange& o) const { return begin == o.begin && end == o.end; }
};

// Size of one piece: large enough that a request per piece costs little next to its bytes, small
// enough that the pieces written ahead of the contiguous prefix stay few (they are hashed when the
// prefix reaches them, read back from the file).
constexpr int64_t kPieceSize = 4 * 1048576;
// Below this many bytes still to fetch a second connection cannot pay for its set-up.
constexpr int64_t kMinParallelBytes = 4 * kPieceSize;
// The most pieces a table holds (16 GiB in pieces of 4 MiB, many times any package). The size comes from
// the server's answer: a claim of an exabyte must not size the table, nor make every write walk a
// million pieces. A larger document is fetched as one stream.
constexpr int64_t kMaxPieces = 4096;

class PieceTable {
 public:
  static constexpr int kNone = -1;

  // The file's `total` bytes in pieces of `pieceSize`. `written` ranges (from an earlier attempt) count
  // where they cover the start of a piece: that piece is done, or goes on after the covered part.
  PieceTable(int64_t total, int64_t pieceSize, const std::vector<ByteRange>& written = {});
  // True when a document of `total` bytes fits in kMaxPieces pieces of `pieceSize`.
  static bool fits(int64_t total, int64_t pieceSize);

  int pieceCount() const { return static_cast<int>(pieces_.size()); }
  int64_t total() const { return total_; }
  int64_t pieceBegin(int piece) const;
  int64_t pieceEnd(int piece) const;
  // Where a connection that takes `piece` starts writing: after what the piece already holds.
  int64_t writePosition(int piece) const;
  bool isDone(int piece) const;
  bool isTaken(int piece) const;

  // Takes the lowest piece nobody has taken and that is not done; kNone when there is none.
  int takeLowestFree();
  // Takes `piece` for a connection whose answer runs on into it: only when it is free and holds nothing
  // yet (a partly written piece is continued by a request of its own, never written twice).
  bool takeToContinue(int piece);
  // `bytes` more of a taken piece were written, in order after what it held. Returns true when the
  // piece is now done (it is no longer taken).
  bool addWritten(int piece, int64_t bytes);
  // A connection gives a taken piece back (it failed, stalled or stopped): what it wrote stays, the rest
  // is free for the next taker.
  void release(int piece);

  // End of the bytes written without a gap from the file's start.
  int64_t contiguousEnd() const;
  // Every byte written, counted once.
  int64_t writtenBytes() const;
  bool allDone() const;
  // Pieces not done and not taken, and the bytes they still lack.
  int64_t unclaimedBytes() const;
  // The written bytes as ranges, adjacent ones merged, in file order.
  std::vector<ByteRange> writtenRanges() const;

 private:
  struct Piece {
    int64_t written = 0;
    bool taken = false;
  };
  int64_t total_;
  int64_t pieceSize_;
  std::vector<Piece> pieces_;
};

// The ranges as text, "BEGIN-END" (END exclusive) joined by ",": "0-4194304,8388608-9437184". Empty
// for none.
std::string formatRanges(const std::vector<ByteRange>& ranges);
// Parses formatRanges' text: ranges in increasing order, not overlapping, not empty, within [0, total].
// False (and `out` empty) for anything else: such a list is not ours.
bool parseRanges(const std::string& text, int64_t total, std::vector<ByteRange>& out);

}  // namespace net
