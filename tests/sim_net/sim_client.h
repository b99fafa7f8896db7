// Test-side access to the vendor simulator started by run_with_sim.py: its URLs, its knobs and its
// request log, over plain Winsock so the code under test is not used to control it. Test thread.
#pragma once
#include <string>
#include <vector>

namespace simclient {

// Port from VELTRO_SIM_PORT; 0 when the tests run without the simulator.
int port();
bool available();
// "http://127.0.0.1:<port>" + path, wide and narrow.
std::wstring url(const std::string& path);
std::string urlA(const std::string& path);

// The HTTPS port serving `certificate` ("good": the main HTTPS port, with the test authority's
// certificate for the right names; others as run_with_sim.py names them in VELTRO_SIM_HTTPS_PORTS);
// 0 when the simulator has none.
int httpsPort(const std::string& certificate);

// POST /__config with a JSON body; true on 200.
bool configure(const std::string& json);
// POST /__config {"reset":true}: clears knobs and the request log.
bool reset();

// A new HTTPS port serving `certificate` ("good", "user_root", ...): a server this process has never
// met. 0 when the simulator has no such certificate.
int newHttpsPort(const std::string& certificate);

struct Request {
  std::string method, path, query, body;
  std::string range;      // the "Range" header, empty when absent
  std::string ifRange;    // the "If-Range" header, empty when absent
  std::string userAgent;  // the "User-Agent" header
  std::string contentType;
  double time = 0;       // when the simulator received it (seconds since the epoch)
  double stalledAt = 0;  // when a "stall_after" answer stopped sending; 0 when it did not stall
};
std::vector<Request> requests(const std::string& path);

// The simulator's generated content: byte i is (i % 251 + seed) % 256.
std::string content(size_t size, int seed);

}  // namespace simclient
