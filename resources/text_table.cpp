// Multi-language table: parsing, loading and lookups.
#include "resources/text_table.h"

#include <windows.h>

#include <vector>

#include "common/log.h"
#include "common/text.h"
#include "resources/skin_files.h"
#include "resources/skin_limits.h"

namespace resources {
namespace {

namespace limits = resources::limits;

struct TextState {
  std::wstring language = L"en_US";
  std::map<std::wstring, std::wstring> table;
};

// Function-local static, built on first use: calls made before any load see en_US and an empty
// table; `language` picks the column only at the next load, so changing it leaves texts already in
// `table` as they are.
TextState& state() {
  static TextState s;
  return s;
}

// Reads the row starting at `pos` (skipping leading TAB/CR/LF) and splits it at TAB.
// Returns false at the end of the data.
bool nextRow(const std::string& data, size_t& pos, std::vector<std::string>& cells) {
  while (pos < data.size() && (data[pos] == '\t' || data[pos] == '\r' || data[pos] == '\n')) ++pos;
  if (pos >= data.size()) return false;
  // A row ends at the first CR or LF, or at the end of the data when neither follows.
  size_t end = data.find_first_of("\r\n", pos);
  if (end == std::string::npos) end = data.size();
  cells.clear();
  size_t start = pos;
  while (true) {
    size_t tab = data.find('\t', start);
    // A TAB past the row's end belongs to a later row, so it is clamped to `end`: "a\tb\nc\td"
    // gives the cells a and b, and pos stops on the LF.
    if (tab == std::string::npos || tab > end) tab = end;
    cells.push_back(data.substr(start, tab - start));
    if (tab >= end) break;
    start = tab + 1;
  }
  // Left on the line break, which the next call skips.
  pos = end;
  return true;
}

std::wstring cellText(const std::string& cell) {
  std::wstring wide = common::fromUtf8(cell);
  // An over-long cell becomes empty rather than being cut.
  return wide.size() > limits::kMaxTextChars ? std::wstring() : wide;
}

std::wstring exeFolder() {
  wchar_t path[MAX_PATH * 2] = {};
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
  std::wstring p(path, n);
  size_t slash = p.find_last_of(L'\\');
  // Keeps the trailing backslash so a file name can be appended directly; empty when the path
  // holds no backslash.
  return slash == std::wstring::npos ? std::wstring() : p.substr(0, slash + 1);
}

}  // namespace

void setUiLanguage(const std::wstring& locale) { state().language = locale.empty() ? L"en_US" : locale; }
const std::wstring& uiLanguage() { return state().language; }

bool parseTextTable(const std::string& bytes, const std::wstring& locale, std::map<std::wstring, std::wstring>& table) {
  std::string data = bytes;
  if (data.size() >= 3 && data.compare(0, 3, "\xEF\xBB\xBF") == 0) data.erase(0, 3);  // tolerate a BOM
  size_t pos = 0;
  std::vector<std::string> header, names;
  if (!nextRow(data, pos, header) || !nextRow(data, pos, names)) return false;
  // The first row must carry "language_code" in column 1 and the second row "language_name";
  // column 1 of every later row holds the text id.
  if (header.size() < 2 || names.size() < 2 || header[1] != "language_code" || names[1] != "language_name") {
    return false;
  }
  // Without a header cell equal to `locale`, column 2 is used. With header key, language_code,
  // en_US, de_DE and locale de_DE, column 3 is picked.
  size_t column = 2;
  for (size_t i = 0; i < header.size(); ++i) {
    if (common::fromUtf8(header[i]) == locale) {
      column = i;
      break;
    }
  }
  std::vector<std::string> cells;
  while (nextRow(data, pos, cells)) {
    // Rows with too few cells for the column are skipped, and a later row with the same id
    // overwrites an earlier one.
    if (cells.size() > column) table[cellText(cells[1])] = cellText(cells[column]);
  }
  return true;
}

bool loadTextTable(const std::wstring& name) {
  std::map<std::wstring, std::wstring> loaded;
  auto check = [&loaded](const std::string& bytes, std::wstring& problem) {
    // Cleared on every call, so entries parsed from a rejected local file cannot leak into the
    // skin attempt's result.
    loaded.clear();
    // Data of 10 bytes or less is refused, as is anything over the limit.
    if (bytes.size() <= 10 || bytes.size() > limits::kMaxTextTableBytes) {
      problem = L"size " + common::decimal(bytes.size()) + L" bytes";
      return false;
    }
    if (!parseTextTable(bytes, state().language, loaded)) {
      problem = L"no language header";
      return false;
    }
    return true;
  };
  // A table beside the executable comes first; one that is unusable is treated as absent.
  std::string bytes;
  std::wstring problem;
  bool ok = false;
  std::wstring local = exeFolder() + name;
  WIN32_FILE_ATTRIBUTE_DATA info;
  if (GetFileAttributesExW(local.c_str(), GetFileExInfoStandard, &info) &&
      !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    // Joins the two 32-bit halves: high 1 and low 0 give 4294967296 bytes.
    long long size = (static_cast<long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    // The size comes from the attributes, so an oversized file is refused without being read.
    if (size < 1 || size > static_cast<long long>(limits::kMaxTextTableBytes)) {
      problem = L"size " + common::decimal(size) + L" bytes";
    } else if (!readFileBesideExecutable(local, bytes)) {
      problem = L"not readable";
    } else {
      ok = check(bytes, problem);
    }
    if (!ok) VLOG("resources::loadTextTable", L"%s ignored, the embedded table is used: %s", local.c_str(), problem.c_str());
  }
  // The same check is handed to the skin read, so `loaded` holds whichever source passed it.
  if (!ok) ok = readCheckedSkinFile(name, bytes, check);
  if (!ok) {
    VLOG("resources::loadTextTable", L"no usable text table %s", name.c_str());
    return false;
  }
  // Merged into the table: ids missing from the new file keep their previous text.
  for (auto& entry : loaded) state().table[entry.first] = std::move(entry.second);
  return true;
}

bool text(const std::wstring& id, std::wstring& out) {
  auto it = state().table.find(id);
  if (it == state().table.end()) return false;
  out = it->second;
  return true;
}

std::wstring textOrId(const std::wstring& id) {
  std::wstring out;
  if (text(id, out)) return out;
  // Stored so that the next text() lookup of this id succeeds.
  state().table[id] = id;
  return id;
}

std::wstring resolveText(const std::wstring& value) {
  std::wstring out;
  // A lone "@" or an unknown "@id" comes back unchanged; "@nope" stays "@nope".
  if (value.size() > 1 && value[0] == L'@' && text(value.substr(1), out)) return out;
  return value;
}

void clearTextTable() { state().table.clear(); }
void setText(const std::wstring& id, const std::wstring& value) { state().table[id] = value; }

}  // namespace resources
