// Plain decisions behind link-safe file work: whether the path the system reports for an open
// handle is the path that was meant, and how a full path splits into its folder and last name.
// Any thread; no system state.
#pragma once
#include <string>

namespace common {
namespace safepath {

// "\\?\C:\a" -> "C:\a", "\\?\UNC\srv\share\a" -> "\\srv\share\a"; any other text is returned as it is.
std::wstring withoutLongPrefix(const std::wstring& path);

// True when `reported` (GetFinalPathNameByHandleW of an open handle) names `meant`: the same
// components in the same order, compared without regard to case, with "/" taken as "\" and repeated
// or trailing separators ignored. Any other difference means that a link, junction or mount point
// led somewhere else. A `meant` that is not a full path (drive or UNC), or that has "." or ".."
// components, never matches: no caller means such a path, and the system would resolve it into
// another one.
bool isMeantPath(const std::wstring& reported, const std::wstring& meant);

// Splits a full file path into its folder (with a trailing "\") and its last name. False when there
// is no folder, or the name is empty, "." or "..", or holds ":" (a stream or a device).
bool splitFolderAndName(const std::wstring& path, std::wstring& folder, std::wstring& name);

}  // namespace safepath
}  // namespace common
