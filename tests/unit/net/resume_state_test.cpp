// Whether a new run continues a partial package: the state file beside it, strictly read, and the
// answer's range start.
#include <gtest/gtest.h>

#include "model/resume_state.h"
#include "net/response_validators.h"

using namespace resumestate;

namespace {

// decide is always given kSpare as the spare address, so a state written for either address
// matches, as the "match on the spare address" row shows.
const char kUrl[] = "http://127.0.0.1:8080/pkg/Veltro9.0.exe";
const char kSpare[] = "http://127.0.0.1:8080/spare/Veltro9.0.exe";
// Thirty-two hex digits; the "md5 too short" row shows that four digits are refused even when the
// caller passes the same four.
const char kMd5[] = "0123456789abcdef0123456789abcdef";

// This state resumes for kUrl and kMd5 whenever the partial file is shorter than expectedSize;
// each table row formats it and then changes one thing in the text.
ResumeState goodState() {
  ResumeState s;
  s.url = kUrl;
  s.expectedSize = 12582912;
  s.md5 = kMd5;
  s.etag = "\"abc\"";
  s.lastModified = "Sat, 12 Dec 2026 10:00:00 GMT";
  return s;
}

// Only the first occurrence is replaced, and text without `from` comes back unchanged, so a row
// whose pattern is absent would quietly test the good file.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

}  // namespace

// parse returns nullptr on success. ifRangeValue gives the ETag when there is one and falls back
// to the date once the ETag is cleared.
TEST(ResumeState, FormatThenParseGivesTheSameState) {
  ResumeState back;
  ASSERT_EQ(nullptr, parse(format(goodState()), back));
  EXPECT_EQ(kUrl, back.url);
  EXPECT_EQ(12582912, back.expectedSize);
  EXPECT_EQ(kMd5, back.md5);
  EXPECT_EQ("\"abc\"", back.etag);
  EXPECT_EQ("\"abc\"", ifRangeValue(back));
  back.etag.clear();
  EXPECT_EQ("Sat, 12 Dec 2026 10:00:00 GMT", ifRangeValue(back));
}

// hasState false passes a null text pointer to decide, and partial is the length of the partial
// file, where 0 means there is none. A partial file as long as the package or longer is refused,
// as is any text changed by a single byte.
TEST(ResumeState, DecisionTable) {
  const std::string good = format(goodState());
  const std::string upperMd5 = "0123456789ABCDEF0123456789ABCDEF";
  struct Case {
    const char* what;
    bool hasState;
    std::string text;
    std::string url;
    std::string md5;
    int64_t partial;
    bool resume;
  } cases[] = {
      {"match", true, good, kUrl, kMd5, 4000000, true},
      {"match on the spare address", true, replaced(good, kUrl, kSpare), kUrl, kMd5, 4000000, true},
      {"md5 letter case ignored", true, good, kUrl, upperMd5, 4000000, true},
      {"only a date as validator", true, replaced(good, "etag=\"abc\"", "etag="), kUrl, kMd5, 1, true},
      {"no state file", false, "", kUrl, kMd5, 4000000, false},
      {"no partial file", true, good, kUrl, kMd5, 0, false},
      {"other address", true, good, "http://127.0.0.1:8080/pkg/Other.exe", kMd5, 4000000, false},
      {"other md5", true, good, kUrl, "ffffffffffffffffffffffffffffffff", 4000000, false},
      {"document without md5", true, good, kUrl, "", 4000000, false},
      {"partial as long as the package", true, good, kUrl, kMd5, 12582912, false},
      {"partial longer than the package", true, good, kUrl, kMd5, 99999999, false},
      // corrupt or hostile state files
      {"empty file", true, "", kUrl, kMd5, 4000000, false},
      {"truncated", true, good.substr(0, good.size() - 1), kUrl, kMd5, 4000000, false},
      {"extra line", true, good + "x=1\n", kUrl, kMd5, 4000000, false},
      {"other header", true, replaced(good, "veltro-resume 1", "veltro-resume 2"), kUrl, kMd5, 4000000, false},
      {"fields swapped", true, replaced(replaced(good, "md5=", "MD5="), "size=", "md5="), kUrl, kMd5, 4000000, false},
      {"no validator", true, replaced(replaced(good, "etag=\"abc\"", "etag="), "Sat, 12 Dec 2026 10:00:00 GMT", ""),
       kUrl, kMd5, 4000000, false},
      {"header injection in etag", true, replaced(good, "\"abc\"", "\"a\"\rRange: bytes=0-"), kUrl, kMd5, 4000000,
       false},
      {"control character in url", true, replaced(good, "/pkg/", "/pkg/\x01"), kUrl, kMd5, 4000000, false},
      {"negative size", true, replaced(good, "size=12582912", "size=-5"), kUrl, kMd5, 4000000, false},
      {"zero size", true, replaced(good, "size=12582912", "size=0"), kUrl, kMd5, 0, false},
      {"size overflowing 64 bits", true, replaced(good, "size=12582912", "size=99999999999999999999"), kUrl, kMd5,
       4000000, false},
      {"size with a sign", true, replaced(good, "size=12582912", "size=+12582912"), kUrl, kMd5, 4000000, false},
      {"md5 too short", true, replaced(good, kMd5, "0123"), kUrl, "0123", 4000000, false},
      {"etag too long", true, replaced(good, "\"abc\"", std::string(300, 'e')), kUrl, kMd5, 4000000, false},
      {"huge file", true, good + std::string(kMaxStateFileBytes, 'x'), kUrl, kMd5, 4000000, false},
      {"NUL inside", true, replaced(good, "etag=", std::string("etag=\0", 6)), kUrl, kMd5, 4000000, false},
  };
  // A reason is required for every decision, accepted or refused, and is printed beside a failing
  // row.
  for (const Case& c : cases) {
    // The address and md5 in each row are what the caller expects now; the state text is compared
    // with them.
    Decision d = decide(c.hasState ? &c.text : nullptr, c.url, kSpare, c.md5, c.partial);
    EXPECT_EQ(c.resume, d.resume) << c.what << " (" << d.reason << ")";
    EXPECT_NE(std::string(), d.reason) << c.what;
  }
}

