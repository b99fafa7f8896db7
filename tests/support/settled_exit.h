// A test program ends only once none of its threads is starting or ending. Under Wine a process that
// exits while one of its threads is still starting, or is ending, is sometimes killed by a segmentation
// fault inside Wine's own teardown, after every test passed (ctest: "Exception: SegFault"). Measured
// under load, 300 runs each, with a test that starts three threads just before the program ends:
// threads that block once started crashed 7 runs (0 once the program waits as below); threads that end
// at once crashed 9 runs when the program waited only for their handles, 0 with the quiet time below.
// GoogleTest starts such a thread itself: the first SCOPED_TRACE (or assertion bookkeeping) of a
// thread starts a watcher thread for it, which a short program (unit_config runs its 16 tests in 7 ms)
// may still be starting when it returns.
#pragma once

namespace testing_support {

// Waits, at most `timeoutMs`, until every other thread of this process has started (run its attach
// notification), none is ending (run its detach notification but not ended yet), and no thread has
// started or ended for a short quiet time. True when settled. Every test program does this after its
// last test (a GoogleTest environment in this library, linked into every test program by name).
bool waitForThreadsToSettle(unsigned timeoutMs);

}  // namespace testing_support
