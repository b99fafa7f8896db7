/*
 * Paces receiving like a token bucket: each call first pays off the debt at the cap's rate for the
 * elapsed time, floored at one burst of unused allowance, then adds the new bytes.
 */
#include "net/rate_share.h"

#include <algorithm>

namespace net {

uint32_t RateShare::delayAfter(uint32_t nowMs, int64_t bytes) {
  if (rate_ <= 0) return 0;
  std::lock_guard<std::mutex> guard(lock_);
  const double burst = static_cast<double>(rate_) * kBurstMs / 1000.0;
  if (!started_) {
    started_ = true;
    lastMs_ = nowMs;
    debt_ = -burst;
  }
  const uint32_t elapsed = nowMs - lastMs_;  // unsigned: the tick count may wrap
  lastMs_ = nowMs;
  debt_ = std::max(debt_ - static_cast<double>(rate_) * elapsed / 1000.0, -burst);
  debt_ += static_cast<double>(bytes);
  if (debt_ <= 0) return 0;
  // With a cap of 1,000,000 bytes per second, a debt of 20,000 bytes waits 20 ms; a debt of 5,000
  // gives 5 ms, under kMinWaitMs, so there is no wait and the debt stays.
  const uint32_t wait = static_cast<uint32_t>(debt_ * 1000.0 / static_cast<double>(rate_) + 0.5);
  return wait < kMinWaitMs ? 0 : wait;
}

}  // namespace net
