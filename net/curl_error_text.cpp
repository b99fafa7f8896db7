/*
 * Turns a libcurl result code into a log line by a linear search of a constant table of code and
 * text pairs, then appends the number so that codes with similar wording stay apart. A code
 * missing from the table still yields its number, so no code gives an empty text. There is no
 * state beyond the table.
 */
#include "net/curl_error_text.h"

#include <curl/curl.h>

namespace net {

namespace {

// Pairs a result code, held as int so it compares directly with the caller's argument, with a
// string literal; nothing in the table is owned or freed.
struct CodeText {
  int code;
  const char* text;
};

// The codes an HTTP(S) transfer of this program can end with.
const CodeText kTexts[] = {
    {CURLE_UNSUPPORTED_PROTOCOL, "Unsupported protocol"},
    {CURLE_FAILED_INIT, "Failed initialization"},
    {CURLE_URL_MALFORMAT, "URL using bad or illegal format"},
    {CURLE_NOT_BUILT_IN, "A feature was not built in"},
    {CURLE_COULDNT_RESOLVE_PROXY, "Couldn't resolve proxy name"},
    {CURLE_COULDNT_RESOLVE_HOST, "Couldn't resolve host name"},
    {CURLE_COULDNT_CONNECT, "Couldn't connect to server"},
    {CURLE_WEIRD_SERVER_REPLY, "Weird server reply"},
    {CURLE_PARTIAL_FILE, "Transferred a partial file"},
    {CURLE_HTTP_RETURNED_ERROR, "HTTP response code said error"},
    {CURLE_WRITE_ERROR, "Failed writing received data to disk"},
    {CURLE_READ_ERROR, "Failed to read the request body"},
    {CURLE_OUT_OF_MEMORY, "Out of memory"},
    {CURLE_OPERATION_TIMEDOUT, "Timeout was reached"},
    {CURLE_RANGE_ERROR, "Requested range was not delivered by the server"},
    {CURLE_HTTP_POST_ERROR, "Internal problem setting up the POST"},
    {CURLE_SSL_CONNECT_ERROR, "SSL connect error"},
    {CURLE_BAD_DOWNLOAD_RESUME, "Couldn't resume download"},
    {CURLE_ABORTED_BY_CALLBACK, "Operation was aborted by an application callback"},
    {CURLE_BAD_FUNCTION_ARGUMENT, "A libcurl function was given a bad argument"},
    {CURLE_INTERFACE_FAILED, "Failed binding local connection end"},
    {CURLE_TOO_MANY_REDIRECTS, "Number of redirects hit maximum amount"},
    {CURLE_GOT_NOTHING, "Server returned nothing (no headers, no data)"},
    {CURLE_SEND_ERROR, "Failed sending data to the peer"},
    {CURLE_RECV_ERROR, "Failure when receiving data from the peer"},
    {CURLE_SSL_CERTPROBLEM, "Problem with the local SSL certificate"},
    {CURLE_SSL_CIPHER, "Couldn't use specified SSL cipher"},
    {CURLE_PEER_FAILED_VERIFICATION, "SSL peer certificate or SSH remote key was not OK"},
    {CURLE_BAD_CONTENT_ENCODING, "Unrecognized or bad HTTP Content or Transfer-Encoding"},
    {CURLE_SEND_FAIL_REWIND, "Send failed since rewinding of the data stream failed"},
    {CURLE_SSL_CACERT_BADFILE, "Problem with the SSL CA cert (path? access rights?)"},
    {CURLE_SSL_SHUTDOWN_FAILED, "Failed to shut down the SSL connection"},
    {CURLE_AGAIN, "Socket not ready for send/recv"},
    {CURLE_SSL_CRL_BADFILE, "Failed to load CRL file"},
    {CURLE_SSL_ISSUER_ERROR, "Issuer check against peer certificate failed"},
    {CURLE_PROXY, "Proxy handshake error"},
    {CURLE_SSL_CLIENTCERT, "SSL client certificate required"},
    {CURLE_UNRECOVERABLE_POLL, "Unrecoverable error in select/poll"},
};

}  // namespace

// Entries are checked in table order and the first match returns; for CURLE_OPERATION_TIMEDOUT the
// result is "Timeout was reached (code 28)".
std::string curlErrorText(int code) {
  for (const CodeText& entry : kTexts)
    if (entry.code == code) return std::string(entry.text) + " (code " + std::to_string(code) + ")";
  // Reached for every code the table lacks, CURLE_OK included, so passing success gives "libcurl
  // code 0".
  return "libcurl code " + std::to_string(code);
}

}  // namespace net
