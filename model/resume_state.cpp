/*
 * Turns a resume state into a header line and five key=value lines, plus an optional pieces line,
 * and parses that text back strictly. parse refuses on the first fault, naming it for the log.
 * decide runs parse and then compares the state with the current addresses, the announced md5 and
 * the partial file's size to choose between resuming and starting from zero. ifRangeValue and
 * ifRangeFor pick the validator to send, and send it only to the address it came from.
 */
#include "model/resume_state.h"

#include "net/response_validators.h"

namespace resumestate {

namespace {

const char kHeader[] = "veltro-resume 1";
const size_t kMaxUrlLength = 2048;

bool isHexMd5(const std::string& s) {
  if (s.size() != 32) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

// Case-insensitive: OR-ing 0x20 lowers A-F and leaves digits as they are. decide calls it only
// after both values passed isHexMd5.
bool sameMd5(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  return true;
}

// A URL value: no control characters (bytes above 0x7e pass: UTF-8), bounded.
bool isUsableUrl(const std::string& s) {
  if (s.empty() || s.size() > kMaxUrlLength) return false;
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

// The leading-zero rule refuses "0", so a size is always positive. Eighteen digits at most keep v
// below INT64_MAX, for example "1048576" gives 1048576.
bool parseSize(const std::string& s, int64_t& out) {
  if (s.empty() || s.size() > 18 || s[0] == '0') return false;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

}  // namespace

std::string format(const ResumeState& s) {
  const std::string text = std::string(kHeader) + "\nurl=" + s.url + "\nsize=" + std::to_string(s.expectedSize) +
                           "\nmd5=" + s.md5 + "\netag=" + s.etag + "\nlast-modified=" + s.lastModified + "\n";
  if (s.pieces.empty()) return text;
  const std::string pieces = "pieces=" + net::formatRanges(s.pieces) + "\n";
  // The pieces line is kept only when the whole text still fits the bound that parse enforces.
  if (text.size() + pieces.size() <= kMaxStateFileBytes) return text + pieces;
  // Too scattered to list within the bound: the part from the file's start is kept, the rest fetched again.
  const std::string prefix = "pieces=" + net::formatRanges({s.pieces.front()}) + "\n";
  // An empty "pieces=" line is refused by parse, since it yields either a failed parse or no
  // pieces, so decide then starts from zero.
  return s.pieces.front().begin == 0 ? text + prefix : text + "pieces=\n";
}

const char* parse(const std::string& text, ResumeState& out) {
  if (text.size() > kMaxStateFileBytes) return "state file too large";
  static const char* const kKeys[] = {"url=", "size=", "md5=", "etag=", "last-modified="};
  // Six lines, and a seventh listing the pieces of a download in pieces.
  std::string lines[7];
  size_t pos = 0;
  int count = 0;
  // Each line must end in '\n'. A last line without one makes the file truncated.
  for (; count < 7 && pos < text.size(); ++count) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) return "state file truncated";
    lines[count] = text.substr(pos, end - pos);
    pos = end + 1;
  }
  if (count < 6) return "state file truncated";
  // Seven lines were read and text remains after them.
  if (pos != text.size()) return "state file has extra lines";
  static const char kPieces[] = "pieces=";
  if (count == 7 && lines[6].compare(0, 7, kPieces) != 0) return "state file has extra lines";
  if (lines[0] != kHeader) return "state file of another kind";
  std::string values[5];
  for (int i = 0; i < 5; ++i) {
    const std::string key = kKeys[i];
    if (lines[i + 1].compare(0, key.size(), key) != 0) return "state file fields out of order";
    values[i] = lines[i + 1].substr(key.size());
  }
  ResumeState s;
  s.url = values[0];
  s.md5 = values[2];
  s.etag = values[3];
  s.lastModified = values[4];
  if (!isUsableUrl(s.url)) return "state file url not usable";
  if (!parseSize(values[1], s.expectedSize)) return "state file size not usable";
  if (!isHexMd5(s.md5)) return "state file md5 not usable";
  if (!s.etag.empty() && !net::isUsableValidator(s.etag)) return "state file etag not usable";
  if (!s.lastModified.empty() && !net::isUsableValidator(s.lastModified)) return "state file date not usable";
  // At least one validator is required, so a resumed request can carry If-Range.
  if (s.etag.empty() && s.lastModified.empty()) return "state file without validator";
  // Ranges are checked against the announced size, and a pieces line must list at least one piece.
  if (count == 7 && (!net::parseRanges(lines[6].substr(7), s.expectedSize, s.pieces) || s.pieces.empty()))
    return "state file pieces not usable";
  out = s;
  return nullptr;
}

Decision decide(const std::string* stateText, const std::string& url, const std::string& spareUrl,
                const std::string& documentMd5, int64_t partialSize) {
  Decision d;
  if (partialSize <= 0) {
    d.reason = "no partial download";
    return d;
  }
  if (!stateText) {
    d.reason = "partial download without state";
    return d;
  }
  ResumeState s;
  if (const char* refused = parse(*stateText, s)) {
    d.reason = refused;
    return d;
  }
  if (s.url != url && s.url != spareUrl) {
    d.reason = "partial download of another address";
  } else if (!isHexMd5(documentMd5)) {
    d.reason = "no md5 announced, partial download cannot be matched";
  } else if (!sameMd5(s.md5, documentMd5)) {
    d.reason = "partial download of another package";
  } else if (s.pieces.empty() && partialSize >= s.expectedSize) {
    d.reason = "partial download not shorter than the package";
  } else if (!s.pieces.empty() && s.pieces.back().end > partialSize) {
    d.reason = "pieces beyond the partial file";
  } else if (!s.pieces.empty() && s.pieces.size() == 1 && s.pieces.front().begin == 0 &&
             s.pieces.front().end >= s.expectedSize) {
    d.reason = "pieces cover the whole package";
  } else {
    d.resume = true;
    d.reason = "partial download matches";
    d.state = s;
  }
  return d;
}

std::string ifRangeValue(const ResumeState& state) {
  // With a weak ETag the date is sent instead, and that may be empty.
  const bool weak = state.etag.compare(0, 2, "W/") == 0;
  return state.etag.empty() || weak ? state.lastModified : state.etag;
}

std::string ifRangeFor(const RangeValidator& validator, const std::string& url) {
  // Any other address gets an empty value.
  return validator.url == url ? validator.value : std::string();
}

}  // namespace resumestate
