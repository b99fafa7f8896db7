// Units of UI work: what the dispatcher runs for a post or a timer (worker threads take their work as
// a callable, utility/runable_thread.h). Whoever executes a Runable owns it and calls release() when
// done; a creator never deletes a Runable after handing it over. Any thread.
#pragma once
#include <utility>

class Runable {
 public:
  // Deletes the object; release() on a null pointer is safe through releaseRunable().
  virtual void release() { delete this; }
  virtual ~Runable() = default;
  virtual void run() = 0;
};

inline void releaseRunable(Runable* r) {
  if (r) r->release();
}

// Holds a callable by value and invokes it.
template <typename F>
class FunctionRunable : public Runable {
 public:
  explicit FunctionRunable(F f) : f_(std::move(f)) {}
  void run() override { f_(); }

 private:
  F f_;
};

template <typename F>
Runable* makeRunable(F f) {
  return new FunctionRunable<F>(std::move(f));
}
