/*
 * Turns the user's proxy and bypass settings into a proxy decision for one URL. chooseProxy parses
 * the URL into scheme, lower-case host and port, and goes direct when the bypass list or the
 * implicit loopback rule matches; otherwise it takes the server the proxy list names for the
 * scheme. Every setting is first narrowed to printable ASCII by asciiOf, so a list holding any
 * other character, or longer than kMaxListLength, yields no entries at all. Hosts and ports pass
 * through splitHostPort, which keeps only plain names, bracketed IPv6 literals and ports 1 to
 * 65535.
 */
#include "net/proxy_rules.h"

#include <cctype>

namespace net {

namespace {

// The longest host kept, the brackets of an IPv6 literal included.
const size_t kMaxHostLength = 255;
const size_t kMaxListLength = 8192;  // a longer setting is not a proxy list anyone typed

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string lowerAscii(const std::string& s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}

// The setting as ASCII; empty when it holds anything else (host names here are ASCII or punycode).
std::string asciiOf(const std::wstring& text) {
  // An over-long or non-ASCII setting becomes the empty string, which the lists read as no entries
  // and parseUrlTarget as a failure.
  if (text.size() > kMaxListLength) return std::string();
  std::string out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    if (c < 0x20 || c > 0x7e) {
      // Tab, CR and LF become blanks, which both lists accept as separators.
      if (c == L'\t' || c == L'\r' || c == L'\n') {
        out += ' ';
        continue;
      }
      return std::string();
    }
    out += static_cast<char>(c);
  }
  return out;
}

// Calls `each` with every non-empty entry of `text` between separators; stops when it returns true.
template <typename Each>
bool anyEntry(const std::string& text, const char* separators, Each each) {
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find_first_of(separators, begin);
    if (end == std::string::npos) end = text.size();
    // Neighbouring separators give empty entries, skipped by the end > begin test: "a;;b" calls
    // `each` with "a" and then "b".
    if (end > begin && each(text.substr(begin, end - begin))) return true;
    begin = end + 1;
  }
  return false;
}

bool isHostChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_'; }

bool isUsableHost(const std::string& host) {
  if (host.empty() || host.size() > kMaxHostLength) return false;
  // A bracketed host needs at least one character between the brackets, and only hex digits,
  // colons and dots.
  if (host[0] == '[') {
    if (host.size() < 3 || host.back() != ']') return false;
    for (size_t i = 1; i + 1 < host.size(); ++i)
      if (!std::isxdigit(static_cast<unsigned char>(host[i])) && host[i] != ':' && host[i] != '.') return false;
    return true;
  }
  for (char c : host)
    if (!isHostChar(c)) return false;
  return true;
}

// "host[:port]" into its parts; false when either is not usable. `port` keeps its value when absent.
bool splitHostPort(const std::string& text, std::string& host, int& port) {
  size_t colon = std::string::npos;
  // A bracketed host ends at the first "]" and only ":port" may follow, so "[::1]x" is refused.
  // Without brackets the first colon splits, so "a:b:c" leaves the port text "b:c", which fails
  // the digit check.
  if (!text.empty() && text[0] == '[') {
    size_t close = text.find(']');
    if (close == std::string::npos) return false;
    host = text.substr(0, close + 1);
    if (close + 1 < text.size()) {
      if (text[close + 1] != ':') return false;
      colon = close + 1;
    }
  } else {
    colon = text.find(':');
    host = text.substr(0, colon);
  }
  if (colon != std::string::npos) {
    const std::string digits = text.substr(colon + 1);
    // At most five digits keeps `value` within int before the range check; "0" and "65536" are
    // refused.
    if (digits.empty() || digits.size() > 5) return false;
    int value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535) return false;
    port = value;
  }
  host = lowerAscii(host);
  return isUsableHost(host);
}

// Removes a leading "scheme://" and returns the scheme (lower case), or empty when there is none.
std::string takeScheme(std::string& text) {
  const size_t mark = text.find("://");
  if (mark == std::string::npos) return std::string();
  const std::string scheme = lowerAscii(text.substr(0, mark));
  text.erase(0, mark + 3);
  return scheme;
}

// Case-insensitive match of `text` against `pattern`, where "*" stands for any run of characters.
bool globMatch(const std::string& pattern, const std::string& text) {
  // `star` is the last "*" seen and `resume` the text position it covers up to. On a mismatch the
  // star absorbs one more character and matching restarts after it: "*.b.com" against "a.b.com"
  // fails at 'a' against '.', then grows the star by one and lines up.
  size_t p = 0, t = 0, star = std::string::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && lower(pattern[p]) == lower(text[t])) {
      ++p;
      ++t;
    } else if (star != std::string::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool bypassEntryMatches(std::string entry, const UrlTarget& target) {
  if (lowerAscii(entry) == "<local>") return target.host.find('.') == std::string::npos && target.host[0] != '[';
  const std::string scheme = takeScheme(entry);
  // An entry with a scheme applies only to URLs of that scheme; one without applies to both.
  if (!scheme.empty() && scheme != target.scheme) return false;
  // A trailing ":port" limits the entry to that port. An IPv6 pattern has its port after the "]";
  // one without brackets has none.
  const bool bracketed = !entry.empty() && entry[0] == '[';
  const size_t close = entry.rfind(']');
  const size_t colon = entry.rfind(':');
  // Without brackets a port is taken only when the entry has exactly one colon: "host:8080" has
  // one, "::1" has none.
  const bool hasPort = colon != std::string::npos &&
                       (bracketed ? close != std::string::npos && colon > close : entry.find(':') == colon);
  if (hasPort) {
    const std::string port = entry.substr(colon + 1);
    entry.erase(colon);
    // "*" matches any port; otherwise the digits must equal the URL's port, which is the scheme
    // default (80 or 443) when the URL named none.
    if (port != "*" && port != std::to_string(target.port)) return false;
  }
  // An entry that was only a scheme or a port matches nothing.
  return !entry.empty() && globMatch(entry, target.host);
}

}  // namespace

