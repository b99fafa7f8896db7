/*
 * Runs a loopback HTTP server on its own thread. The constructor binds an ephemeral port and
 * starts serve(), which accepts one connection at a time and hands it to answer(). answer() reads
 * the request head, records its path and takes the next queued reply for that path under mutex_,
 * which also guards stopping_. The destructor sets stopping_ before closing the listener, so the
 * failing accept ends the loop instead of retrying.
 */
#include "tests/support/loopback_http.h"

#include <ws2tcpip.h>

namespace testing_support {

LoopbackHttp::LoopbackHttp() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname reads back into port_.
  addr.sin_port = 0;
  bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  int len = sizeof(addr);
  getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  listen(listener_, 8);
  thread_ = std::thread([this] { serve(); });
}

LoopbackHttp::~LoopbackHttp() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  closesocket(listener_);
  if (thread_.joinable()) thread_.join();
  WSACleanup();
}

void LoopbackHttp::on(const std::string& path, std::vector<Reply> replies) {
  std::lock_guard<std::mutex> lock(mutex_);
  replies_[path] = std::move(replies);
}

std::wstring LoopbackHttp::base() const { return L"http://127.0.0.1:" + std::to_wstring(port_); }

std::vector<std::string> LoopbackHttp::requests() {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void LoopbackHttp::serve() {
  while (true) {
    SOCKET client = accept(listener_, nullptr, nullptr);
    if (client == INVALID_SOCKET) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
      continue;
    }
    answer(client);
    closesocket(client);
  }
}

void LoopbackHttp::answer(SOCKET client) {
  std::string request;
  char buffer[4096];
  // Reads until the blank line that ends the headers, or until at least 64 KiB have arrived.
  // Whatever the client sends after that is drained after the reply.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    int n = recv(client, buffer, sizeof(buffer), 0);
    if (n <= 0) return;
    request.append(buffer, n);
  }
  size_t sp1 = request.find(' ');
  size_t sp2 = request.find(' ', sp1 + 1);
  std::string method = request.substr(0, sp1);
  std::string path = request.substr(sp1 + 1, sp2 - sp1 - 1);
  // An unknown path, or a path with an empty queue, gets 404.
  Reply reply{404, "not found"};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(path);
    auto it = replies_.find(path);
    if (it != replies_.end() && !it->second.empty()) {
      reply = it->second.front();
      // The front reply is consumed unless it is the last one. So {A, B} answers A first, then B
      // for every later request.
      if (it->second.size() > 1) it->second.erase(it->second.begin());
    }
  }
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + (reply.status == 200 ? " OK" : " Error") +
                     "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                     std::to_string(reply.body.size()) + "\r\n";
  if (!reply.location.empty()) head += "Location: " + reply.location + "\r\n";
  head += "Connection: close\r\n\r\n";
  // HEAD gets the same headers, Content-Length included, but no body.
  std::string out = head + (method == "HEAD" ? std::string() : reply.body);
  size_t sent = 0;
  while (sent < out.size()) {
    int n = send(client, out.data() + sent, static_cast<int>(out.size() - sent), 0);
    if (n <= 0) break;
    sent += n;
  }
  // Half-closes and then reads until the client closes, so the socket is not closed while the
  // client may still be sending.
  shutdown(client, SD_SEND);
  while (recv(client, buffer, sizeof(buffer), 0) > 0) {
  }
}

}  // namespace testing_support
