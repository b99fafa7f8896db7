// Addresses in the log keep their form but not the secrets in their query.
#include <gtest/gtest.h>

#include "net/url_for_log.h"

// The value of each named secret parameter is replaced by <hidden>, whatever the name's letter
// case. A parameter without '=', the fragment, the path and empty query parts stay as they are.
TEST(UrlForLog, SecretQueryValuesAreHidden) {
  const std::pair<const wchar_t*, const wchar_t*> rows[] = {
      {L"https://h/mp/collect?measurement_id=G-1&api_secret=abc", L"https://h/mp/collect?measurement_id=G-1&api_secret=<hidden>"},
      {L"https://h/p?token=t&x=1#frag", L"https://h/p?token=<hidden>&x=1#frag"},
      {L"https://h/p?ApiKey=k&Signature=s&sig", L"https://h/p?ApiKey=<hidden>&Signature=<hidden>&sig"},
      {L"https://h/player_files/en/corvane", L"https://h/player_files/en/corvane"},
      {L"https://h/check/machine/channel?m=PC-1", L"https://h/check/machine/channel?m=PC-1"},
      {L"https://h/p?", L"https://h/p?"},
      {L"https://h/p?&&a=1", L"https://h/p?&&a=1"},
  };
  for (const auto& r : rows) EXPECT_EQ(net::urlForLog(std::wstring(r.first)), r.second);
  // The narrow-string overload returns a wide string, the same as the wide one.
  EXPECT_EQ(net::urlForLog(std::string("http://h/?api_secret=x")), L"http://h/?api_secret=<hidden>");
}
