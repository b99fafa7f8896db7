// libcurl result codes as readable texts (the library itself is built without them).
#include <gtest/gtest.h>

#include <curl/curl.h>

#include "net/curl_error_text.h"

TEST(CurlErrorText, CodesOfRealFailuresSayWhatFailed) {
  struct Case {
    int code;
    const char* text;
  };
  const Case cases[] = {
      {CURLE_COULDNT_CONNECT, "Couldn't connect to server (code 7)"},
      {CURLE_OPERATION_TIMEDOUT, "Timeout was reached (code 28)"},
      {CURLE_COULDNT_RESOLVE_PROXY, "Couldn't resolve proxy name (code 5)"},
      {CURLE_COULDNT_RESOLVE_HOST, "Couldn't resolve host name (code 6)"},
      {CURLE_PROXY, "Proxy handshake error (code 97)"},
      {CURLE_SSL_CONNECT_ERROR, "SSL connect error (code 35)"},
      {CURLE_WRITE_ERROR, "Failed writing received data to disk (code 23)"},
      {12345, "libcurl code 12345"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, net::curlErrorText(c.code)) << c.code;
}

// Every code up to the last one libcurl defines has a text of its own or the numbered fall-back:
// never the library's "Error".
TEST(CurlErrorText, NoCodeReadsError) {
  for (int code = 1; code < CURL_LAST; ++code) {
    const std::string text = net::curlErrorText(code);
    EXPECT_NE(std::string::npos, text.find(std::to_string(code))) << text;
    EXPECT_NE("Error", text);
  }
}
