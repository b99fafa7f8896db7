// The owner template of the handle family: one class, a traits struct per handle kind (common/handles.h
// holds the system's kinds; a kind whose header clashes with those, such as WinHTTP's, keeps its traits
// beside its one user). Any thread; not copyable, movable.
#pragma once
#include <utility>

namespace common {

template <typename Traits>
class UniqueHandle {
 public:
  using Type = typename Traits::Type;
  UniqueHandle() = default;
  explicit UniqueHandle(Type h) : h_(h) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& o) noexcept : h_(o.release()) {}
  UniqueHandle& operator=(UniqueHandle&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  Type get() const { return h_; }
  explicit operator bool() const { return Traits::valid(h_); }
  Type release() { return std::exchange(h_, Traits::invalid()); }
  void reset(Type h = Traits::invalid()) {
    if (Traits::valid(h_)) Traits::close(h_);
    h_ = h;
  }
  // Closes now and says whether the close succeeded (a written file's close can fail).
  bool close() {
    if (!Traits::valid(h_)) return false;
    return Traits::close(release());
  }
  Type* receive() {
    reset();
    return &h_;
  }

 private:
  Type h_ = Traits::invalid();
};

}  // namespace common
