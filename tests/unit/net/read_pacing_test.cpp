// The WinINet read size: grows to 1 MiB while reads fill quickly, shrinks on a slow link, stays in bounds.
#include <gtest/gtest.h>

#include "net/read_pacing.h"

namespace {

// Each row gives the size asked for, the bytes the read returned and how long it took, and the
// size nextReadSize should ask for next. A full 32768-byte read in 3 ms gives 65536, while 65536
// bytes in exactly 50 ms keeps 65536, so only faster full reads grow the size.
TEST(ReadPacing, DecisionTable) {
  struct Case {
    const char* what;
    uint32_t asked, got, elapsedMs, expected;
  };
  const Case cases[] = {
      {"quick full read doubles", 32768, 32768, 3, 65536},
      {"quick full read stops at 1 MiB", 1048576, 1048576, 10, 1048576},
      {"from above half the maximum to the maximum", 786432, 786432, 10, 1048576},
      {"a short read (end of answer) does not grow", 65536, 1000, 1, 65536},
      {"steady pace keeps the size", 262144, 262144, 120, 262144},
      {"slow read halves", 1048576, 1048576, 900, 524288},
      {"slow read never below the minimum", 32768, 32768, 5000, 32768},
      {"size out of bounds is brought back in", 1, 1, 100, 32768},
      {"quick read at exactly the threshold keeps the size", 65536, 65536, 50, 65536},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, net::nextReadSize(c.asked, c.got, c.elapsedMs)) << c.what;
  }
}

// Each read here fills in 2 ms, so the size doubles each time: 32768 reaches 1048576 after five
// doublings. The cap of 100 reads only ends the loop if the size never reaches the maximum.
TEST(ReadPacing, FastLinkReachesTheMaximumWithinAFewReads) {
  uint32_t size = net::kMinReadSize;
  int reads = 0;
  while (size < net::kMaxReadSize && reads < 100) size = net::nextReadSize(size, size, 2), ++reads;
  EXPECT_EQ(net::kMaxReadSize, size);
  EXPECT_LE(reads, 5);
}

}  // namespace
