#include "utility/async_task.h"

#include <future>
#include <list>
#include <memory>

#include "utility/runable_thread.h"
#include "utility/thread_check.h"
#include "utility/ui_dispatcher.h"

namespace {
// Touched only on the UI thread, so it needs no lock.
std::list<std::future<void>>& pendingTasks() {
  static std::list<std::future<void>>* tasks = new std::list<std::future<void>>();
  return *tasks;
}
}  // namespace

void startJoinedTask(std::function<void()> work, std::function<void()> done) {
  utility::checkUiThread("startJoinedTask");
  auto& tasks = pendingTasks();
  tasks.emplace_back();
  auto entry = std::prev(tasks.end());
  *entry = std::async(std::launch::async, [entry, work = std::move(work), done = std::move(done)]() mutable {
    if (work) runGuarded("startJoinedTask", work);  // a failed work item still gets its `done`
    postFunctionToUi([entry, done = std::move(done)]() {
      if (done) done();
      entry->get();  // the task has finished: this does not block
      pendingTasks().erase(entry);
    });
  });
}

size_t pendingJoinedTasks() { return pendingTasks().size(); }
