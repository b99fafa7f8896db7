// Built without unwind tables, as pugixml is: the collection removes its functions one by one.
// probeUnusedCaller is reached by nothing, yet its call makes the link take probe_unreached's object
// from the library.
int probeUnreached(int value);

int probeCallerValue(int value) { return value * 3; }

int probeUnusedCaller(int value) { return probeUnreached(value) + 1; }
