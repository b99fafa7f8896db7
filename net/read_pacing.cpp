/*
 * Adapts the read size: it doubles after a quick full read and halves after a slow one, always
 * within the bounds.
 */
#include "net/read_pacing.h"

namespace net {

uint32_t nextReadSize(uint32_t asked, uint32_t got, uint32_t elapsedMs) {
  uint32_t next = asked;
  if (got >= asked && elapsedMs < kQuickReadMs) {
    // The cap stops the doubling from passing kMaxReadSize.
    next = asked > kMaxReadSize / 2 ? kMaxReadSize : asked * 2;
  } else if (elapsedMs > kSlowReadMs) {
    next = asked / 2;
  }
  if (next < kMinReadSize) return kMinReadSize;
  if (next > kMaxReadSize) return kMaxReadSize;
  return next;
}

}  // namespace net
