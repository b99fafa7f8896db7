// The link probe: throws through three frames of an inline function's kept copy and catches the
// exception. Exit code 0 when it was caught; a missing unwind table ends the process in std::terminate.
#include <cstdio>
#include <cstring>
#include <exception>

#include "probe.h"

int main(int argc, char**) {
  try {
    // argc keeps the compiler from knowing the depth (three frames when started without arguments);
    // the other objects are called so that the link takes them from their library.
    int total = argc > 5 ? probeOtherObject(argc) : probeThrowThrough(probeCallerValue(argc) - 1);
    std::printf("not thrown: %d\n", total);
    return 1;
  } catch (const std::exception& e) {
    std::printf("caught: %s\n", e.what());
    return std::strcmp(e.what(), "probe") == 0 ? 0 : 2;
  }
}
