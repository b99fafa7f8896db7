// Readable text for a libcurl result code. libcurl is built without its own messages (for size), so
// curl_easy_strerror says "Error" for every code; the log needs to tell DNS, connection, TLS, time-out
// and proxy failures apart. Pure function; any thread.
#pragma once
#include <string>

namespace net {

// "Couldn't connect to server (code 7)"; a code the table does not know gives "libcurl code N".
std::string curlErrorText(int code);

}  // namespace net
