/*
 * Keeps process-wide records under one mutex: which servers an HTTPS WinINet request holds now,
 * which servers reported a repeated chain, and which chain objects were met. claimWinInetServer
 * reads and fills the first two records. firstMeetingOfChain fills the chain set and marks the
 * server when a chain repeats.
 */
#include "net/wininet_own_chain.h"

#include <cwctype>
#include <mutex>
#include <set>
#include <utility>

namespace net {

namespace {

using ServerKey = std::pair<std::wstring, unsigned>;

// Both live for the whole process (never destroyed: a helper thread may still give a claim up while
// the process ends, and the chains met are freed by the system with the process).
std::mutex& lock() {
  // Allocated and never freed, so the lock still exists when a claim is released during process
  // exit.
  static std::mutex* const value = new std::mutex;
  return *value;
}
std::set<ServerKey>& claimed() {
  static std::set<ServerKey>* const value = new std::set<ServerKey>;
  return *value;
}
std::set<ServerKey>& oneChainForAll() {
  static std::set<ServerKey>* const value = new std::set<ServerKey>;
  return *value;
}
std::set<PCCERT_CHAIN_CONTEXT>& chainsMet() {
  static std::set<PCCERT_CHAIN_CONTEXT>* const value = new std::set<PCCERT_CHAIN_CONTEXT>;
  return *value;
}

std::wstring lowerCase(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

}  // namespace

ServerClaim claimWinInetServer(const std::wstring& host, unsigned port, std::shared_ptr<const void>& claim) {
  const ServerKey key(lowerCase(host), port);
  {
    std::lock_guard<std::mutex> guard(lock());
    if (oneChainForAll().count(key)) return ServerClaim::kOneChainForAll;
    if (!claimed().insert(key).second) return ServerClaim::kBusy;
  }
  // The deleter erases the key under the lock, so the server can be claimed again only after every
  // copy of the claim is gone.
  claim = std::shared_ptr<const void>(new ServerKey(key), [](const void* claim) {
    const ServerKey* owned = static_cast<const ServerKey*>(claim);
    {
      std::lock_guard<std::mutex> guard(lock());
      claimed().erase(*owned);
    }
    delete owned;
  });
  return ServerClaim::kClaimed;
}

bool firstMeetingOfChain(PCCERT_CHAIN_CONTEXT chain, const std::wstring& host, unsigned port) {
  if (!chain) return false;
  std::lock_guard<std::mutex> guard(lock());
  std::set<PCCERT_CHAIN_CONTEXT>& met = chainsMet();
  if (met.count(chain)) {
    oneChainForAll().insert(ServerKey(lowerCase(host), port));
    return false;
  }
  if (met.size() >= kMaxChainsMet) return false;
  // The duplicated reference keeps the chain alive, so a later chain object cannot reuse its
  // address.
  met.insert(CertDuplicateCertificateChain(chain));
  return true;
}

}  // namespace net
