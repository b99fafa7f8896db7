// The diagnostic log: one call, common::log, usable from any thread at any time.
// Lines are formatted on the caller's thread and written to "downloader.log" by a writer thread.
#pragma once
#include <string>

namespace common {

using LogCallback = void (*)(const char* function, int line, const wchar_t* text);

// Formats `format` (wide printf; "%s" takes a wide string) and hands the text to the installed callback.
// Line breaks and other control characters in the result are written as escapes ("\r", "\n", ...):
// messages quote outside text, which must never start a log line of its own.
// Does nothing while no callback is installed.
void log(const char* function, int line, const wchar_t* format, ...);
// Hands `text` to the callback as it is: only for the program's own fixed texts that break the line on
// purpose (the two blank lines that mark the start of a run).
void logVerbatim(const char* function, int line, const wchar_t* text);

// Installs the callback that turns (function, line, text) into a finished UTF-8 line for the sink.
void installLogCallback();
void setLogCallback(LogCallback callback);
LogCallback logCallback();

// Creates the sink and its writer thread on `path` (once; an empty path is ignored).
void initLogFile(const std::wstring& path);
// Writes what is pending and ends the writer thread (joined). Called on every way out of the process,
// which would otherwise kill the writer with up to one cycle of lines unwritten. Lines logged afterwards
// are dropped. UI thread, last step before the process ends.
void finishLogFile();

// Formats the header "MM-DD\tHH:MM:SS.mmm\tTTTT\tfunction\t(line):" into `out` (at least 256 bytes).
// Returns the number of bytes written.
int formatLogHeader(char* out, size_t size, const char* function, int line);

}  // namespace common

// Convenience: the caller names its function; the line comes from the preprocessor.
#define VLOG(function, ...) ::common::log(function, __LINE__, __VA_ARGS__)
