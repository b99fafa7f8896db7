/*
 * Tries routes in order through the caller's transfer function and calls the hooks before each
 * transfer, after it and to accept it. The results are folded into one TransferOutcome. The
 * outcome's transport and spare follow every route tried, so a failed chain names the last one.
 */
#include "net/transfer_chain.h"

namespace net {

std::vector<TransferRoute> fourRoutes(const std::wstring& url, const std::wstring& spareUrl) {
  return {{Transport::kWinInet, url, false},
          {Transport::kWinInet, spareUrl, true},
          {Transport::kLibcurl, url, false},
          {Transport::kLibcurl, spareUrl, true}};
}

TransferOutcome runTransferChain(const std::vector<TransferRoute>& routes, const RouteTransfer& transfer,
                                 const TransferHooks& hooks) {
  TransferOutcome outcome;
  for (size_t i = 0; i < routes.size(); ++i) {
    const TransferRoute& route = routes[i];
    // There is no stop check before the first route, so a non-empty list always attempts at least
    // one transfer.
    if (i > 0 && hooks.stopRequested && hooks.stopRequested()) {
      outcome.stopped = true;
      return outcome;
    }
    outcome.transport = route.transport;
    outcome.spare = route.spare;
    if (hooks.beforeRoute) hooks.beforeRoute(i, route);
    const RouteResult result = transfer(i, route);
    if (result.classified) {
      outcome.stage = result.stage;
      outcome.errorCode = result.code;
    }
    if (hooks.afterTransfer) hooks.afterTransfer(i, route, result);
    if (!result.transferred) continue;
    const Acceptance verdict = hooks.accept ? hooks.accept(i, route) : Acceptance::kAccept;
    if (verdict == Acceptance::kAccept) {
      outcome.ok = true;
      outcome.route = static_cast<int>(i);
      return outcome;
    }
    if (verdict == Acceptance::kNextTransport)
      while (i + 1 < routes.size() && routes[i + 1].transport == route.transport) ++i;
  }
  if (hooks.stopRequested && hooks.stopRequested()) {
    outcome.stopped = true;
    return outcome;
  }
  if (hooks.bytesKept) outcome.bytesKept = hooks.bytesKept();
  return outcome;
}

}  // namespace net
