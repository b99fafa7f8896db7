// What a download answer says about the document it carries: its validators (ETag, Last-Modified)
// and, for a range answer, where the range starts. Captured by both HTTP paths; pure helpers, any thread.
#pragma once
#include <cstdint>
#include <string>

namespace net {

struct ResponseValidators {
  std::string etag;          // empty when absent or not usable
  std::string lastModified;  // empty when absent or not usable
  std::string contentRange;  // raw "Content-Range" value, empty when absent
  bool acceptRanges = false;  // "Accept-Ranges: bytes": the server answers range requests
};

// Longest header value kept; longer ones are treated as absent.
constexpr size_t kMaxValidatorLength = 256;

// True for a value that may be stored and sent back in a request header: 1 to kMaxValidatorLength
// printable ASCII characters (no control characters, so no line breaks).
bool isUsableValidator(const std::string& value);

// True when `contentRange` ("bytes FIRST-LAST/TOTAL") starts exactly at `offset`.
bool contentRangeStartsAt(const std::string& contentRange, int64_t offset);

// "bytes FIRST-LAST/TOTAL" as numbers; false for anything else ("*" included).
struct ContentRange {
  int64_t first = 0, last = 0, total = 0;
};
bool parseContentRange(const std::string& text, ContentRange& out);

// Decimal digits at `i` (1 to 18 of them, so no overflow) into `value`; advances `i` past them.
bool readDecimal(const std::string& text, size_t& i, int64_t& value);

// When the raw header line `line` ("Name: value\r\n") has the name `name` (letter case ignored): its
// value without surrounding blanks and line end, or empty when longer than kMaxValidatorLength.
bool headerLineValue(const std::string& line, const char* name, std::string& value);

}  // namespace net
