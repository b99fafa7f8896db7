/*
 * Trims blanks and lowers letter case on MD5 text before checking its form or comparing two
 * digests.
 */
#include "model/download_player_md5.h"

#include <cctype>

namespace packagecheck {

namespace {

std::string normalised(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  // Text made only of blanks normalises to empty, which isMd5Text then rejects.
  if (begin == std::string::npos) return {};
  size_t end = text.find_last_not_of(" \t\r\n");
  std::string out = text.substr(begin, end - begin + 1);
  for (char& c : out) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

bool isMd5Text(const std::string& expected) {
  std::string text = normalised(expected);
  if (text.size() != 32) return false;
  for (char c : text)
    if (!isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool md5Equals(const std::string& expected, const std::string& actual) {
  // An empty digest never matches any expected text.
  return !actual.empty() && normalised(expected) == normalised(actual);
}

}  // namespace packagecheck
