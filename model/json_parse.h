// How the model parses every JSON document it reads (server answers, the emulator's configuration):
// iteratively, so a deeply nested answer cannot exhaust the stack, and with full-precision numbers, so
// a configuration file rewritten keeps each number as it was written. One set of flags everywhere:
// each set instances a parser of its own (about 8 KB of the executable).
#pragma once

#include <cstddef>

#include "rapidjson/document.h"

namespace json {

inline void parse(rapidjson::Document& doc, const char* text, size_t size) {
  doc.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag>(text, size);
}

}  // namespace json
