// Runs one piece of work on its own thread and joins it on the UI thread afterwards, so that the
// blocking wait for the task's end never happens on the UI thread while the task is still working.
// Call from the UI thread only.
#pragma once
#include <cstddef>
#include <functional>

// Starts `work` on a new thread and returns at once. When `work` has finished, `done` (may be
// empty) runs on the UI thread and the task is joined there.
void startJoinedTask(std::function<void()> work, std::function<void()> done = {});

// Tasks started and not yet joined on the UI thread.
size_t pendingJoinedTasks();
