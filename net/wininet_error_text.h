// Names for WinINet's error numbers (12001 and up), so that the log says what failed, and for the
// certificate errors which check it was. Pure function; any thread.
#pragma once
#include <string>

#include "net/certificate_problem.h"

namespace net {

// "ERROR_INTERNET_INVALID_CA (12045)"; a number the table does not know gives "error N".
std::wstring winInetErrorText(unsigned long error);

// The certificate check a WinINet error reports (kNone for an error that is not about the certificate).
CertificateProblem winInetCertificateProblem(unsigned long error);

}  // namespace net