// The first position in the answer's Content-Range must equal the offset asked for. The unit name
// ignores letter case and extra blanks, but "*", a missing end, another unit or a number past 64
// bits is refused.
TEST(ResumeState, RangeAnswerMustStartWhereWeAsked) {
  struct Case {
    const char* header;
    int64_t offset;
    bool ok;
  } cases[] = {
      {"bytes 4000000-12582911/12582912", 4000000, true},
      {"Bytes  0-9/10", 0, true},
      {"bytes 5000000-12582911/12582912", 4000000, false},
      {"bytes 0-12582911/12582912", 4000000, false},
      {"bytes */12582912", 4000000, false},
      {"", 4000000, false},
      {"items 4000000-5/6", 4000000, false},
      {"bytes 4000000", 4000000, false},
      {"bytes 99999999999999999999999-1/2", 4000000, false},
  };
  // contentRangeStartsAt is given the raw header value, so an empty string stands for a missing
  // header.
  for (const Case& c : cases) EXPECT_EQ(c.ok, net::contentRangeStartsAt(c.header, c.offset)) << c.header;
}

// A validator must be non-empty, within kMaxValidatorLength, and free of CR, LF and bytes above
// ASCII, so it can be copied into a request header as it is.
TEST(ResumeState, ValidatorsFitForAHeader) {
  EXPECT_TRUE(net::isUsableValidator("\"5d41402abc4b2a76\""));
  EXPECT_TRUE(net::isUsableValidator("W/\"x\""));
  EXPECT_FALSE(net::isUsableValidator(""));
  EXPECT_FALSE(net::isUsableValidator("\"a\"\r\nX: y"));
  EXPECT_FALSE(net::isUsableValidator("caf\xc3\xa9"));
  EXPECT_FALSE(net::isUsableValidator(std::string(net::kMaxValidatorLength + 1, 'a')));
}

