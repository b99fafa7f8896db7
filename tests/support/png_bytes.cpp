/*
 * Builds small PNG files in memory: pngOf turns ARGB pixels into unfiltered RGBA rows, wraps them
 * in a zlib stream of uncompressed stored blocks, and frames the header, data and end chunks with
 * putChunk, which seals each chunk with crc32.
 */
#include "tests/support/png_bytes.h"

namespace testing_support {
namespace {

void putBigEndian(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// The length counts only the data, while the checksum covers the four-letter kind and the data,
// not the length.
void putChunk(std::string& out, const char* kind, const std::string& data) {
  putBigEndian(out, static_cast<uint32_t>(data.size()));
  std::string body = std::string(kind, 4) + data;
  out += body;
  putBigEndian(out, crc32(body.data(), body.size()));
}

// A zlib stream of stored blocks.
std::string storedZlib(const std::string& raw) {
  std::string out("\x78\x01", 2);
  size_t at = 0;
  do {
    // A stored block holds at most 65535 bytes, so 70000 raw bytes become one block of 65535 and a
    // final one of 4465; empty input still gets one empty final block, because of the do-while.
    const size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
    // The final-block flag comes first, then the length low byte first, then its ones' complement.
    out += static_cast<char>(at + n == raw.size() ? 1 : 0);
    out += static_cast<char>(n & 0xFF);
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(~n & 0xFF);
    out += static_cast<char>((~n >> 8) & 0xFF);
    out.append(raw, at, n);
    at += n;
  } while (at < raw.size());
  // Adler-32 of the uncompressed bytes, appended big-endian after the last block.
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  putBigEndian(out, (b << 16) | a);
  return out;
}

}  // namespace

unsigned crc32(const char* data, size_t n) {
  unsigned crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= static_cast<unsigned char>(data[i]);
    // The mask is all ones only when the low bit is set, so the polynomial is XORed in without a
    // branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string pngOf(int width, int height, const std::vector<uint32_t>& argb) {
  std::string raw;
  for (int y = 0; y < height; ++y) {
    raw += '\0';  // no filter
    for (int x = 0; x < width; ++x) {
      // argb must hold at least width*height entries, and nothing here checks that.
      const uint32_t p = argb[static_cast<size_t>(y) * width + x];
      raw += static_cast<char>((p >> 16) & 0xFF);
      raw += static_cast<char>((p >> 8) & 0xFF);
      raw += static_cast<char>(p & 0xFF);
      raw += static_cast<char>(p >> 24);
    }
  }
  std::string header;
  putBigEndian(header, static_cast<uint32_t>(width));
  putBigEndian(header, static_cast<uint32_t>(height));
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA
  std::string png("\x89PNG\r\n\x1a\n", 8);
  putChunk(png, "IHDR", header);
  putChunk(png, "IDAT", storedZlib(raw));
  putChunk(png, "IEND", std::string());
  return png;
}

}  // namespace testing_support
