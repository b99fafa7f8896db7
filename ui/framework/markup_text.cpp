// Markup runs for the few tags the skins use.
#include "ui/framework/markup_text.h"

#include "ui/framework/attributes.h"

namespace fw {

// Walks the text once and keeps a stack of open colours and a stack of open underlines. Each
// recognised tag first turns the text gathered so far into a run with the current state. For
// example, "a<c #ff0000>b</c>c" gives three runs: "a" and "c" without a colour, and "b" with the
// parsed colour.
std::vector<TextRun> parseMarkup(const std::wstring& text) {
  std::vector<TextRun> runs;
  std::vector<DWORD> colors;
  std::vector<bool> underlines;  // one entry per open <u>: whether it pushed a colour
  std::wstring pending;
  // Produces nothing when no text is pending, so adjacent tags create no empty runs. Any open
  // underline underlines the run, and the colour is the innermost open one.
  auto flush = [&] {
    if (pending.empty()) return;
    TextRun run;
    run.text = pending;
    run.underline = !underlines.empty();
    run.hasColor = !colors.empty();
    run.color = colors.empty() ? 0 : colors.back();
    runs.push_back(run);
    pending.clear();
  };
  size_t i = 0;
  while (i < text.size()) {
    // A '<' counts as a tag only when a '>' follows somewhere later; a '<' that is never closed
    // stays literal.
    size_t end = text[i] == L'<' ? text.find(L'>', i) : std::wstring::npos;
    if (end != std::wstring::npos) {
      std::wstring tag = text.substr(i + 1, end - i - 1);
      DWORD color = 0;
      bool known = true;
      if (tag == L"u") {
        flush();
        underlines.push_back(false);
      } else if (tag.compare(0, 2, L"u ") == 0 && parseColor(tag.substr(2), color)) {
        flush();
        underlines.push_back(true);
        colors.push_back(color);
      } else if (tag == L"/u") {
        flush();
        if (!underlines.empty()) {
          if (underlines.back() && !colors.empty()) colors.pop_back();
          underlines.pop_back();
        }
      } else if (tag.compare(0, 2, L"c ") == 0 && parseColor(tag.substr(2), color)) {
        flush();
        colors.push_back(color);
      } else if (tag == L"/c") {
        flush();
        if (!colors.empty()) colors.pop_back();
      } else {
        // For an unknown tag only its '<' is consumed here; the rest is copied on later
        // iterations, so the whole tag stays literal.
        known = false;
      }
      if (known) {
        i = end + 1;
        continue;
      }
    }
    pending += text[i++];
  }
  flush();
  return runs;
}

std::wstring plainOfMarkup(const std::wstring& text) {
  std::wstring out;
  for (const TextRun& r : parseMarkup(text)) out += r.text;
  return out;
}

// Only a backslash directly followed by 'r' or 'n' is replaced. Other backslashes, including one
// at the very end, are kept, so "a\nb" written with a literal backslash becomes "a", LF, "b".
std::wstring expandEscapes(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\\' && i + 1 < text.size() && (text[i + 1] == L'r' || text[i + 1] == L'n')) {
      out += text[i + 1] == L'r' ? L'\r' : L'\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace fw
