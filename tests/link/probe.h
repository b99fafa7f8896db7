// The probe of the two-pass link (tools/unwind_gc_link.py): functions that every object including
// this header gets a copy of, each copy with an unwind table of its own section, as the standard
// library's string code has. Single-threaded console program.
#pragma once

#include <stdexcept>
#include <string>

// Called from both objects; the link keeps one copy. An exception passes through its frames, which
// destroy a string each: unwinding needs the table of the kept copy.
__attribute__((noinline)) inline int probeThrowThrough(int depth) {
  std::string owned(static_cast<size_t>(depth) + 20, 'x');
  if (depth == 0) throw std::runtime_error("probe");
  return probeThrowThrough(depth - 1) + static_cast<int>(owned.size());
}

// Instanced in the other object (as the library instances its strings) and called by nothing.
template <typename T>
int probeNeverCalled(T value) {
  std::string owned(static_cast<size_t>(value) + 20, 'y');
  if (value < 0) throw std::logic_error("never");
  return static_cast<int>(owned.size());
}

int probeOtherObject(int depth);
int probeCallerValue(int value);
