#include "net/curl_peer_check.h"

#define SECURITY_WIN32
#include <windows.h>
#include <security.h>
#include <schannel.h>

#include "common/log.h"
#include "common/text.h"
#include "common/unique_handle.h"
#include "net/proxy_rules.h"
#include "net/url_for_log.h"

namespace net {

namespace {

struct CertContextTraits {  // QueryContextAttributesW(SECPKG_ATTR_REMOTE_CERT_CONTEXT)
  using Type = PCCERT_CONTEXT;
  static Type invalid() { return nullptr; }
  static bool valid(Type h) { return h != nullptr; }
  static bool close(Type h) { return CertFreeCertificateContext(h) != FALSE; }
};

std::wstring routeText(const CurlPeerCheck& check) {
  return check.proxy.empty() ? std::wstring(L"libcurl") : L"libcurl through proxy " + common::fromAnsi(check.proxy);
}

// The server certificate of the connection libcurl is about to send a request on.
PeerVerdict verifyConnection(CURL* curl, const std::wstring& host) {
  PeerVerdict verdict;
  curl_tlssessioninfo* session = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_TLS_SSL_PTR, &session) != CURLE_OK || !session ||
      session->backend != CURLSSLBACKEND_SCHANNEL || !session->internals)
    return verdict;
  PCCERT_CONTEXT raw = nullptr;
  const SECURITY_STATUS status =
      QueryContextAttributesW(static_cast<PCtxtHandle>(session->internals), SECPKG_ATTR_REMOTE_CERT_CONTEXT, &raw);
  common::UniqueHandle<CertContextTraits> certificate(raw);
  if (status != SEC_E_OK || !certificate) {
    verdict.error = static_cast<uint32_t>(status);
    return verdict;
  }
  return verifyServerCertificate(certificate.get(), host);
}

int beforeRequest(void* clientp, char*, char*, int, int) {
  auto* check = static_cast<CurlPeerCheck*>(clientp);
  char* url = nullptr;
  curl_easy_getinfo(check->curl, CURLINFO_EFFECTIVE_URL, &url);
  UrlTarget target;
  const bool parsed = url && parseUrlTarget(common::fromAnsi(url), target);
  if (parsed && target.scheme == "http") return CURL_PREREQFUNC_OK;  // nothing to verify
  std::string host = parsed ? target.host : std::string();
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::wstring wideHost = common::fromAnsi(host);
  const PeerVerdict verdict = parsed ? verifyConnection(check->curl, wideHost) : PeerVerdict();
  if (verdict.trusted()) return CURL_PREREQFUNC_OK;
  check->refused = true;
  check->verdict = verdict;
  // An address that cannot be parsed is logged as any other: without its query (a secret, say).
  const std::wstring named = parsed ? wideHost : urlForLog(std::string(url ? url : ""));
  logRefusedCertificate(check->function, named, routeText(*check), verdict);
  return CURL_PREREQFUNC_ABORT;
}

}  // namespace

void requireVerifiedPeer(CURL* curl, CurlPeerCheck& check, const std::string& url) {
  // A transfer that began over TLS stays there: a redirect to plain HTTP would hand the rest of it to
  // whoever sits on the way.
  if (url.size() >= 8 && _strnicmp(url.c_str(), "https://", 8) == 0)
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
  curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, beforeRequest);
  curl_easy_setopt(curl, CURLOPT_PREREQDATA, &check);
}

}  // namespace net
