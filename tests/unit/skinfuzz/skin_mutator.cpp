/*
 * Produces seeded variants of a skin file's bytes. mutate copies the input and applies one to
 * three edits, and each edit draws its positions, lengths and inserted text from the one
 * xorshift32 state. Every draw advances that state, so adding or reordering a below() call changes
 * all later variants for the same seed.
 */
#include "tests/unit/skinfuzz/skin_mutator.h"

namespace skinfuzz {
namespace {

// Each tagSoup draw inserts one of these snippets whole, so adding or removing an entry changes
// which snippet every later draw picks.
const char* const kSoup[] = {
    "<", ">", "</", "/>", "=\"", "\"", "'", "&", "&amp;", "&#0;", "&#xFFFF;", "<![CDATA[", "]]>", "<!--", "-->",
    "<?xml version=\"1.0\"?>", "<!DOCTYPE x [", "\t", "\r\n", "\xEF\xBB\xBF", "\xC3", "\xFF\xFE",
    "<VerticalLayout>", "</VerticalLayout>", "<HorizontalLayout>", "<TabLayout selectedid=\"7\">", "<Control/>",
    "<Include source=\"mainframe.xml\"/>", "<Include source=\"C:\\\\windows\\\\win.ini\"/>", "<Window/>",
    "<Font id=\"3\" size=\"0\"/>", "<Label text=\"@\"/>", "<Button normalimage=\"file='x.png' corner='-5,-5,9,9'\"/>",
    "bkimage=\"file='common/none.png' source='0,0,99999,99999'\" ", "width=\"-1\" ", "float=\"true\" pos=\"",
    "<String id=\"sure\">", "</String>", "\tlanguage_code\t", "\tlanguage_name\t", "@MsgBox_error",
    "<u #ffffff>", "<c #12>", "IHDR", "IDAT", "IEND",
};

const char* const kNumbers[] = {
    "99999999999", "-2147483648", "2147483647", "4294967296", "-1", "0", "1e9", "0x7FFFFFFF", "100001", "-100001",
    "65536", "18446744073709551616",
};

}  // namespace

// A nonzero state never becomes zero under these steps; a zero state would stay zero, which is why
// a seed of 0 becomes 1.
uint32_t Mutator::next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return state_;
}

std::string Mutator::mutate(const std::string& original) {
  std::string s = original;
  // This picks one to three rounds; below(6) returning 5 falls to the default, hugeNumber.
  size_t rounds = 1 + below(3);
  for (size_t i = 0; i < rounds; ++i) {
    switch (below(6)) {
      case 0: truncate(s); break;
      case 1: flipBytes(s); break;
      case 2: duplicateRange(s); break;
      case 3: deleteRange(s); break;
      case 4: tagSoup(s); break;
      default: hugeNumber(s); break;
    }
  }
  return s;
}

void Mutator::truncate(std::string& s) { s.resize(below(s.size() + 1)); }

void Mutator::flipBytes(std::string& s) {
  if (s.empty()) return;
  // Overwrites 1 to 8 positions with the low byte of next(); the same position can be hit twice.
  for (size_t n = 1 + below(8); n > 0; --n) s[below(s.size())] = static_cast<char>(next());
}

void Mutator::duplicateRange(std::string& s) {
  if (s.empty()) return;
  size_t from = below(s.size());
  // The length runs from 1 to the bytes left after `from`, capped at 4096: with size 10 and from
  // 7, it is 1 to 3.
  size_t length = 1 + below(std::min<size_t>(s.size() - from, 4096));
  std::string piece = s.substr(from, length);
  size_t copies = below(8) == 0 ? 1 + below(64) : 1;  // now and then many copies: deep or wide trees
  std::string block;
  for (size_t i = 0; i < copies; ++i) block += piece;
  s.insert(below(s.size() + 1), block);
}

void Mutator::deleteRange(std::string& s) {
  if (s.empty()) return;
  size_t from = below(s.size());
  s.erase(from, 1 + below(std::min<size_t>(s.size() - from, 2048)));
}

void Mutator::tagSoup(std::string& s) {
  for (size_t n = 1 + below(6); n > 0; --n) {
    s.insert(below(s.size() + 1), kSoup[below(sizeof(kSoup) / sizeof(kSoup[0]))]);
  }
}

void Mutator::hugeNumber(std::string& s) {
  // Replaces the digit run found after a random position, else appends a number.
  const char* number = kNumbers[below(sizeof(kNumbers) / sizeof(kNumbers[0]))];
  // The search starts anywhere from 0 to size, so an empty string, or one with no digit after the
  // start, gets the number appended.
  size_t at = s.find_first_of("0123456789", below(s.size() + 1));
  if (at == std::string::npos) {
    s += number;
    return;
  }
  size_t end = s.find_first_not_of("0123456789", at);
  // A run that reaches the end of the string is replaced up to the end: "w=12" with "-1" becomes
  // "w=-1".
  s.replace(at, (end == std::string::npos ? s.size() : end) - at, number);
}

}  // namespace skinfuzz
