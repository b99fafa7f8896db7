// PNG files made in tests: an image of given pixels (stored, not compressed), and the chunk checksum
// for tests that edit a PNG's header. Any thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// The PNG checksum (CRC-32, reflected polynomial 0xEDB88320).
unsigned crc32(const char* data, size_t n);

// A PNG of `width` x `height` pixels, `argb` row by row as 0xAARRGGBB (not premultiplied).
std::string pngOf(int width, int height, const std::vector<uint32_t>& argb);

}  // namespace testing_support
