/*
 * Keeps, for each fixed-size piece of the document, how many bytes from its start are written and
 * whether a connection holds it, and derives from that the contiguous prefix, totals, unclaimed
 * bytes and merged ranges; formatRanges and parseRanges turn those ranges into text and back.
 * Pieces fill only from their start, so each piece's bytes form one range beginning at pieceBegin.
 */
#include "net/piece_table.h"

#include <algorithm>

#include "net/response_validators.h"

namespace net {

PieceTable::PieceTable(int64_t total, int64_t pieceSize, const std::vector<ByteRange>& written)
    : total_(std::max<int64_t>(total, 0)), pieceSize_(std::max<int64_t>(pieceSize, 1)) {
  // Rounded up: total 10 with pieceSize 4 gives three pieces, the last two bytes long; total 0
  // gives none. The clamps keep a negative total or a zero size out of the division.
  const int64_t count = (total_ + pieceSize_ - 1) / pieceSize_;
  pieces_.resize(static_cast<size_t>(count));
  for (const ByteRange& r : written) {
    if (r.end <= r.begin) continue;
    // Every piece whose start the range covers keeps the covered part.
    int64_t first = (r.begin + pieceSize_ - 1) / pieceSize_;
    for (int64_t i = first; i < count; ++i) {
      const int64_t begin = i * pieceSize_;
      if (begin >= r.end) break;
      const int64_t end = std::min(begin + pieceSize_, total_);
      Piece& p = pieces_[static_cast<size_t>(i)];
      // Taking the larger count means overlapping ranges never lower what a piece already has.
      p.written = std::max(p.written, std::min(r.end, end) - begin);
    }
  }
}

bool PieceTable::fits(int64_t total, int64_t pieceSize) {
  // A floor below kMaxPieces keeps the rounded-up piece count at most kMaxPieces.
  return total >= 0 && pieceSize > 0 && total / pieceSize < kMaxPieces;
}

int64_t PieceTable::pieceBegin(int piece) const { return static_cast<int64_t>(piece) * pieceSize_; }

int64_t PieceTable::pieceEnd(int piece) const { return std::min(pieceBegin(piece) + pieceSize_, total_); }

int64_t PieceTable::writePosition(int piece) const {
  return pieceBegin(piece) + pieces_[static_cast<size_t>(piece)].written;
}

bool PieceTable::isDone(int piece) const {
  return pieces_[static_cast<size_t>(piece)].written >= pieceEnd(piece) - pieceBegin(piece);
}

bool PieceTable::isTaken(int piece) const { return pieces_[static_cast<size_t>(piece)].taken; }

int PieceTable::takeLowestFree() {
  for (int i = 0; i < pieceCount(); ++i) {
    // Done pieces are skipped even when not held; pieces are handed out lowest index first.
    if (!pieces_[static_cast<size_t>(i)].taken && !isDone(i)) {
      pieces_[static_cast<size_t>(i)].taken = true;
      return i;
    }
  }
  return kNone;
}

bool PieceTable::takeToContinue(int piece) {
  if (piece < 0 || piece >= pieceCount()) return false;
  Piece& p = pieces_[static_cast<size_t>(piece)];
  // Claims a piece by number only when nothing holds it and nothing of it is written; out of
  // range, held or partly written gives false.
  if (p.taken || p.written != 0) return false;
  p.taken = true;
  return true;
}

bool PieceTable::addWritten(int piece, int64_t bytes) {
  Piece& p = pieces_[static_cast<size_t>(piece)];
  // Negative counts add nothing and the total is capped at the piece's length: length 4, written
  // 3, adding 5 gives 4. A finished piece loses its hold and the call returns true.
  p.written = std::min(p.written + std::max<int64_t>(bytes, 0), pieceEnd(piece) - pieceBegin(piece));
  if (!isDone(piece)) return false;
  p.taken = false;
  return true;
}

void PieceTable::release(int piece) {
  // Unlike the other accessors, an out-of-range index such as kNone is ignored here.
  if (piece >= 0 && piece < pieceCount()) pieces_[static_cast<size_t>(piece)].taken = false;
}

int64_t PieceTable::contiguousEnd() const {
  for (int i = 0; i < pieceCount(); ++i)
    if (!isDone(i)) return writePosition(i);
  return total_;
}

int64_t PieceTable::writtenBytes() const {
  int64_t sum = 0;
  // Pieces are disjoint, so each byte counts once.
  for (const Piece& p : pieces_) sum += p.written;
  return sum;
}

// With no pieces (total 0) this is true at once.
bool PieceTable::allDone() const { return contiguousEnd() == total_; }

int64_t PieceTable::unclaimedBytes() const {
  int64_t sum = 0;
  for (int i = 0; i < pieceCount(); ++i)
    if (!pieces_[static_cast<size_t>(i)].taken) sum += pieceEnd(i) - writePosition(i);
  return sum;
}

std::vector<ByteRange> PieceTable::writtenRanges() const {
  std::vector<ByteRange> out;
  for (int i = 0; i < pieceCount(); ++i) {
    const int64_t begin = pieceBegin(i);
    const int64_t end = writePosition(i);
    if (end == begin) continue;
    // A piece joins the previous range only when that piece was finished up to this one's start:
    // the [2,9) example gives the single range [4,9).
    if (!out.empty() && out.back().end == begin)
      out.back().end = end;
    else
      out.push_back({begin, end});
  }
  return out;
}

std::string formatRanges(const std::vector<ByteRange>& ranges) {
  std::string text;
  for (const ByteRange& r : ranges) {
    if (!text.empty()) text += ',';
    // Example: "4-9,12-20".
    text += std::to_string(r.begin) + '-' + std::to_string(r.end);
  }
  return text;
}

bool parseRanges(const std::string& text, int64_t total, std::vector<ByteRange>& out) {
  out.clear();
  // Empty text is valid and means no ranges.
  if (text.empty()) return true;
  std::vector<ByteRange> ranges;
  size_t i = 0;
  int64_t lastEnd = -1;
  while (true) {
    ByteRange r;
    if (!readDecimal(text, i, r.begin) || i >= text.size() || text[i] != '-') return false;
    ++i;
    if (!readDecimal(text, i, r.end)) return false;
    // Strictly after the previous range (adjacent ones are merged when written), not empty, inside.
    if (r.begin <= lastEnd || r.end <= r.begin || r.end > total) return false;
    ranges.push_back(r);
    lastEnd = r.end;
    if (i == text.size()) break;
    if (text[i] != ',') return false;
    ++i;
  }
  // On any failure `out` stays empty, as it was cleared first.
  out.swap(ranges);
  return true;
}

}  // namespace net
