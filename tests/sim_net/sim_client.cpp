/*
 * Drives the test simulator over raw loopback TCP, without the HTTP code under test. Every control
 * call (configure, reset, newHttpsPort, requests) goes through exchange, which sends one HTTP/1.0
 * request, reads until the server closes, then splits off the status and the body. Ports come from
 * environment variables, read again on every call, and Winsock is started lazily once per process.
 * JSON answers are parsed with rapidjson, and a missing or mistyped field becomes an empty string
 * or zero. content rebuilds the simulator's generated bytes so tests can compare files.
 */
#include "tests/sim_net/sim_client.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>

#include "rapidjson/document.h"

namespace simclient {

namespace {

// The lambda runs once, and its result is cached, so a failed WSAStartup is not retried.
bool ensureWinsock() {
  static bool ok = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ok;
}

// One HTTP/1.0 exchange with the simulator; returns the body, status in `status`.
std::string exchange(const std::string& method, const std::string& path, const std::string& body, int& status) {
  // Status stays 0 on every early return and when nothing was read, so configure then reports
  // false.
  status = 0;
  if (!available() || !ensureWinsock()) return {};
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return {};
  // A 10-second receive timeout makes a silent simulator end recv with an error instead of
  // blocking the test.
  DWORD timeout = 10000;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<u_short>(port()));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string response;
  if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
    std::string request = method + " " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
                          "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    // A large body (a whole package as a knob) may go out in several pieces.
    for (size_t sent = 0; sent < request.size();) {
      int n = send(s, request.data() + sent, static_cast<int>(request.size() - sent), 0);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    char buffer[8192];
    // Reads until the server closes (HTTP/1.0), an error or the timeout. The cap of 100000 reads
    // bounds the answer at about 819 MB.
    for (int i = 0; i < 100000; ++i) {
      int got = recv(s, buffer, sizeof(buffer), 0);
      if (got <= 0) break;
      response.append(buffer, got);
    }
  }
  closesocket(s);
  size_t sp = response.find(' ');
  // Parses the number after the first space, e.g. "HTTP/1.0 200 OK" gives 200. atoi stops at the
  // next space.
  if (sp != std::string::npos) status = atoi(response.c_str() + sp + 1);
  size_t end = response.find("\r\n\r\n");
  // With no blank line after the headers, the body is empty.
  return end == std::string::npos ? std::string() : response.substr(end + 4);
}

// Returns an empty string when the member is absent or not a string.
std::string member(const rapidjson::Value& obj, const char* name) {
  auto it = obj.FindMember(name);
  return it != obj.MemberEnd() && it->value.IsString() ? std::string(it->value.GetString()) : std::string();
}

// Returns 0.0 when the member is absent or not a number.
double number(const rapidjson::Value& obj, const char* name) {
  auto it = obj.FindMember(name);
  return it != obj.MemberEnd() && it->value.IsNumber() ? it->value.GetDouble() : 0.0;
}

}  // namespace

int httpsPort(const std::string& certificate) {
  if (certificate == "good") {
    const char* port = getenv("VELTRO_SIM_HTTPS_PORT");
    return port ? atoi(port) : 0;
  }
  const char* ports = getenv("VELTRO_SIM_HTTPS_PORTS");  // "name=port;name=port"
  const std::string all = ports ? ports : "";
  const std::string key = certificate + "=";
  size_t at = 0;
  while ((at = all.find(key, at)) != std::string::npos) {
    // A match counts only at the start or after ';'. For example, key "root=" is not taken from
    // inside "user_root=4443", and the search goes on past it.
    if (at == 0 || all[at - 1] == ';') return atoi(all.c_str() + at + key.size());
    at += key.size();
  }
  return 0;
}

int port() {
  const char* value = getenv("VELTRO_SIM_PORT");
  return value ? atoi(value) : 0;
}

bool available() { return port() > 0; }

std::string urlA(const std::string& path) { return "http://127.0.0.1:" + std::to_string(port()) + path; }

std::wstring url(const std::string& path) {
  std::string narrow = urlA(path);
  // Widens byte by byte, which holds for the ASCII URLs built by urlA.
  return std::wstring(narrow.begin(), narrow.end());
}

bool configure(const std::string& json) {
  int status = 0;
  // The answer body is discarded; only the status matters.
  exchange("POST", "/__config", json, status);
  return status == 200;
}

bool reset() { return configure("{\"reset\":true}"); }

int newHttpsPort(const std::string& certificate) {
  int status = 0;
  const std::string text = exchange("POST", "/__https_port", "{\"certificate\":\"" + certificate + "\"}", status);
  rapidjson::Document doc;
  doc.Parse(text.c_str());
  // An empty answer fails to parse, which gives 0.
  if (status != 200 || doc.HasParseError() || !doc.IsObject()) return 0;
  return static_cast<int>(number(doc, "port"));
}

std::vector<Request> requests(const std::string& path) {
  int status = 0;
  std::string text = exchange("GET", "/__requests?path=" + path, "", status);
  std::vector<Request> out;
  rapidjson::Document doc;
  doc.Parse(text.c_str());
  // An answer that is not a JSON array gives an empty vector, and items that are not objects are
  // skipped.
  if (doc.HasParseError() || !doc.IsArray()) return out;
  for (const auto& item : doc.GetArray()) {
    if (!item.IsObject()) continue;
    Request r;
    r.method = member(item, "method");
    r.path = member(item, "path");
    r.query = member(item, "query");
    r.body = member(item, "body");
    r.time = number(item, "time");
    r.stalledAt = number(item, "stalled_at");
    auto headers = item.FindMember("headers");
    if (headers != item.MemberEnd() && headers->value.IsObject()) {
      r.range = member(headers->value, "range");
      r.ifRange = member(headers->value, "if-range");
      r.userAgent = member(headers->value, "user-agent");
      r.contentType = member(headers->value, "content-type");
    }
    out.push_back(r);
  }
  return out;
}

std::string content(size_t size, int seed) {
  std::string out(size, '\0');
  // For example, with seed 0 byte 251 is 0. With seed 7 byte 250 is (250 + 7) % 256 = 1.
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i % 251 + seed) % 256);
  return out;
}

}  // namespace simclient