bool parseUrlTarget(const std::wstring& url, UrlTarget& out) {
  std::string text = asciiOf(url);
  if (text.empty()) return false;
  UrlTarget t;
  t.scheme = takeScheme(text);
  // The default port is set before splitHostPort, which keeps it when the authority names no port.
  if (t.scheme == "http") {
    t.port = 80;
  } else if (t.scheme == "https") {
    t.port = 443;
  } else {
    return false;
  }
  const size_t end = text.find_first_of("/?#");
  std::string authority = text.substr(0, end);
  const size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  if (!splitHostPort(authority, t.host, t.port)) return false;
  out = t;
  return true;
}

bool isLoopbackHost(const std::string& host) {
  if (host == "localhost" || host == "[::1]") return true;
  // 127.0.0.0/8 in dotted form: four numbers of at most 255, the first 127.
  int parts = 0, value = 0, digits = 0;
  for (size_t i = 0; i <= host.size(); ++i) {
    // A dot placed after the last character lets the final number be checked like the others.
    const char c = i < host.size() ? host[i] : '.';
    if (c == '.') {
      // Each part needs one to three digits and at most 255, and the first must be 127: "127.1"
      // fails with two parts, "1234" fails on its fourth digit.
      if (digits == 0 || value > 255 || (parts == 0 && value != 127)) return false;
      ++parts;
      value = digits = 0;
    } else if (c >= '0' && c <= '9' && digits < 3) {
      value = value * 10 + (c - '0');
      ++digits;
    } else {
      return false;
    }
  }
  return parts == 4;
}

std::string proxyForScheme(const std::wstring& proxyList, const std::string& scheme) {
  std::string forScheme, forAll;
  // Set by a SOCKS keyword, so that the server after it is dropped.
  bool skipNext = false;
  anyEntry(asciiOf(proxyList), "; ", [&](std::string entry) {
    const std::string word = lowerAscii(entry);
    if (skipNext) {
      skipNext = false;
      return false;
    }
    // A proxy script's answer: "PROXY host:port", "DIRECT", "SOCKS host:port".
    if (word == "direct") return forScheme.empty() && forAll.empty();
    if (word == "proxy" || word == "http" || word == "https") return false;  // the next entry is the server
    if (word == "socks" || word == "socks4" || word == "socks5") {
      skipNext = true;  // a SOCKS server is not used
      return false;
    }
    std::string entryScheme;
    // The "scheme=server" form, as in "http=p1:8080;https=p2:8443".
    const size_t equals = entry.find('=');
    if (equals != std::string::npos) {
      entryScheme = lowerAscii(entry.substr(0, equals));
      entry.erase(0, equals + 1);
    }
    const std::string serverScheme = takeScheme(entry);
    std::string host;
    // The port a server gets when the entry names none.
    int port = 80;
    // A server given with a scheme other than http is skipped, as is one whose host or port does
    // not parse.
    if ((!serverScheme.empty() && serverScheme != "http") || !splitHostPort(entry, host, port)) return false;
    const std::string server = host + ":" + std::to_string(port);
    // The first usable entry of each kind wins. For "a:1;https=b:2", https gets b:2 and http gets
    // a:1.
    if (entryScheme == scheme && forScheme.empty()) forScheme = server;
    if (entryScheme.empty() && forAll.empty()) forAll = server;
    return false;
  });
  return forScheme.empty() ? forAll : forScheme;
}

bool loopbackThroughProxy(const std::wstring& bypassList) {
  // The bypass list also accepts commas as separators.
  return anyEntry(asciiOf(bypassList), "; ,", [](const std::string& entry) { return lowerAscii(entry) == "<-loopback>"; });
}

bool bypassesProxy(const std::wstring& bypassList, const UrlTarget& target) {
  // Loopback hosts go direct before any pattern is tried, unless the list holds "<-loopback>".
  if (isLoopbackHost(target.host) && !loopbackThroughProxy(bypassList)) return true;
  return anyEntry(asciiOf(bypassList), "; ,",
                  [&target](const std::string& entry) { return bypassEntryMatches(entry, target); });
}

std::string chooseProxy(const std::wstring& proxyList, const std::wstring& bypassList, const std::wstring& url) {
  UrlTarget target;
  if (!parseUrlTarget(url, target)) return std::string();
  if (bypassesProxy(bypassList, target)) return std::string();
  const std::string server = proxyForScheme(proxyList, target.scheme);
  return server.empty() ? std::string() : "http://" + server;
}

}  // namespace net
