// MD5 message digest (RFC 1321) as lower-case hexadecimal text. Pure; any thread.
#pragma once
#include <cstddef>
#include <string>

namespace report {

// 32 lower-case hexadecimal digits of the MD5 of `size` bytes at `data`.
std::string md5Hex(const void* data, size_t size);
inline std::string md5Hex(const std::string& bytes) { return md5Hex(bytes.data(), bytes.size()); }

}  // namespace report
