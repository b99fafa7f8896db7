// MD5 message digest (RFC 1321) as lower-case hexadecimal text, in one piece or fed block by block
// (a downloaded package). Pure; any thread, one object per thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace common {

class Md5 {
 public:
  void update(const void* data, size_t size);
  // 32 lower-case hexadecimal digits of everything fed so far; the object can be fed further.
  std::string hexDigest() const;

 private:
  uint32_t state_[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  unsigned char block_[64] = {};
  size_t pending_ = 0;
  uint64_t length_ = 0;
};

// 32 lower-case hexadecimal digits of the MD5 of `size` bytes at `data`.
std::string md5Hex(const void* data, size_t size);
inline std::string md5Hex(const std::string& bytes) { return md5Hex(bytes.data(), bytes.size()); }

}  // namespace common
