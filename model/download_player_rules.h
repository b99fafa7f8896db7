// The package download engine's decisions as pure functions over plain numbers. Any thread.
#pragma once
#include <cstdint>
#include <string>

namespace downloadrules {

// Smallest size of a usable package; smaller partial files are not worth resuming.
constexpr int64_t kMinPackageSize = 10485760;

// Whether a package file found at the start is kept: only for a resumed download, and only when it
// already holds at least kMinPackageSize bytes.
bool keepExistingPackage(bool resume, int64_t existingSize);

// Whether a completed libcurl download is a package (strictly larger than kMinPackageSize).
bool isUsablePackage(int64_t size);

// Bytes worth resuming after every route failed: the package file's size; 0 below kMinPackageSize.
int64_t bytesWorthResuming(int64_t partialSize);

// WinINet progress total: the total when known, else an assumed 300000000 bytes (received + 1024
// once the download has passed that).
int64_t progressTotal(int64_t received, int64_t total);

// received / total * 100, truncated; 0 when total is not positive.
int progressPercent(int64_t received, int64_t total);

// "res" (spare URL) or "aws" (package URL), and for the duration event "res_ie", "aws_curl", ...
std::wstring routeName(bool usingSpareUrl);
std::wstring routeDetail(bool usingSpareUrl, bool usingWinInet);

// "failure_reason" of "download_fail": stage and code in decimal joined by "_".
std::wstring failureReason(int stage, int code);

}  // namespace downloadrules
