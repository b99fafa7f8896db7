/*
 * Computes an MD5 digest in pieces: update() gathers input into 64-byte blocks and mixes each full
 * block into the four-word state through processBlock, keeping at most 63 leftover bytes in block_
 * (pending_ says how many) and the total byte count in length_. hexDigest() pads a copy of that
 * state with the leftover bytes and the bit length, so the object is left unchanged and can be fed
 * further. It then prints the state as hex. md5Hex() is one update followed by one digest.
 */
#include "common/md5.h"

#include <cstdint>
#include <cstring>

namespace common {
namespace {

// Valid only for c from 1 to 31: c of 0 would shift by 32. The steps below use shifts 4 to 23.
uint32_t rotl(uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

// The 64 steps written out, as RFC 1321 gives them: the looped form (a branch, a modulo and two table
// loads per step) hashed a downloaded package at half this speed.
#define VELTRO_MD5_STEP(f, a, b, c, d, x, k, s) a = b + rotl(a + f(b, c, d) + (x) + (k), s)
// Picks each bit from y where x has a 1 and from z where it has a 0; this form needs one operation
// fewer than (x & y) | (~x & z).
#define VELTRO_MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// Picks each bit from x where z has a 1 and from y elsewhere.
#define VELTRO_MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define VELTRO_MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define VELTRO_MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

void processBlock(uint32_t state[4], const unsigned char block[64]) {
  uint32_t m[16];
  for (int i = 0; i < 16; ++i) {
    // Builds the words from bytes in little-endian order, so the result does not depend on the
    // host's byte order.
    m[i] = uint32_t(block[i * 4]) | (uint32_t(block[i * 4 + 1]) << 8) | (uint32_t(block[i * 4 + 2]) << 16) |
           (uint32_t(block[i * 4 + 3]) << 24);
  }
  // Working copies; the block's result is added back onto the state at the end.
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
#define F VELTRO_MD5_F
#define G VELTRO_MD5_G
#define H VELTRO_MD5_H
#define I VELTRO_MD5_I
#define S VELTRO_MD5_STEP
  // Each step passes the four variables in rotated order, so no values are swapped between steps.
  S(F, a, b, c, d, m[0], 0xd76aa478, 7);    S(F, d, a, b, c, m[1], 0xe8c7b756, 12);
  S(F, c, d, a, b, m[2], 0x242070db, 17);   S(F, b, c, d, a, m[3], 0xc1bdceee, 22);
  S(F, a, b, c, d, m[4], 0xf57c0faf, 7);    S(F, d, a, b, c, m[5], 0x4787c62a, 12);
  S(F, c, d, a, b, m[6], 0xa8304613, 17);   S(F, b, c, d, a, m[7], 0xfd469501, 22);
  S(F, a, b, c, d, m[8], 0x698098d8, 7);    S(F, d, a, b, c, m[9], 0x8b44f7af, 12);
  S(F, c, d, a, b, m[10], 0xffff5bb1, 17);  S(F, b, c, d, a, m[11], 0x895cd7be, 22);
  S(F, a, b, c, d, m[12], 0x6b901122, 7);   S(F, d, a, b, c, m[13], 0xfd987193, 12);
  S(F, c, d, a, b, m[14], 0xa679438e, 17);  S(F, b, c, d, a, m[15], 0x49b40821, 22);

  S(G, a, b, c, d, m[1], 0xf61e2562, 5);    S(G, d, a, b, c, m[6], 0xc040b340, 9);
  S(G, c, d, a, b, m[11], 0x265e5a51, 14);  S(G, b, c, d, a, m[0], 0xe9b6c7aa, 20);
  S(G, a, b, c, d, m[5], 0xd62f105d, 5);    S(G, d, a, b, c, m[10], 0x02441453, 9);
  S(G, c, d, a, b, m[15], 0xd8a1e681, 14);  S(G, b, c, d, a, m[4], 0xe7d3fbc8, 20);
  S(G, a, b, c, d, m[9], 0x21e1cde6, 5);    S(G, d, a, b, c, m[14], 0xc33707d6, 9);
  S(G, c, d, a, b, m[3], 0xf4d50d87, 14);   S(G, b, c, d, a, m[8], 0x455a14ed, 20);
  S(G, a, b, c, d, m[13], 0xa9e3e905, 5);   S(G, d, a, b, c, m[2], 0xfcefa3f8, 9);
  S(G, c, d, a, b, m[7], 0x676f02d9, 14);   S(G, b, c, d, a, m[12], 0x8d2a4c8a, 20);

  S(H, a, b, c, d, m[5], 0xfffa3942, 4);    S(H, d, a, b, c, m[8], 0x8771f681, 11);
  S(H, c, d, a, b, m[11], 0x6d9d6122, 16);  S(H, b, c, d, a, m[14], 0xfde5380c, 23);
  S(H, a, b, c, d, m[1], 0xa4beea44, 4);    S(H, d, a, b, c, m[4], 0x4bdecfa9, 11);
  S(H, c, d, a, b, m[7], 0xf6bb4b60, 16);   S(H, b, c, d, a, m[10], 0xbebfbc70, 23);
  S(H, a, b, c, d, m[13], 0x289b7ec6, 4);   S(H, d, a, b, c, m[0], 0xeaa127fa, 11);
  S(H, c, d, a, b, m[3], 0xd4ef3085, 16);   S(H, b, c, d, a, m[6], 0x04881d05, 23);
  S(H, a, b, c, d, m[9], 0xd9d4d039, 4);    S(H, d, a, b, c, m[12], 0xe6db99e5, 11);
  S(H, c, d, a, b, m[15], 0x1fa27cf8, 16);  S(H, b, c, d, a, m[2], 0xc4ac5665, 23);

  S(I, a, b, c, d, m[0], 0xf4292244, 6);    S(I, d, a, b, c, m[7], 0x432aff97, 10);
  S(I, c, d, a, b, m[14], 0xab9423a7, 15);  S(I, b, c, d, a, m[5], 0xfc93a039, 21);
  S(I, a, b, c, d, m[12], 0x655b59c3, 6);   S(I, d, a, b, c, m[3], 0x8f0ccc92, 10);
  S(I, c, d, a, b, m[10], 0xffeff47d, 15);  S(I, b, c, d, a, m[1], 0x85845dd1, 21);
  S(I, a, b, c, d, m[8], 0x6fa87e4f, 6);    S(I, d, a, b, c, m[15], 0xfe2ce6e0, 10);
  S(I, c, d, a, b, m[6], 0xa3014314, 15);   S(I, b, c, d, a, m[13], 0x4e0811a1, 21);
  S(I, a, b, c, d, m[4], 0xf7537e82, 6);    S(I, d, a, b, c, m[11], 0xbd3af235, 10);
  S(I, c, d, a, b, m[2], 0x2ad7d2bb, 15);   S(I, b, c, d, a, m[9], 0xeb86d391, 21);
#undef F
#undef G
#undef H
#undef I
#undef S
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

void Md5::update(const void* data, size_t size) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  length_ += size;
  // Tops up a partly filled block first; e.g. pending_ 60 and 10 new bytes: 4 complete the block,
  // it is processed, and the other 6 fall through.
  if (pending_ > 0) {
    size_t take = size < 64 - pending_ ? size : 64 - pending_;
    std::memcpy(block_ + pending_, bytes, take);
    pending_ += take;
    bytes += take;
    size -= take;
    // Still short of 64 bytes: nothing to process, and pending_ stays below 64.
    if (pending_ < 64) return;
    processBlock(state_, block_);
    pending_ = 0;
  }
  // Full blocks are hashed straight from the caller's memory, without copying.
  for (; size >= 64; bytes += 64, size -= 64) processBlock(state_, bytes);
  if (size) std::memcpy(block_, bytes, size);
  pending_ = size;
}

std::string Md5::hexDigest() const {
  // Pads a copy, so hexDigest stays const and later updates continue from the unpadded state.
  uint32_t state[4] = {state_[0], state_[1], state_[2], state_[3]};
  // Tail: the pending bytes, 0x80, zero padding, then the bit length (little endian).
  unsigned char tail[128] = {0};
  if (pending_) std::memcpy(tail, block_, pending_);
  tail[pending_] = 0x80;
  // The 0x80 byte and the 8-byte length must fit after the data: pending_ 55 puts 0x80 at 55 and
  // the length at 56..63 (one block); pending_ 56 leaves no room, so the length goes to 120..127.
  size_t tailSize = pending_ < 56 ? 64 : 128;
  // Wraps modulo 2^64 for inputs over 2^61 bytes.
  uint64_t bits = length_ * 8;
  for (int i = 0; i < 8; ++i) tail[tailSize - 8 + i] = static_cast<unsigned char>(bits >> (8 * i));
  processBlock(state, tail);
  if (tailSize == 128) processBlock(state, tail + 64);

  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(32);
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < 4; ++k) {
      // Low byte of each word first, matching the little-endian digest byte order.
      unsigned char byte = static_cast<unsigned char>(state[i] >> (8 * k));
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    }
  }
  return out;
}

std::string md5Hex(const void* data, size_t size) {
  Md5 md5;
  md5.update(data, size);
  return md5.hexDigest();
}

}  // namespace common
