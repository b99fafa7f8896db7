#include "utility/stop_token.h"

namespace utility {

namespace {
thread_local StopSource* t_currentSource = nullptr;
}

void StopSource::requestStop() {
  std::lock_guard<std::mutex> guard(lock_);
  requested_ = true;
  for (auto& entry : callbacks_)
    if (entry.second) entry.second();
}

int StopSource::addCallback(std::function<void()> callback) {
  std::lock_guard<std::mutex> guard(lock_);
  // Under the lock: a stop request either sees this callback or set the flag before it was added.
  if (requested_ && callback) callback();
  const int id = ++lastId_;
  callbacks_[id] = std::move(callback);
  return id;
}

void StopSource::removeCallback(int id) {
  std::lock_guard<std::mutex> guard(lock_);
  callbacks_.erase(id);
}

StopSource* currentStopSource() { return t_currentSource; }
void setCurrentStopSource(StopSource* source) { t_currentSource = source; }
bool currentThreadStopRequested() { return t_currentSource && t_currentSource->stopRequested(); }

StopCallbackScope::StopCallbackScope(std::function<void()> callback) : source_(currentStopSource()) {
  if (source_) id_ = source_->addCallback(std::move(callback));
}

StopCallbackScope::~StopCallbackScope() {
  if (source_) source_->removeCallback(id_);
}

StopEvent::StopEvent() : source_(currentStopSource()) {
  if (!source_) return;
  event_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!event_) {
    source_ = nullptr;  // the wait then sees only its own handle, as on a thread without a worker
    return;
  }
  HANDLE event = event_.get();
  id_ = source_->addCallback([event] { SetEvent(event); });
}

StopEvent::~StopEvent() {
  if (source_) source_->removeCallback(id_);
}

}  // namespace utility
