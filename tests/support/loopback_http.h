// A tiny HTTP/1.1 server on 127.0.0.1 for the tests: each path answers from a queue of
// (status, body, redirect location) replies, the last one repeating; every request path is recorded. One connection at
// a time on its own thread; start/stop from the test thread.
#pragma once
#include <winsock2.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class LoopbackHttp {
 public:
  struct Reply {
    int status;
    std::string body;
    std::string location = {};  // sent as "Location" when not empty (a redirect)
  };
  LoopbackHttp();
  ~LoopbackHttp();
  LoopbackHttp(const LoopbackHttp&) = delete;
  LoopbackHttp& operator=(const LoopbackHttp&) = delete;

  void on(const std::string& path, std::vector<Reply> replies);
  int port() const { return port_; }
  std::wstring base() const;  // "http://127.0.0.1:<port>"
  std::vector<std::string> requests();

 private:
  void serve();
  void answer(SOCKET client);

  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, std::vector<Reply>> replies_;
  std::vector<std::string> requests_;
  bool stopping_ = false;
};

}  // namespace testing_support
