// What makes the certificate chain WinINet reports for an HTTPS request (INTERNET_OPTION_SERVER_CERT_
// CHAIN_CONTEXT) the chain of that request's own connection. Wine's WinINet keeps one chain per server
// record (host, port, TLS), and a record lasts as long as the process: the chain of the first
// connection to the server that passed WinINet's own check is reported for every later connection to
// it. WinINet takes a certificate from a root in the current user's own store, so a connection the
// user's proxy made later with such a certificate was judged by the certificate of an earlier, genuine
// one (measured). An answer is therefore believed over WinINet only when:
//   - no other HTTPS request of this process to the same server ran over WinINet while it did
//     (claimWinInetServer: a second one is not sent, and its route fails);
//   - its request followed no redirect (a redirect makes a second connection within the request);
//   - the chain object it reports was never reported for an earlier answer (firstMeetingOfChain).
// So under Wine WinINet carries the first HTTPS request to each server, and libcurl's route (which
// checks each connection itself) the later ones; once a server's chain was met again, its later
// requests are not even sent over WinINet. Where WinINet reports each connection's own chain, every
// request keeps WinINet: each asks the server to close its connection with the answer, so that no
// connection (whose chain was met already) is reused. Any thread.
#pragma once
#include <windows.h>
#include <wincrypt.h>

#include <memory>
#include <string>

namespace net {

enum class ServerClaim {
  kClaimed,
  kBusy,            // another HTTPS request to the server runs over WinINet
  kOneChainForAll,  // WinINet reported a chain met before for this server: one for every connection
};

// Claims the server `host`:`port` for one HTTPS request over WinINet into `claim` (kClaimed), or tells
// why not. The claim is given up when its last copy goes: a helper thread of a request that was left
// to end by itself keeps a copy, since its WinINet request still holds the server's record.
ServerClaim claimWinInetServer(const std::wstring& host, unsigned port, std::shared_ptr<const void>& claim);

// True the first time this process meets the chain object `chain`, which WinINet reported for an
// answer of `host`:`port`; false every later time, when the server is also marked as one whose chain
// WinINet reports for every connection. Keeps a reference to each chain it met, so that no later chain
// object can take the address of one met before. False as well once it holds kMaxChainsMet, which no
// run comes near.
bool firstMeetingOfChain(PCCERT_CHAIN_CONTEXT chain, const std::wstring& host, unsigned port);

constexpr size_t kMaxChainsMet = 4096;

}  // namespace net
