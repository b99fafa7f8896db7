// The most this program keeps in memory of one server answer (documents, channel and customer
// answers, upload replies). Larger answers fail their route like a transport error. Any thread.
#pragma once
#include <cstddef>

namespace net {

const size_t kMaxAnswerBytes = 4 * 1024 * 1024;

// True when `have` bytes plus `more` still fit under kMaxAnswerBytes.
inline bool answerFits(size_t have, size_t more) { return have <= kMaxAnswerBytes && more <= kMaxAnswerBytes - have; }

}  // namespace net
