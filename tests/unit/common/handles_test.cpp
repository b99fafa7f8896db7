// The handle owner template: each handle closed exactly once, whatever moves and resets it went
// through, and a real kernel handle gone when its owner is.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "common/handles.h"

namespace {

std::vector<int> g_closed;

struct CountingTraits {
  using Type = int;
  static Type invalid() { return 0; }
  static bool valid(Type h) { return h != 0; }
  static bool close(Type h) {
    g_closed.push_back(h);
    return h != 13;  // 13 stands for a handle whose close fails
  }
};
using Counted = common::UniqueHandle<CountingTraits>;

TEST(Handles, EachHandleIsClosedExactlyOnce) {
  g_closed.clear();
  {
    Counted a(1);
    Counted b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(1, b.get());
    Counted c(2);
    c = std::move(b);  // closes 2, takes 1
    c.reset(3);        // closes 1
    Counted d(4);
    EXPECT_EQ(4, d.release());  // released: never closed by the owner
    *d.receive() = 5;
  }  // closes 5 (d) and 3 (c)
  EXPECT_EQ((std::vector<int>{2, 1, 5, 3}), g_closed);
}

TEST(Handles, CloseReportsTheResultOnce) {
  g_closed.clear();
  Counted good(7), bad(13), none;
  EXPECT_TRUE(good.close());
  EXPECT_FALSE(good.close());  // nothing left to close
  EXPECT_FALSE(bad.close());
  EXPECT_FALSE(none.close());
  EXPECT_EQ((std::vector<int>{7, 13}), g_closed);
}

TEST(Handles, KernelHandleIsGoneWithItsOwner) {
  HANDLE raw = nullptr;
  {
    common::ScopedHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(event);
    raw = event.get();
    DWORD flags = 0;
    EXPECT_TRUE(GetHandleInformation(raw, &flags));
  }
  DWORD flags = 0;
  EXPECT_FALSE(GetHandleInformation(raw, &flags));
  common::ScopedFile missing(CreateFileW(L"C:\\no-such-folder\\x", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                                         nullptr));
  EXPECT_FALSE(missing);  // INVALID_HANDLE_VALUE is no handle
}

}  // namespace