// A weak ETag never matches in "If-Range": the date goes instead, or nothing. And a validator goes only
// to the address it came from.
TEST(ResumeState, IfRangeIsStrongAndOnlyForItsOwnAddress) {
  struct Case {
    const char* etag;
    const char* date;
    const char* value;
  } cases[] = {
      {"\"abc\"", "Sat, 12 Dec 2026 10:00:00 GMT", "\"abc\""},
      {"W/\"abc\"", "Sat, 12 Dec 2026 10:00:00 GMT", "Sat, 12 Dec 2026 10:00:00 GMT"},
      {"W/\"abc\"", "", ""},
      {"", "Sat, 12 Dec 2026 10:00:00 GMT", "Sat, 12 Dec 2026 10:00:00 GMT"},
  };
  // ifRangeValue uses a strong ETag first, then the date; a weak ETag on its own gives an empty
  // value.
  for (const Case& c : cases) {
    ResumeState s = goodState();
    s.etag = c.etag;
    s.lastModified = c.date;
    EXPECT_EQ(c.value, ifRangeValue(s)) << c.etag << " | " << c.date;
  }
  // A state with a weak ETag only still resumes, on the range alone.
  ResumeState weak = goodState();
  // With a weak ETag and no date, ifRangeValue is empty, as the third row above shows, yet decide
  // still resumes.
  weak.etag = "W/\"abc\"";
  weak.lastModified.clear();
  const std::string text = format(weak);
  EXPECT_TRUE(decide(&text, kUrl, kSpare, kMd5, 4000000).resume);

  // A RangeValidator ties a validator to its address: ifRangeFor returns it only for that same
  // address, and a default one gives nothing.
  const RangeValidator v{kUrl, "\"abc\""};
  EXPECT_EQ("\"abc\"", ifRangeFor(v, kUrl));
  EXPECT_EQ("", ifRangeFor(v, kSpare));
  EXPECT_EQ("", ifRangeFor(RangeValidator(), kUrl));
}

// A download in pieces lists what the partial file holds; a later run continues those pieces only
// while they lie within the file and leave something to fetch. A list too long for the file keeps the
// part from the start.
TEST(ResumeState, PiecesOfADownloadInPieces) {
  // Two pieces with a hole between 4194304 and 8388608; the last piece ends at 9437184.
  ResumeState s = goodState();
  s.pieces = {{0, 4194304}, {8388608, 9437184}};
  const std::string text = format(s);
  EXPECT_NE(std::string::npos, text.find("\npieces=0-4194304,8388608-9437184\n"));
  ResumeState back;
  ASSERT_EQ(nullptr, parse(text, back));
  EXPECT_EQ(s.pieces, back.pieces);
  // A state with pieces resumes only when the list is ordered, non-empty, ends at or before the
  // partial file's length and within the package, and leaves bytes to fetch. For example, 9000000
  // is refused because the last piece ends at 9437184.
  const struct {
    const char* what;
    std::string text;
    int64_t partial;
    bool resume;
  } cases[] = {
      {"pieces within the file", text, 9437184, true},
      {"a file longer than its pieces (a piece cut short)", text, 12000000, true},
      {"pieces beyond the file", text, 9000000, false},
      {"a file of the whole size with holes", text, 12582912, true},
      {"pieces covering the whole package", replaced(text, "0-4194304,8388608-9437184", "0-12582912"), 12582912,
       false},
      {"pieces past the package's size", replaced(text, "8388608-9437184", "8388608-13000000"), 13000000, false},
      {"pieces out of order", replaced(text, "0-4194304,8388608-9437184", "8388608-9437184,0-4194304"), 9437184,
       false},
      {"an empty list", replaced(text, "0-4194304,8388608-9437184", ""), 9437184, false},
      {"a line after the pieces", text + "x=1\n", 9437184, false},
      {"another seventh line", replaced(text, "pieces=", "piece="), 9437184, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.resume, decide(&c.text, kUrl, kSpare, kMd5, c.partial).resume) << c.what;
  // The accepted state carries the parsed pieces back to the caller unchanged.
  EXPECT_EQ(s.pieces, decide(&text, kUrl, kSpare, kMd5, 9437184).state.pieces);

  // Scattered beyond the file's bound: the part from the start stays listed, a later run fetches the rest.
  for (int64_t at = 4194304 * 2; s.pieces.size() < 400; at += 2000) s.pieces.push_back({at, at + 1000});
  // The loop adds 398 ranges of 1000 bytes every 2000 bytes from 8388608; the last ends at
  // 9183608, still inside the 12582912-byte package.
  s.expectedSize = 4194304 * 3;
  const std::string longText = format(s);
  // format trims the list so the text stays within what parse accepts.
  EXPECT_LE(longText.size(), kMaxStateFileBytes);
  ASSERT_EQ(nullptr, parse(longText, back));
  // After trimming, only the first range, which starts at 0, is left; the later pieces are fetched
  // again.
  const std::vector<net::ByteRange> prefix = {{0, 4194304}};
  EXPECT_EQ(prefix, back.pieces);
}
