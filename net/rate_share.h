// One receive-rate cap shared by every connection of a download: each connection counts the bytes it
// received and waits as long as the whole download is ahead of the cap. The decision is a plain
// function of time and bytes; the lock makes one object usable from all connection threads.
#pragma once
#include <cstdint>
#include <mutex>

namespace net {

class RateShare {
 public:
  // `bytesPerSecond` <= 0: no cap.
  explicit RateShare(int64_t bytesPerSecond) : rate_(bytesPerSecond) {}
  RateShare(const RateShare&) = delete;
  RateShare& operator=(const RateShare&) = delete;

  // `bytes` arrived at `nowMs` (any connection). Returns how many milliseconds the receiving
  // connection waits before it reads on, so that the bytes of all connections stay within the cap
  // over any stretch longer than kBurstMs.
  uint32_t delayAfter(uint32_t nowMs, int64_t bytes);

  // A burst of this much time's worth of bytes passes without waiting.
  static constexpr uint32_t kBurstMs = 50;
  // Shorter waits are not asked for: the debt is paid by a later, longer wait (a wait of a millisecond
  // or two costs a busy system far more than its length in wake-ups).
  static constexpr uint32_t kMinWaitMs = 10;

 private:
  std::mutex lock_;
  int64_t rate_;
  bool started_ = false;
  uint32_t lastMs_ = 0;
  // Bytes received beyond what the cap allowed until lastMs_ (negative: unused allowance, at most a
  // burst's worth).
  double debt_ = 0;
};

}  // namespace net
