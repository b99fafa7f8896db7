// A taskbar button that records what it is asked to show, for the taskbar tests. UI thread.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ui/framework/taskbar_button.h"

namespace ui_test {

struct TaskbarRecord {
  std::vector<std::string> calls;  // "created", "state:normal", "value:31/100", "flash"
  bool inFront = true;
  std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(calls);
    return out;
  }
};

class RecordingTaskbarButton : public fw::ITaskbarButton {
 public:
  explicit RecordingTaskbarButton(TaskbarRecord* record) : record_(record) {}
  void buttonCreated() override { record_->calls.push_back("created"); }
  void setProgressState(fw::TaskbarProgress s) override {
    static const char* names[] = {"none", "indeterminate", "normal", "paused", "error"};
    record_->calls.push_back(std::string("state:") + names[static_cast<int>(s)]);
  }
  void setProgressValue(int done, int total) override {
    record_->calls.push_back("value:" + std::to_string(done) + "/" + std::to_string(total));
  }
  bool isInFront() const override { return record_->inFront; }
  void flash() override { record_->calls.push_back("flash"); }

 private:
  TaskbarRecord* record_;
};

}  // namespace ui_test
