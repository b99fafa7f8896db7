// Deterministic mutations of skin files for the loader fuzz test: truncation, byte flips,
// duplicated and deleted ranges, tag soup and huge numbers. Same seed, same variants. Any thread.
#pragma once
#include <cstdint>
#include <algorithm>
#include <string>

namespace skinfuzz {

class Mutator {
 public:
  explicit Mutator(uint32_t seed) : state_(seed ? seed : 1) {}

  // One variant of `original`: one to three mutations applied in a row.
  std::string mutate(const std::string& original);

  uint32_t next();  // xorshift32: identical on every compiler and platform
  size_t below(size_t n) { return n ? next() % n : 0; }

 private:
  void truncate(std::string& s);
  void flipBytes(std::string& s);
  void duplicateRange(std::string& s);
  void deleteRange(std::string& s);
  void tagSoup(std::string& s);
  void hugeNumber(std::string& s);

  uint32_t state_;
};

}  // namespace skinfuzz
