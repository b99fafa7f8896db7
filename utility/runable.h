// Units of background or UI work. Whoever executes a Runable owns it and calls release() when done;
// a creator never deletes a Runable after handing it over. Any thread.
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

// Calls a member function without arguments on an object it does not own.
template <typename T>
class MemberFuncRunable : public Runable {
 public:
  MemberFuncRunable(T* object, void (T::*method)()) : object_(object), method_(method) {}
  void run() override { (object_->*method_)(); }

 private:
  T* object_;
  void (T::*method_)();
};

// Calls a member function with one argument copied at construction.
template <typename T, typename A>
class MemberFuncRunable1 : public Runable {
 public:
  MemberFuncRunable1(T* object, void (T::*method)(A), A argument)
      : object_(object), method_(method), argument_(std::move(argument)) {}
  void run() override { (object_->*method_)(argument_); }

 private:
  T* object_;
  void (T::*method_)(A);
  A argument_;
};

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
