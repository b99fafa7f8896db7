// One fall-back policy for every transfer: an ordered list of routes (transport and address) is
// tried until one delivers an answer its caller accepts, and one outcome value says which route
// won or how the last one failed. Callers never learn the route through globals.
// Runs on the calling worker thread; the hooks are called on it too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace net {

enum class Transport { kWinInet, kLibcurl };

struct TransferRoute {
  Transport transport = Transport::kWinInet;
  std::wstring url;
  bool spare = false;  // the spare address of its pair (events call it "res"; the first one "aws")
};

// The usual four routes: WinINet on both addresses, then libcurl on both.
std::vector<TransferRoute> fourRoutes(const std::wstring& url, const std::wstring& spareUrl);

// What one route's transfer reported, before the caller's acceptance check.
struct RouteResult {
  bool transferred = false;
  bool classified = false;  // the transport classified its failure (WinINet into a file)
  int stage = 9999;
  int code = 0;
};

// A caller's verdict on a completed transfer.
enum class Acceptance {
  kAccept,         // the chain ends with this route
  kNextRoute,      // refused: the next route runs
  kNextTransport,  // refused: the remaining routes of this transport are skipped as well
};

struct TransferOutcome {
  bool ok = false;
  bool stopped = false;  // a stop request ended the chain before any route delivered
  int route = -1;        // index of the route that delivered; -1 when none did
  Transport transport = Transport::kWinInet;  // the delivering route (or the last one tried)
  bool spare = false;
  // Classification of the last transfer that gave one (9999/0: none).
  int stage = 9999;
  int errorCode = 0;
  int64_t bytesKept = 0;  // what a failed chain left worth resuming (from TransferHooks::bytesKept)
};

struct TransferHooks {
  // Before a route starts (log lines, per-route preparation, telling the UI which route runs).
  std::function<void(size_t index, const TransferRoute&)> beforeRoute;
  // After a route's transfer, before the acceptance check.
  std::function<void(size_t index, const TransferRoute&, const RouteResult&)> afterTransfer;
  // Acceptance of a completed transfer (size rules, checksums, signatures, answer shape). Absent:
  // every completed transfer is accepted.
  std::function<Acceptance(size_t index, const TransferRoute&)> accept;
  // Polled before every route after the first; true ends the chain as stopped.
  std::function<bool()> stopRequested;
  // Called once when no route delivered and no stop was requested.
  std::function<int64_t()> bytesKept;
};

// Performs one route's transfer into the caller's target.
using RouteTransfer = std::function<RouteResult(size_t index, const TransferRoute&)>;

TransferOutcome runTransferChain(const std::vector<TransferRoute>& routes, const RouteTransfer& transfer,
                                 const TransferHooks& hooks);

}  // namespace net
