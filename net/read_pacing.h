// How much the WinINet download loop asks for in its next read, as a pure function over plain numbers.
// Any thread (called on the transfer thread).
#pragma once
#include <cstdint>

namespace net {

// A WinINet read returns only once it has every byte it asked for (or the answer ended), and each call
// costs far more than copying its bytes. So the loop asks for as much as arrives in a short while:
// large blocks (up to kMaxReadSize) on a fast link, small ones on a slow link, where a large read would
// keep progress, stop requests and the closing of the connection waiting.
constexpr uint32_t kMinReadSize = 32768;
constexpr uint32_t kMaxReadSize = 1048576;
// A full read quicker than this doubles the next one; a read slower than kSlowReadMs halves it.
constexpr uint32_t kQuickReadMs = 50;
constexpr uint32_t kSlowReadMs = 200;

// The size of the next read after a read of `asked` bytes that returned `got` bytes in `elapsedMs`.
// Always within [kMinReadSize, kMaxReadSize].
uint32_t nextReadSize(uint32_t asked, uint32_t got, uint32_t elapsedMs);

}  // namespace net
