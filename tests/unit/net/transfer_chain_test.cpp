// The fall-back chain: order of routes, acceptance, stop requests between routes, and the outcome
// (winning route, failure classification, bytes kept), against scripted transports.
#include <gtest/gtest.h>

#include <vector>

#include "net/transfer_chain.h"

namespace {

// What the scripted transport reports for one route and what accept then says about it. A stage of
// 0 makes the result unclassified, so it leaves the outcome's stage and code as they were.
struct ScriptedRoute {
  bool transferred;
  net::Acceptance verdict;
  int stage;  // 0: the transport gives no classification
  int code;
};

// The expected outcome: route is -1 when no route won. stage 9999 with code 0 is what the outcome
// holds when no tried route was classified, and kept is 777 only for a failure that was not
// stopped.
struct ChainCase {
  const char* what;
  std::vector<ScriptedRoute> script;  // one per route of fourRoutes
  size_t stopAfter;                   // the stop request appears once this many routes were tried
  bool ok, stopped;
  int route;
  size_t tried;
  int stage, code;
  int64_t kept;
};

// Larger than the number of routes, so stopRequested never becomes true.
const size_t kNever = 99;

TEST(TransferChain, RunsRoutesInOrderUntilOneIsAccepted) {
  using net::Acceptance;
  // A transfer that failed without a classification.
  const ScriptedRoute fail{false, Acceptance::kAccept, 0, 0};
  const ScriptedRoute good{true, Acceptance::kAccept, 0, 0};
  // A delivered answer that accept sends on to the next route.
  const ScriptedRoute refused{true, Acceptance::kNextRoute, 0, 0};
  // A delivered answer that accept sends past the remaining routes of the same transport: after
  // route 0, route 1 is skipped and route 2 runs.
  const ScriptedRoute refusedForTransport{true, Acceptance::kNextTransport, 0, 0};
  // In "refused answers fall through", the unclassified success on route 3 does not replace
  // 6/12029 from route 1. In the "later success" row, the classified 9999/0 on route 1 replaces
  // 5/404 from route 0.
  const ChainCase cases[] = {
      {"first route delivers", {good, fail, fail, fail}, kNever, true, false, 0, 1, 9999, 0, 0},
      {"refused answers fall through to the last route",
       {refused, {false, Acceptance::kAccept, 6, 12029}, refused, good}, kNever, true, false, 3, 4, 6, 12029, 0},
      {"every route fails: last classification and the kept bytes",
       {{false, Acceptance::kAccept, 5, 404}, {false, Acceptance::kAccept, 6, 12007}, fail, refused}, kNever, false, false, -1, 4, 6, 12007, 777},
      {"a later success overwrites an earlier classification",
       {{false, Acceptance::kAccept, 5, 404}, {true, Acceptance::kNextRoute, 9999, 0}, fail, fail}, kNever, false, false, -1, 4, 9999, 0, 777},
      {"stop between routes ends the chain", {fail, good, good, good}, 1, false, true, -1, 1, 9999, 0, 0},
      {"stop during the last route: stopped, nothing measured", {fail, fail, fail, fail}, 4, false, true, -1, 4,
       9999, 0, 0},
      {"a refusal for the transport skips to the next transport", {refusedForTransport, good, good, fail}, kNever,
       true, false, 2, 2, 9999, 0, 0},
      {"a refusal for the last transport ends the chain", {fail, fail, refusedForTransport, good}, kNever, false,
       false, -1, 3, 9999, 0, 777},
      {"a stop after the winning route changes nothing", {fail, good, fail, fail}, 2, true, false, 1, 2, 9999, 0, 0},
  };
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.what);
    // fourRoutes is built afresh for each row, and the transfer lambda checks that the chain
    // passes each route's own address.
    const std::vector<net::TransferRoute> routes = net::fourRoutes(L"http://a/p", L"http://b/p");
    std::vector<size_t> before, after;
    size_t tried = 0;
    net::TransferHooks hooks;
    hooks.beforeRoute = [&](size_t i, const net::TransferRoute&) { before.push_back(i); };
    hooks.afterTransfer = [&](size_t i, const net::TransferRoute&, const net::RouteResult&) { after.push_back(i); };
    hooks.accept = [&](size_t i, const net::TransferRoute&) { return c.script[i].verdict; };
    // tried is counted inside transfer, so with stopAfter 1 the request shows up right after the
    // first route. With stopAfter 4 it shows up only after the last route, which still reports
    // stopped with 0 bytes kept.
    hooks.stopRequested = [&]() { return tried >= c.stopAfter; };
    // bytesKept is asked only for a failure that was not stopped; stopped runs and successes
    // expect 0.
    hooks.bytesKept = []() -> int64_t { return 777; };
    std::vector<size_t> order;
    auto transfer = [&](size_t i, const net::TransferRoute& route) {
      EXPECT_EQ(routes[i].url, route.url);
      order.push_back(i);
      ++tried;
      net::RouteResult r;
      r.transferred = c.script[i].transferred;
      // Only a non-zero scripted stage marks the result classified, so stage and code are left at
      // their defaults otherwise.
      r.classified = c.script[i].stage != 0;
      if (r.classified) {
        r.stage = c.script[i].stage;
        r.code = c.script[i].code;
      }
      return r;
    };
    const net::TransferOutcome out = net::runTransferChain(routes, transfer, hooks);
    EXPECT_EQ(c.ok, out.ok);
    EXPECT_EQ(c.stopped, out.stopped);
    EXPECT_EQ(c.route, out.route);
    EXPECT_EQ(c.tried, tried);
    EXPECT_EQ(c.tried, before.size());
    // The before and after hooks and the transfer run once per tried route, in the same order.
    EXPECT_EQ(before, after);
    EXPECT_EQ(before, order);
    EXPECT_EQ(c.stage, out.stage);
    EXPECT_EQ(c.code, out.errorCode);
    EXPECT_EQ(c.kept, out.bytesKept);
    // On success, the outcome copies the transport and spare flag of the winning route.
    if (out.ok) {
      EXPECT_EQ(routes[out.route].transport, out.transport);
      EXPECT_EQ(routes[out.route].spare, out.spare);
    }
  }
}

TEST(TransferChain, FourRoutesAreWinInetThenLibcurlEachPrimaryThenSpare) {
  const std::vector<net::TransferRoute> r = net::fourRoutes(L"u", L"s");
  ASSERT_EQ(4u, r.size());
  const net::Transport kinds[] = {net::Transport::kWinInet, net::Transport::kWinInet, net::Transport::kLibcurl,
                                  net::Transport::kLibcurl};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(kinds[i], r[i].transport);
    // Odd indexes use the spare address, even ones the primary, for both transports.
    EXPECT_EQ(i % 2 == 1, r[i].spare);
    EXPECT_EQ(i % 2 == 1 ? L"s" : L"u", r[i].url);
  }
}

// With no routes and default-constructed hooks, the chain reports a plain failure without calling
// transfer or any hook.
TEST(TransferChain, NoRoutesIsAFailureWithoutTransfer) {
  bool called = false;
  net::TransferOutcome out =
      net::runTransferChain({}, [&](size_t, const net::TransferRoute&) {
        called = true;
        return net::RouteResult{};
      }, {});
  EXPECT_FALSE(out.ok);
  EXPECT_FALSE(out.stopped);
  EXPECT_FALSE(called);
}

}  // namespace
