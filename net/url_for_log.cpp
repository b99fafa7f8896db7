/*
 * Rewrites an address for the log. It walks the query between '?' and '#' pair by pair and hides
 * the value of any pair whose name matches namesASecret, while the path and fragment are kept as
 * they are.
 */
#include "net/url_for_log.h"

#include <cwctype>

#include "common/text.h"

namespace net {
namespace {

bool namesASecret(std::wstring name) {
  // Names are lower-cased and matched as substrings, so "API_KEY" and "signature" both count.
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(c));
  static const wchar_t* const kWords[] = {L"secret", L"token", L"key", L"password", L"sig", L"auth"};
  for (const wchar_t* word : kWords)
    if (name.find(word) != std::wstring::npos) return true;
  return false;
}

}  // namespace

std::wstring urlForLog(const std::wstring& url) {
  const size_t query = url.find(L'?');
  if (query == std::wstring::npos) return url;
  const size_t fragment = url.find(L'#', query);
  const size_t end = fragment == std::wstring::npos ? url.size() : fragment;
  std::wstring out = url.substr(0, query + 1);
  size_t start = query + 1;
  while (start <= end) {
    size_t next = url.find(L'&', start);
    if (next == std::wstring::npos || next > end) next = end;
    const std::wstring pair = url.substr(start, next - start);
    const size_t equals = pair.find(L'=');
    // Example: "a?x=1&api_secret=s#f" becomes "a?x=1&api_secret=<hidden>#f". A pair without '=' is
    // copied unchanged.
    if (equals != std::wstring::npos && namesASecret(pair.substr(0, equals)))
      out += pair.substr(0, equals + 1) + L"<hidden>";
    else
      out += pair;
    if (next == end) break;
    out += L'&';
    start = next + 1;
  }
  return out + url.substr(end);
}

std::wstring urlForLog(const std::string& url) { return urlForLog(common::fromAnsi(url)); }

}  // namespace net
