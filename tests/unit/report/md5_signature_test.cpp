// MD5 against the RFC 1321 test suite and block-boundary lengths; signature text and header value.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/md5.h"
#include "report/event_batch.h"

namespace {

struct Md5Case {
  std::string input;
  const char* digest;
};

TEST(Md5, MatchesReferenceDigests) {
  const Md5Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      // Padding boundaries: 55 fits one block, 56 needs a second, 64 is a whole block.
      {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
      {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
      {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
      {std::string(119, 'a'), "8a7bd0732ed6a28ce75f6dabc90e1613"},
      {std::string(120, 'a'), "5f61c0ccad4cac44c75ff505e1f1e537"},
  };
  for (const Md5Case& c : cases) EXPECT_EQ(c.digest, common::md5Hex(c.input)) << "length " << c.input.size();
}

// A package is hashed block by block: every way of cutting the input gives the one-piece digest.
TEST(Md5, FedInPiecesMatchesOnePiece) {
  std::string input;
  for (int i = 0; i < 300; ++i) input.push_back(static_cast<char>(i * 7 + 3));
  const std::string whole = common::md5Hex(input);
  for (size_t piece : {1u, 7u, 55u, 56u, 63u, 64u, 65u, 128u, 299u}) {
    common::Md5 md5;
    for (size_t at = 0; at < input.size(); at += piece)
      md5.update(input.data() + at, std::min(piece, input.size() - at));
    EXPECT_EQ(whole, md5.hexDigest()) << "pieces of " << piece;
  }
  common::Md5 empty;
  empty.update(nullptr, 0);
  EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", empty.hexDigest());
}

TEST(Signature, TextEndsInEventCountTimes1024) {
  struct Case {
    size_t count;
    const char* text;
    const char* header;
  };
  const Case cases[] = {
      {1, "abcdefgh*timestamp=17000000001231024", "cc75a6fc"},
      {2, "abcdefgh*timestamp=17000000001232048", "693091c9"},
  };
  for (const Case& c : cases) {
    std::string text = report::signatureText("abcdefgh*", 1700000000123LL, c.count);
    EXPECT_EQ(c.text, text);
    // The header carries the last 8 characters of the 32-digit lower-case MD5.
    EXPECT_EQ(c.header, report::signatureHeaderValue(text));
  }
  EXPECT_EQ("abcdefgh*timestamp=17000000001233072", report::signatureText("abcdefgh*", 1700000000123LL, 3));
}

TEST(Signature, RequestTimestampAddsTickRemainder) {
  EXPECT_EQ(1700000000000LL + 345, report::requestTimestamp(1700000000, 987654345u));
  EXPECT_EQ(1700000000000LL, report::requestTimestamp(1700000000, 5000u));
  EXPECT_EQ(1700000000999LL, report::requestTimestamp(1700000000, 999u));
}

}  // namespace
