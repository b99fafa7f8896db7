#include "common/log.h"

#include <windows.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "common/log_sink.h"
#include "common/text.h"

namespace common {
namespace {

constexpr size_t kFormatChars = 8192;
constexpr size_t kLineBytes = 10240;

std::atomic<LogCallback> g_callback{nullptr};

}  // namespace

// One line under construction on the caller's stack, in a fixed array that cannot grow: writing past
// its end marks the line failed. The header is written at construction; the destructor adds CR LF and
// hands the line to the sink when nothing overflowed.
class LogStream {
 public:
  LogStream(const char* function, int line) { used_ = static_cast<size_t>(formatLogHeader(data_, sizeof data_, function, line)); }
  ~LogStream() {
    LogSink* sink = logSink();
    if (!sink) return;
    write("\r\n", 2);
    if (!failed_) sink->append(data_, used_);
  }
  void appendWide(const wchar_t* text) {
    // Converted straight into the free part of the line. A message whose UTF-8 form exceeds the
    // line size on its own is logged as an empty message; one that only overflows together with
    // the header drops the line.
    int room = static_cast<int>(sizeof data_ - used_);
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, data_ + used_, room, nullptr, nullptr);
    if (n > 0) {
      used_ += static_cast<size_t>(n) - 1;  // without the terminator
      return;
    }
    int needed = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (needed > 0 && static_cast<size_t>(needed) <= kLineBytes) failed_ = true;
  }

 private:
  void write(const char* bytes, size_t count) {
    if (used_ + count > sizeof data_) {
      failed_ = true;
      return;
    }
    std::memcpy(data_ + used_, bytes, count);
    used_ += count;
  }

  char data_[kLineBytes];
  size_t used_ = 0;
  bool failed_ = false;
};

namespace {
// Writes `value` as at least `width` decimal digits (leading zeros). Returns the new end.
char* putNumber(char* out, char* limit, unsigned value, int width) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value);
  while (n < width) digits[n++] = '0';
  while (n && out < limit) *out++ = digits[--n];
  return out;
}
char* putText(char* out, char* limit, const char* text) {
  while (*text && out < limit) *out++ = *text++;
  return out;
}
}  // namespace

// "%02d-%02d\t%02d:%02d:%02d.%03d\t%04d\t%s\t(%d):", formatted by hand: this runs for every line on
// the caller's thread, and the runtime's printf costs more than the rest of the line together.
int formatLogHeader(char* out, size_t size, const char* function, int line) {
  if (size == 0) return 0;
  SYSTEMTIME t;
  GetLocalTime(&t);
  char* p = out;
  char* limit = out + size - 1;
  p = putNumber(p, limit, t.wMonth, 2);
  p = putText(p, limit, "-");
  p = putNumber(p, limit, t.wDay, 2);
  p = putText(p, limit, "\t");
  p = putNumber(p, limit, t.wHour, 2);
  p = putText(p, limit, ":");
  p = putNumber(p, limit, t.wMinute, 2);
  p = putText(p, limit, ":");
  p = putNumber(p, limit, t.wSecond, 2);
  p = putText(p, limit, ".");
  p = putNumber(p, limit, t.wMilliseconds, 3);
  p = putText(p, limit, "\t");
  p = putNumber(p, limit, static_cast<unsigned>(GetCurrentThreadId()), 4);
  p = putText(p, limit, "\t");
  p = putText(p, limit, function ? function : "");
  p = putText(p, limit, "\t(");
  if (line < 0) {
    p = putText(p, limit, "-");
    p = putNumber(p, limit, static_cast<unsigned>(-static_cast<long long>(line)), 1);
  } else {
    p = putNumber(p, limit, static_cast<unsigned>(line), 1);
  }
  p = putText(p, limit, "):");
  *p = '\0';
  return static_cast<int>(p - out);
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
  // A line break in quoted outside text would start a line that looks like one of ours.
  for (const wchar_t* p = buffer; *p; ++p) {
    if (isLineBreakOrControl(*p)) {
      callback(function, line, escapeLineBreaks(buffer).c_str());
      return;
    }
  }
  callback(function, line, buffer);
}

void logVerbatim(const char* function, int line, const wchar_t* text) {
  LogCallback callback = g_callback.load();
  if (callback && text) callback(function, line, text);
}

}  // namespace common
