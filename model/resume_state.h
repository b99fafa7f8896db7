// The small state file kept beside a partial package, and the decision whether a new run may continue
// that partial file. Pure functions over text and numbers; any thread. The file sits in a folder other
// users' programs may write, so its text is parsed strictly and with bounds.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "net/piece_table.h"

namespace resumestate {

// Largest state file read; anything longer is not ours.
constexpr size_t kMaxStateFileBytes = 4096;

struct ResumeState {
  std::string url;           // UTF-8, the address the partial file came from
  int64_t expectedSize = 0;  // the whole package's size as the server announced it
  std::string md5;           // the player-files document's md5 of the package (32 hex digits)
  std::string etag;          // may be empty when lastModified is not
  std::string lastModified;
  // The bytes the partial file holds, when a download in pieces left them out of order; empty: the
  // file's bytes from its start.
  std::vector<net::ByteRange> pieces;
};

// The file text for `state`.
std::string format(const ResumeState& state);

// Parses a state file's text. Null on success, else why it was refused (for the log).
const char* parse(const std::string& text, ResumeState& out);

struct Decision {
  bool resume = false;
  const char* reason = "";  // for the log line
  ResumeState state;        // the parsed state when resume is true
};

// Whether a new run continues the partial file of `partialSize` bytes. `stateText` is null when there is
// no state file. Only a well-formed state for one of the document's two addresses, with the document's
// md5, a validator to send in "If-Range", and a partial file shorter than the announced size resumes
// (with pieces: pieces that lie within the file and do not cover the whole package); anything else
// means: delete the partial file and its state, start from zero.
Decision decide(const std::string* stateText, const std::string& url, const std::string& spareUrl,
                const std::string& documentMd5, int64_t partialSize);

// The "If-Range" value for a state: its ETag, else its Last-Modified date. A weak ETag ("W/...")
// never matches in "If-Range", so it is not sent: the date instead, or nothing (the transfer then
// continues on the range alone, and the size, MD5 and signature checks judge the result).
std::string ifRangeValue(const ResumeState& state);

// A validator and the address it came from: another host's validator says nothing about the copy
// there, and a mismatch would make that host send the whole package again.
struct RangeValidator {
  std::string url;    // UTF-8
  std::string value;  // the "If-Range" value, empty when there is none
};

// The "If-Range" value for a request to `url` (UTF-8): the validator's own address only.
std::string ifRangeFor(const RangeValidator& validator, const std::string& url);

}  // namespace resumestate
