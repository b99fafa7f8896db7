// The bookkeeping of a download in pieces: lowest free piece, running on into the next piece, the
// contiguous prefix, pieces given back, written ranges kept across runs and their text, as scripted
// steps against expected tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/piece_table.h"

namespace {

using net::ByteRange;
using net::PieceTable;

// One step of a script: an operation, its argument, and what the table says after it.
struct Step {
  char op;        // 'L' take lowest free, 'C' take to continue, 'W' write (piece, bytes), 'R' release
  int piece;      // for C, W, R; for L the piece expected
  int64_t bytes;  // for W
  bool result;    // C: taken; W: the piece is done
  int64_t contiguous;
  int64_t written;
};

struct Script {
  const char* what;
  int64_t total, pieceSize;
  std::vector<ByteRange> kept;
  std::vector<Step> steps;
  std::vector<ByteRange> ranges;  // written ranges at the end
};

TEST(PieceTable, ScriptedDownloads) {
  const int kNone = PieceTable::kNone;
  const Script scripts[] = {
      {"one connection runs through every piece in order",
       100, 40, {},
       {{'L', 0, 0, true, 0, 0}, {'W', 0, 40, true, 40, 40}, {'C', 1, 0, true, 40, 40},
        {'W', 1, 40, true, 80, 80}, {'C', 2, 0, true, 80, 80}, {'W', 2, 20, true, 100, 100},
        {'L', kNone, 0, true, 100, 100}},
       {{0, 100}}},
      {"two connections: each takes the lowest free piece, the prefix waits for the gap",
       100, 25, {},
       {{'L', 0, 0, true, 0, 0}, {'L', 1, 0, true, 0, 0}, {'W', 1, 25, true, 0, 25},
        {'C', 2, 0, true, 0, 25}, {'W', 0, 10, false, 10, 35}, {'C', 1, 0, false, 10, 35},
        {'W', 0, 15, true, 50, 50}, {'L', 3, 0, true, 50, 50}, {'W', 2, 25, true, 75, 75}},
       {{0, 75}}},
      {"a stalled piece given back keeps its bytes; the next taker goes on after them",
       100, 50, {},
       {{'L', 0, 0, true, 0, 0}, {'L', 1, 0, true, 0, 0}, {'W', 0, 30, false, 30, 30},
        {'R', 0, 0, true, 30, 30}, {'W', 1, 50, true, 30, 80}, {'L', 0, 0, true, 30, 80},
        {'C', 0, 0, false, 30, 80}},
       {{0, 30}, {50, 100}}},
      {"a partly written piece is never run into: its rest comes by a request of its own",
       90, 30, {{0, 30}, {30, 40}},
       {{'L', 1, 0, true, 40, 40}, {'R', 1, 0, true, 40, 40}, {'C', 1, 0, false, 40, 40},
        {'C', 2, 0, true, 40, 40}},
       {{0, 40}}},
      {"kept pieces out of order: done ones are skipped, a range inside a piece counts from its start only",
       100, 20, {{20, 40}, {65, 100}},
       {{'L', 0, 0, true, 0, 40}, {'L', 2, 0, true, 0, 40}, {'L', 3, 0, true, 0, 40},
        {'L', kNone, 0, true, 0, 40}, {'W', 2, 20, true, 0, 60}, {'W', 0, 20, true, 60, 80}},
       {{0, 60}, {80, 100}}},
      {"the last piece is short", 10, 4, {{0, 8}},
       {{'L', 2, 0, true, 8, 8}, {'W', 2, 5, true, 10, 10}}, {{0, 10}}},
  };
  for (const Script& s : scripts) {
    SCOPED_TRACE(s.what);
    PieceTable t(s.total, s.pieceSize, s.kept);
    int n = 0;
    for (const Step& step : s.steps) {
      SCOPED_TRACE("step " + std::to_string(++n));
      switch (step.op) {
        case 'L':
          EXPECT_EQ(step.piece, t.takeLowestFree());
          break;
        case 'C':
          EXPECT_EQ(step.result, t.takeToContinue(step.piece));
          break;
        case 'W':
          EXPECT_EQ(step.result, t.addWritten(step.piece, step.bytes));
          break;
        case 'R':
          t.release(step.piece);
          EXPECT_FALSE(t.isTaken(step.piece));
          break;
      }
      EXPECT_EQ(step.contiguous, t.contiguousEnd());
      EXPECT_EQ(step.written, t.writtenBytes());
    }
    EXPECT_EQ(s.ranges, t.writtenRanges());
  }
}

TEST(PieceTable, WherePiecesStartAndWhatIsLeftUnclaimed) {
  PieceTable t(10, 4, {{0, 2}});
  EXPECT_EQ(3, t.pieceCount());
  EXPECT_EQ(8, t.pieceBegin(2));
  EXPECT_EQ(10, t.pieceEnd(2));
  EXPECT_EQ(2, t.writePosition(0));
  EXPECT_EQ(8, t.unclaimedBytes());
  EXPECT_EQ(0, t.takeLowestFree());
  EXPECT_EQ(6, t.unclaimedBytes());
  EXPECT_FALSE(t.allDone());
  PieceTable empty(0, 4);
  EXPECT_TRUE(empty.allDone());
  EXPECT_EQ(PieceTable::kNone, empty.takeLowestFree());
}

TEST(PieceRanges, TextRoundTripsAndRefusesWhatIsNotOurs) {
  const std::vector<ByteRange> ranges = {{0, 4194304}, {8388608, 9437184}};
  EXPECT_EQ("0-4194304,8388608-9437184", net::formatRanges(ranges));
  std::vector<ByteRange> back;
  EXPECT_TRUE(net::parseRanges(net::formatRanges(ranges), 9437184, back));
  EXPECT_EQ(ranges, back);
  EXPECT_TRUE(net::parseRanges("", 10, back));
  EXPECT_TRUE(back.empty());
  const char* refused[] = {
      "0-5,5-8",      // adjacent ranges are merged when written
      "4-8,0-2",      // out of order
      "0-4,2-8",      // overlapping
      "3-3",          // empty
      "0-11",         // past the end
      "0-4,",         // trailing comma
      "-4",           // no start
      "0-4;6-8",      // other separator
      " 0-4",         // blanks
      "0-9999999999999999999",  // beyond any file
  };
  for (const char* text : refused) {
    back = {{1, 2}};
    EXPECT_FALSE(net::parseRanges(text, 10, back)) << text;
    EXPECT_TRUE(back.empty()) << text;
  }
}

}  // namespace
