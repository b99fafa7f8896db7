#include "report/report_transport.h"

#include "common/log.h"

namespace report {

PostFunction defaultTransport() {
  return [](const std::string&, std::string& answer, const std::string&, const std::vector<std::string>&) {
    answer.clear();
    VLOG("report::defaultTransport", L"no transport");
    return false;
  };
}

}  // namespace report
