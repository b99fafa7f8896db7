// The multi-language text table: text id -> text of the current UI language, and the "@id"
// resolution used when controls draw their texts. UI thread only (no locking).
#pragma once
#include <map>
#include <string>

namespace resources {

// The UI language as a locale ("en_US"); selects the table column.
void setUiLanguage(const std::wstring& locale);
const std::wstring& uiLanguage();

// Pure parser: fills `table` from the TSV bytes for `locale`. False (table untouched) when the header
// markers are missing. Cells longer than 512 UTF-16 units become empty.
bool parseTextTable(const std::string& bytes, const std::wstring& locale, std::map<std::wstring, std::wstring>& table);

// Loads `name` from the executable's folder (1 byte to 4 MiB) or else from the skin, for uiLanguage().
// A file that is too large, unreadable or without the header markers is treated as absent (logged):
// the next source is used.
bool loadTextTable(const std::wstring& name);

// Lookups in the loaded table.
bool text(const std::wstring& id, std::wstring& out);
std::wstring textOrId(const std::wstring& id);  // a missing id is stored as its own text
std::wstring resolveText(const std::wstring& textOrReference);  // "@id" -> text, else as written

void clearTextTable();
void setText(const std::wstring& id, const std::wstring& value);

}  // namespace resources
