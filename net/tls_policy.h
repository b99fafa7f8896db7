// The certificate checks every transfer path applies, in one place so that they are chosen once and
// read once. Constants only; any thread.
#pragma once
#include <windows.h>
#include <wininet.h>

namespace net {
namespace tls {

// Why the checks are relaxed: the vendor's download hosts and mirrors are reached under names their
// certificates do not always carry, and many of the machines this installer runs on have a wrong
// clock; a transfer refused for either reason would leave the user with no emulator at all. What a
// transfer brings is checked on its own instead: the package must carry a signature from a known
// signer and the MD5 the player-files document announced, and every server answer is size-bounded
// and parsed as untrusted text.
//
// WinINet still checks the certificate chain and only forgives a name or date mismatch.
constexpr DWORD kWinInetRequestFlags = INTERNET_FLAG_IGNORE_CERT_CN_INVALID | INTERNET_FLAG_IGNORE_CERT_DATE_INVALID;
// libcurl is the fall-back for networks where WinINet fails (proxies that re-sign traffic among them),
// so it checks neither the peer nor the host name.
constexpr long kCurlVerifyPeer = 0;
constexpr long kCurlVerifyHost = 0;

}  // namespace tls
}  // namespace net
