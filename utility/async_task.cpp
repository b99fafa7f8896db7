#include "utility/async_task.h"

#include <list>
#include <memory>

#include "common/log.h"
#include "utility/runable_thread.h"
#include "utility/thread_check.h"
#include "utility/ui_dispatcher.h"

namespace {
// Touched only on the UI thread, so it needs no lock.
using TaskList = std::list<std::unique_ptr<RunableThread>>;
TaskList& pendingTasks() {
  static TaskList* tasks = new TaskList();
  return *tasks;
}
}  // namespace

void startJoinedTask(std::function<void()> work, std::function<void()> done) {
  utility::checkUiThread("startJoinedTask");
  auto& tasks = pendingTasks();
  tasks.emplace_back(new RunableThread("joinedTask"));
  const TaskList::iterator entry = std::prev(tasks.end());
  const bool started = (*entry)->start([entry, work = std::move(work), done](const utility::StopToken&) {
    if (work) runGuarded("startJoinedTask", work);  // a failed work item still gets its `done`
    postFunctionToUi([entry, done]() {
      if (done) done();
      // The task has posted this as its last act: the join waits for its return only.
      (*entry)->stop(INFINITE);
      pendingTasks().erase(entry);
    });
  });
  if (!started) {
    common::log("startJoinedTask", __LINE__, L"no thread for the task: it is reported as finished");
    pendingTasks().erase(entry);
    if (done) postFunctionToUi(done);
  }
}

size_t pendingJoinedTasks() { return pendingTasks().size(); }
