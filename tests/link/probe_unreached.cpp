// Taken into the link only for probeUnusedCaller, which nothing reaches: the link keeps nothing of
// this object, its own unwind table included.
#include <stdexcept>
#include <string>

int probeUnreached(int value) {
  std::string owned(static_cast<size_t>(value) + 20, 'z');
  if (value < 0) throw std::invalid_argument("unreached");
  return static_cast<int>(owned.size());
}
