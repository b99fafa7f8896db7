// Test double for the reporting transport: records every post and answers as told. Any thread.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "report/report_transport.h"
#include "tests/support/log_capture.h"
#include "utility/stop_token.h"

namespace report_test {

struct Post {
  std::string body;
  std::string url;
  std::vector<std::string> headers;
};

class RecordingTransport {
 public:
  // Results handed out in order; once used up, every post succeeds.
  std::vector<bool> results;
  // Called inside each post before it returns (for blocking a worker in a test).
  std::function<void()> onPost;

  report::PostFunction function() {
    return [this](const std::string& body, std::string& answer, const std::string& url,
                  const std::vector<std::string>& headers) {
      bool ok = true;
      {
        std::lock_guard<std::mutex> guard(mutex);
        posts.push_back(Post{body, url, headers});
        if (next < results.size()) ok = results[next];
        ++next;
      }
      if (onPost) onPost();
      answer = ok ? "{\"code\":0}" : "";
      return ok;
    };
  }
  std::vector<Post> snapshot() {
    std::lock_guard<std::mutex> guard(mutex);
    return posts;
  }
  size_t count() {
    std::lock_guard<std::mutex> guard(mutex);
    return posts.size();
  }
  // Polls up to `ms` for at least `n` posts.
  bool waitFor(size_t n, unsigned ms) {
    DWORD start = GetTickCount();
    while (count() < n) {
      if (GetTickCount() - start > ms) return false;
      Sleep(5);
    }
    return true;
  }

 private:
  std::mutex mutex;
  std::vector<Post> posts;
  size_t next = 0;
};

// For onPost: holds a post as a server that does not answer would, until `release` is set or `ms`
// passed; like the real transport's transfer, it returns at once when the worker running it is asked
// to stop.
inline void holdLikeASilentServer(HANDLE release, DWORD ms) {
  HANDLE stopped = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  {
    utility::StopCallbackScope onStop([stopped] { SetEvent(stopped); });
    HANDLE either[2] = {release, stopped};
    WaitForMultipleObjects(2, either, FALSE, ms);
  }
  CloseHandle(stopped);
}

// Captures log lines while alive.
using LogCapture = testing_support::LogCapture;

}  // namespace report_test
