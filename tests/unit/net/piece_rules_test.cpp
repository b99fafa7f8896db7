// The decisions of a download in pieces: whether the first answer allows pieces, which piece answers
// break the rules, when a connection is added (from measured rates), and the receive cap shared by
// all connections.
#include <gtest/gtest.h>

#include <vector>

#include "net/piece_rules.h"
#include "net/piece_table.h"
#include "net/rate_share.h"

namespace {

using net::AnswerHead;

// 256 MiB, that is 268435456 bytes, the whole size written in the Content-Range rows below.
const int64_t kBig = 256 * 1048576;

// Builds an answer's head. Accept-Ranges defaults to present, and Last-Modified to empty.
AnswerHead head(int status, int64_t length, const char* range, const char* etag, bool acceptRanges = true,
                const char* modified = "") {
  AnswerHead h;
  h.status = status;
  h.contentLength = length;
  h.contentRange = range;
  h.etag = etag;
  h.lastModified = modified;
  h.acceptRanges = acceptRanges;
  return h;
}

// piecesRefusedBecause returns nullptr when pieces are allowed. Per the rows, a 200 needs
// Accept-Ranges, a length and a strong ETag; a weak ETag or a date alone refuses. A 206 needs no
// validator but must start at the asked offset with a known whole size. documentOf takes the total
// from Content-Range's whole size, or -1 for an error status.
TEST(PieceRules, FirstAnswerAllowsPiecesOnlyWhenRangesWork) {
  struct Case {
    const char* what;
    AnswerHead h;
    int64_t from;
    bool allowed;
    int64_t total;
  };
  const Case cases[] = {
      {"200 with Accept-Ranges, length and strong ETag", head(200, kBig, "", "\"a1\""), 0, true, kBig},
      {"200 without Accept-Ranges", head(200, kBig, "", "\"a1\"", false), 0, false, kBig},
      {"200 with a weak ETag only", head(200, kBig, "", "W/\"a1\""), 0, false, kBig},
      {"200 with a date only", head(200, kBig, "", "", true, "Sat, 12 Dec 2026 10:00:00 GMT"), 0, false, kBig},
      {"200 without length", head(200, -1, "", "\"a1\""), 0, false, -1},
      {"206 from the asked start, no validator needed",
       head(206, kBig - 100, "bytes 100-268435455/268435456", "", false), 100, true, kBig},
      {"206 with an unknown whole size", head(206, kBig - 100, "bytes 100-268435455/*", "\"a\""), 100, false,
       kBig},
      {"206 from elsewhere", head(206, kBig - 200, "bytes 200-268435455/268435456", "\"a\""), 100, false, kBig},
      {"too little left", head(206, 1000, "bytes 268434456-268435455/268435456", "\"a\""), kBig - 1000, false,
       kBig},
      {"exactly the least worth pieces", head(200, net::kMinParallelBytes, "", "\"a\""), 0, true,
       net::kMinParallelBytes},
      {"an error status", head(404, 100, "", "\"a\""), 0, false, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.allowed, net::piecesRefusedBecause(c.h, c.from) == nullptr) << c.what;
    EXPECT_EQ(c.total, net::documentOf(c.h, c.from).total) << c.what;
  }
}

// A piece asked at 400 must be a 206 that starts at 400, keeps the total of 1000, and repeats both
// the ETag and the date. A difference in any of them is a fault, as is a range without its whole
// size.
TEST(PieceRules, APieceAnswerKeepsTheRulesOrEndsTheParallelMode) {
  net::DocumentIdentity doc;
  doc.total = 1000;
  doc.etag = "\"v1\"";
  doc.lastModified = "Sat, 12 Dec 2026 10:00:00 GMT";
  const char* date = "Sat, 12 Dec 2026 10:00:00 GMT";
  struct Case {
    const char* what;
    AnswerHead h;
    bool fault;
  };
  const Case cases[] = {
      {"206 from the asked start, same document", head(206, 600, "bytes 400-999/1000", "\"v1\"", true, date), false},
      {"the whole document (200)", head(200, 1000, "", "\"v1\"", true, date), true},
      {"an error status", head(503, 10, "", "", true), true},
      {"another start", head(206, 500, "bytes 500-999/1000", "\"v1\"", true, date), true},
      {"another length", head(206, 600, "bytes 400-1099/1100", "\"v1\"", true, date), true},
      {"another ETag", head(206, 600, "bytes 400-999/1000", "\"v2\"", true, date), true},
      {"another date", head(206, 600, "bytes 400-999/1000", "\"v1\"", true, "Sun, 13 Dec 2026 10:00:00 GMT"), true},
      {"no readable range", head(206, 600, "bytes 400-999", "\"v1\"", true, date), true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.fault, net::pieceAnswerFault(c.h, doc, 400) != nullptr) << c.what;
  // If-Range sends the strong ETag when there is one. Once the ETag is weak, it falls back to the
  // Last-Modified date.
  EXPECT_EQ("\"v1\"", net::pieceIfRange(doc));
  doc.etag = "W/\"v1\"";
  EXPECT_EQ(date, net::pieceIfRange(doc));
}

// The unit matches regardless of case, and extra spaces are tolerated. The rows refuse an unknown
// total, first after last, last at or past the total, another unit, trailing text, and a total too
// large for 64 bits.
TEST(PieceRules, ContentRangeParsing) {
  net::ContentRange r;
  ASSERT_TRUE(net::parseContentRange("bytes 0-99/100", r));
  EXPECT_EQ(0, r.first);
  EXPECT_EQ(99, r.last);
  EXPECT_EQ(100, r.total);
  ASSERT_TRUE(net::parseContentRange("Bytes  5-9/10 ", r));
  for (const char* bad : {"bytes 0-99/*", "bytes */100", "bytes 5-4/100", "bytes 0-100/100", "items 0-9/10", "bytes 0-9/10x",
                          "bytes 0-9/99999999999999999999"})
    EXPECT_FALSE(net::parseContentRange(bad, r)) << bad;
}

// Rates per connection count, fed to the ramp tick by tick: the counts it asks for.
struct RampCase {
  const char* what;
  // Indexed by connection count minus one, so the ramp's wanted count picks the rate to simulate
  // next.
  std::vector<double> mibPerSecond;  // total rate with 1, 2, 3, 4 connections
  int settlesAt;
};

// Simulates 200 ticks of 100 ms, 20 s in all, starting at tick 1000. Each tick adds a tenth of the
// MiB/s rate for the count the ramp last asked for. lostAtTick reports a dropped connection before
// that tick's update.
int runRamp(const std::vector<double>& mibPerSecond, bool canGrow, int maxConnections, int lostAtTick = -1) {
  net::ConnectionRamp ramp(maxConnections);
  uint32_t now = 1000;
  double bytes = 0;
  int wanted = 1;
  for (int tick = 0; tick < 200; ++tick, now += 100) {
    if (tick == lostAtTick) ramp.connectionLost();
    wanted = ramp.update(now, static_cast<int64_t>(bytes), canGrow);
    bytes += mibPerSecond[static_cast<size_t>(wanted - 1)] * 1048576.0 / 10.0;
  }
  EXPECT_TRUE(ramp.finished());
  return wanted;
}

// The rows fix where the ramp stops. With rates 4, 8, 12, 16 it climbs to 4. With 100, 90, 70, 60
// it returns to 1. With 10, 20, 18, 30 it returns to 2 even though four connections would be
// faster.
TEST(ConnectionRamp, AddsConnectionsOnlyWhileTheTotalRateGrows) {
  const RampCase cases[] = {
      {"a per-connection limit: every connection adds its share", {4, 8, 12, 16}, 4},
      {"a fast link: the second brings nothing, it stays", {100, 101, 101, 101}, 2},
      {"a fast link that a second connection slows: back to one", {100, 90, 70, 60}, 1},
      {"the line is full at two: the third stays, no fourth", {10, 19, 20, 20}, 3},
      {"the third makes it slower: back to two", {10, 20, 18, 30}, 2},
  };
  for (const RampCase& c : cases) EXPECT_EQ(c.settlesAt, runRamp(c.mibPerSecond, true, 4)) << c.what;
}

TEST(ConnectionRamp, HoldsWhenLittleIsLeftOrOneIsAllowedAndDropsALostConnection) {
  // canGrow false and a limit of one both keep a single connection. Losing one at tick 150, after
  // the climb to 4, ends at 3.
  EXPECT_EQ(1, runRamp({4, 8, 12, 16}, false, 4)) << "too little left for a second connection";
  EXPECT_EQ(1, runRamp({4, 8, 12, 16}, true, 1)) << "one connection allowed";
  EXPECT_EQ(3, runRamp({4, 8, 12, 16}, true, 4, 150)) << "a connection given up is not replaced";
  // The first measurement waits for the settle time and a whole window.
  net::ConnectionRamp ramp;
  // Nothing changes before kRampSettleMs plus a whole kRampWindowMs have passed. Even with 1000
  // bytes counted, it waits until the sum is reached exactly, and only then asks for 2.
  EXPECT_EQ(1, ramp.update(0, 0, true));
  EXPECT_EQ(1, ramp.update(net::kRampSettleMs, 0, true));
  EXPECT_EQ(1, ramp.update(net::kRampSettleMs + net::kRampWindowMs - 1, 1000, true));
  EXPECT_EQ(2, ramp.update(net::kRampSettleMs + net::kRampWindowMs, 1000, true));
}

// WinInet over https is held to 1 connection, with the scheme matched regardless of case. Plain
// http, and any https without WinInet, get kMaxPieceConnections.
TEST(PieceRules, WinInetOverTlsKeepsOneConnection) {
  const struct {
    bool winInet;
    const wchar_t* url;
    int connections;
  } cases[] = {
      {true, L"https://cdn.example.com/p.exe", 1},
      {true, L"HTTPS://cdn.example.com/p.exe", 1},
      {true, L"http://cdn.example.com/p.exe", net::kMaxPieceConnections},
      {false, L"https://cdn.example.com/p.exe", net::kMaxPieceConnections},
      {false, L"http://cdn.example.com/p.exe", net::kMaxPieceConnections},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.connections, net::maxPieceConnections(c.winInet, c.url)) << c.winInet << " " << c.url;
}

// The cap is 20 MiB/s, shared by four connections that each read 16 KiB whenever their next-read
// time comes. delayAfter returns the milliseconds to wait. Over 10000 simulated ms the total must
// land between 95% and 102% of the cap.
TEST(RateShare, KeepsAllConnectionsTogetherUnderTheCap) {
  const int64_t cap = 20 * 1048576;
  net::RateShare share(cap);
  // Four connections each deliver 16 KiB blocks as fast as they are let: over ten simulated seconds
  // the total stays at the cap.
  uint32_t free[4] = {0, 0, 0, 0};  // when each connection may read next
  int64_t bytes = 0;
  for (uint32_t now = 0; now < 10000; ++now) {
    for (uint32_t& at : free) {
      while (at <= now) {
        bytes += 16384;
        at = now + share.delayAfter(now, 16384);
        // A zero delay lets the same connection read again within the same millisecond.
        if (at == now) continue;
        break;
      }
    }
  }
  const double rate = bytes / 10.0;
  EXPECT_LE(rate, cap * 1.02);
  EXPECT_GE(rate, cap * 0.95);
  net::RateShare none(0);
  // A cap of 0 never delays, even after 1 GiB.
  EXPECT_EQ(0u, none.delayAfter(0, 1 << 30));
  // A short burst passes without waiting; the tick count wrapping changes nothing.
  net::RateShare wrap(1000000);
  // Per the message, the first 10000 and then 45000 bytes at one tick near the wrap pass with no
  // wait, and the short wait is left for later. The next 35000 bytes, 90000 in all, then wait 40
  // ms.
  EXPECT_EQ(0u, wrap.delayAfter(0xFFFFFFF0u, 10000));
  EXPECT_EQ(0u, wrap.delayAfter(0xFFFFFFF0u, 40000 + 5000)) << "a short wait is left for later";
  EXPECT_EQ(40u, wrap.delayAfter(0xFFFFFFF0u, 35000));
}

}  // namespace
