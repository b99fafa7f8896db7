// Prints the speed of the package MD5 (the portable digest fed block by block, as the package check
// feeds it) against CryptoAPI's MD5 on the same bytes, and their ratio. Figures only.
#include <windows.h>
#include <wincrypt.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/handles.h"
#include "common/md5.h"

namespace {

// Counter time in milliseconds; only the difference between two calls is meaningful.
double nowMs() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * 1e3 / static_cast<double>(f.QuadPart);
}

// Feeds CryptoAPI `block`-sized pieces, with a shorter last piece when the size is not a multiple
// of `block`. It returns 32 lowercase hex digits, or an empty string when the provider or hash
// cannot be made, which main then reports as DIFFER.
std::string cryptoApiMd5(const std::vector<unsigned char>& data, size_t block) {
  common::ScopedCryptProvider provider;
  common::ScopedCryptHash hash;
  if (!CryptAcquireContextW(provider.receive(), nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT) ||
      !CryptCreateHash(provider.get(), CALG_MD5, 0, 0, hash.receive()))
    return {};
  for (size_t at = 0; at < data.size(); at += block)
    CryptHashData(hash.get(), data.data() + at, static_cast<DWORD>(std::min(block, data.size() - at)), 0);
  BYTE digest[16];
  DWORD size = sizeof(digest);
  if (!CryptGetHashParam(hash.get(), HP_HASHVAL, digest, &size, 0)) return {};
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (BYTE b : digest) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

}  // namespace

int main() {
  const size_t kBytes = 128u << 20, kBlock = 1u << 20;  // the package check reads 1 MiB blocks
  std::vector<unsigned char> data(kBytes);
  // Bytes derived from the index alone, so both digests see identical input on every run.
  for (size_t i = 0; i < kBytes; ++i) data[i] = static_cast<unsigned char>(i * 2654435761u >> 13);

  double best = 1e30, bestApi = 1e30;
  std::string ours, theirs;
  for (int run = 0; run < 3; ++run) {
    double t0 = nowMs();
    common::Md5 md5;
    // kBytes is exactly 128 blocks, so each update reads a full block inside the buffer.
    for (size_t at = 0; at < kBytes; at += kBlock) md5.update(data.data() + at, kBlock);
    ours = md5.hexDigest();
    // Only the fastest of the three runs is kept.
    best = std::min(best, nowMs() - t0);
    t0 = nowMs();
    theirs = cryptoApiMd5(data, kBlock);
    bestApi = std::min(bestApi, nowMs() - t0);
  }
  const double mib = static_cast<double>(kBytes) / (1 << 20);
  // The rate is MiB * 1000 / ms, so 128 MiB in 256 ms gives 500 MiB/s. A ratio above 1 means the
  // portable digest was faster.
  std::printf("md5 of %.0f MiB, best of 3: portable %.0f MiB/s, CryptoAPI %.0f MiB/s, ratio %.2f, digests %s\n",
              mib, mib * 1000 / best, mib * 1000 / bestApi, bestApi / best, ours == theirs ? "equal" : "DIFFER");
  return 0;
}
