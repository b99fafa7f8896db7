// The proxy decision for libcurl from the user's Internet settings: proxy lists, bypass lists and the
// loopback rule, as WinINet reads them.
#include <gtest/gtest.h>

#include "net/proxy_rules.h"

TEST(ProxyRules, ChoosesTheProxyWinInetWouldUse) {
  struct Case {
    const wchar_t* proxy;
    const wchar_t* bypass;
    const wchar_t* url;
    const char* expected;  // "" = direct
  };
  const Case cases[] = {
      // One server for every scheme, with and without a port (80 when absent) or a scheme prefix.
      {L"proxy.corp:8080", L"", L"http://res.example.com/a", "http://proxy.corp:8080"},
      {L"proxy.corp:8080", L"", L"https://res.example.com/a", "http://proxy.corp:8080"},
      {L"proxy.corp", L"", L"http://res.example.com/", "http://proxy.corp:80"},
      {L"http://Proxy.Corp:3128", L"", L"https://res.example.com/", "http://proxy.corp:3128"},
      // One per scheme: the scheme's own entry wins; a scheme without one goes direct.
      {L"http=a.corp:1;https=b.corp:2", L"", L"https://x.example/", "http://b.corp:2"},
      {L"http=a.corp:1 https=b.corp:2", L"", L"http://x.example/", "http://a.corp:1"},
      {L"http=a.corp:1", L"", L"https://x.example/", ""},
      {L"ftp=f.corp:21;c.corp:9", L"", L"https://x.example/", "http://c.corp:9"},
      {L"socks=s.corp:1080", L"", L"http://x.example/", ""},
      {L"https=https://t.corp:443", L"", L"https://x.example/", ""},  // a TLS proxy is not used
      // A proxy script's answer.
      {L"PROXY p.corp:8080; DIRECT", L"", L"http://x.example/", "http://p.corp:8080"},
      {L"DIRECT", L"", L"http://x.example/", ""},
      {L"SOCKS s.corp:1080; PROXY p.corp:81", L"", L"http://x.example/", "http://p.corp:81"},
      {L"[::1]:3128", L"<-loopback>", L"http://127.0.0.1:1/", "http://[::1]:3128"},
      // Nothing usable.
      {L"", L"", L"http://x.example/", ""},
      {L"bad/host:80", L"", L"http://x.example/", ""},
      {L"bad host:80", L"", L"http://x.example/", "http://bad:80"},  // blanks separate entries
      {L"p.corp:0", L"", L"http://x.example/", ""},
      {L"p.corp:99999", L"", L"http://x.example/", ""},
      {L"p.corp:80\x00e9", L"", L"http://x.example/", ""},
      {L"p.corp:80", L"", L"ftp://x.example/", ""},
      {L"p.corp:80", L"", L"not a url", ""},
      // Bypass list: exact names, "*" patterns, "<local>", a port, a scheme.
      {L"p:1", L"res.example.com", L"http://RES.example.com/a", ""},
      {L"p:1", L"*.example.com", L"https://res.example.com/a", ""},
      {L"p:1", L"*.example.com", L"https://example.com/a", "http://p:1"},
      {L"p:1", L"10.*;192.168.*", L"http://192.168.1.5/", ""},
      {L"p:1", L"<local>", L"http://intranet/", ""},
      {L"p:1", L"<local>", L"http://intranet.corp/", "http://p:1"},
      {L"p:1", L"x.example:8080", L"http://x.example:8080/", ""},
      {L"p:1", L"x.example:8080", L"http://x.example/", "http://p:1"},
      {L"p:1", L"https://x.example", L"http://x.example/", "http://p:1"},
      {L"p:1", L"https://x.example", L"https://x.example/", ""},
      {L"p:1", L"user@x.example", L"http://user@x.example/", "http://p:1"},
      // Loopback goes direct unless "<-loopback>" says otherwise.
      {L"p:1", L"", L"http://127.0.0.1:18080/x", ""},
      {L"p:1", L"", L"http://localhost/x", ""},
      {L"p:1", L"", L"http://[::1]:80/x", ""},
      {L"p:1", L"<-loopback>", L"http://127.0.0.2:18080/x", "http://p:1"},
      {L"p:1", L"<local>;<-loopback>", L"http://localhost/x", ""},  // still a name without a dot
      {L"p:1", L"", L"http://127.0.0.1.example/x", "http://p:1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, net::chooseProxy(c.proxy, c.bypass, c.url)) << c.proxy << " | " << c.bypass << " | " << c.url;
}

TEST(ProxyRules, UrlTargets) {
  net::UrlTarget t;
  ASSERT_TRUE(net::parseUrlTarget(L"HTTPS://User:pw@Res.Example.com:8443/p?q#f", t));
  EXPECT_EQ("https", t.scheme);
  EXPECT_EQ("res.example.com", t.host);
  EXPECT_EQ(8443, t.port);
  ASSERT_TRUE(net::parseUrlTarget(L"http://[::1]/", t));
  EXPECT_EQ("[::1]", t.host);
  EXPECT_EQ(80, t.port);
  EXPECT_FALSE(net::parseUrlTarget(L"http://", t));
  EXPECT_FALSE(net::parseUrlTarget(L"http://a b/", t));
  EXPECT_FALSE(net::parseUrlTarget(L"http://x:65536/", t));
  EXPECT_FALSE(net::parseUrlTarget(L"file:///c:/x", t));
  EXPECT_TRUE(net::isLoopbackHost("127.255.0.9"));
  EXPECT_FALSE(net::isLoopbackHost("127.0.0.256"));
  EXPECT_FALSE(net::isLoopbackHost("128.0.0.1"));
  EXPECT_FALSE(net::isLoopbackHost("127.0.0"));
}
