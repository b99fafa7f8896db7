#include "common/log.h"

#include <windows.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <streambuf>
#include <ostream>

#include "common/log_sink.h"

namespace common {
namespace {

constexpr size_t kFormatChars = 8192;
constexpr size_t kLineBytes = 10240;

std::atomic<LogCallback> g_callback{nullptr};

// A stream buffer over a fixed array: writing past its end fails instead of growing.
class FixedBuf : public std::streambuf {
 public:
  FixedBuf(char* data, size_t size) { setp(data, data + size); }
  size_t used() const { return static_cast<size_t>(pptr() - pbase()); }
};

}  // namespace

// One line under construction on the caller's stack. The header is written at construction;
// the destructor adds CR LF and hands the line to the sink when nothing overflowed.
class LogStream {
 public:
  LogStream(const char* function, int line) : buf_(data_, sizeof data_), out_(&buf_) {
    char header[512];
    int n = formatLogHeader(header, sizeof header, function, line);
    out_.write(header, n);
  }
  ~LogStream() {
    LogSink* sink = logSink();
    if (!sink) return;
    out_.write("\r\n", 2);
    if (out_.good()) sink->append(std::string(data_, buf_.used()));
  }
  void appendWide(const wchar_t* text) {
    // Converted with its terminator into a zero-filled scratch buffer; a message whose UTF-8 form
    // does not fit is logged as an empty message.
    static thread_local char scratch[kLineBytes];
    std::memset(scratch, 0, sizeof scratch);
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, scratch, sizeof scratch, nullptr, nullptr);
    if (n <= 0) return;
    out_.write(scratch, static_cast<std::streamsize>(std::strlen(scratch)));
  }

 private:
  char data_[kLineBytes];
  FixedBuf buf_;
  std::ostream out_;
};

int formatLogHeader(char* out, size_t size, const char* function, int line) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  int n = std::snprintf(out, size, "%02d-%02d\t%02d:%02d:%02d.%03d\t%04d\t%s\t(%d):", t.wMonth, t.wDay,
                        t.wHour, t.wMinute, t.wSecond, t.wMilliseconds,
                        static_cast<int>(GetCurrentThreadId()), function ? function : "", line);
  if (n < 0) return 0;
  return n >= static_cast<int>(size) ? static_cast<int>(size) - 1 : n;
}

static void writeLine(const char* function, int line, const wchar_t* text) {
  LogStream stream(function, line);
  stream.appendWide(text);
}

void installLogCallback() { g_callback.store(&writeLine); }
void setLogCallback(LogCallback callback) { g_callback.store(callback); }
LogCallback logCallback() { return g_callback.load(); }

void log(const char* function, int line, const wchar_t* format, ...) {
  LogCallback callback = g_callback.load();
  if (!callback || !format) return;
  wchar_t buffer[kFormatChars];
  va_list args;
  va_start(args, format);
  // The Microsoft runtime's formatter: "%s" takes a wide string, as every caller expects.
  // Over-long results are cut to the buffer (the last character is the terminator).
  int n = _vsnwprintf(buffer, kFormatChars - 1, format, args);
  va_end(args);
  buffer[kFormatChars - 1] = L'\0';
  if (n < 0 && buffer[0] == L'\0') buffer[0] = L'\0';
  callback(function, line, buffer);
}

}  // namespace common
