// The second object of the link probe: its copy of probeThrowThrough is not the one the link keeps,
// and it instances probeNeverCalled<int>, which nothing calls.
#include "probe.h"

template int probeNeverCalled<int>(int);

int probeOtherObject(int depth) { return probeThrowThrough(depth); }
