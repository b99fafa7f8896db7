// Reading and writing the resume state file beside a partial package (in its package folder, which only
// administrators can write). Download thread. Reads are bounded all the same, writes go to a fresh
// temporary file that then replaces the state in one rename, so a crash never leaves half a state, and
// neither writes nor deletes follow a link in place of the file or its folder.
#pragma once
#include <string>

namespace resumestate {

// The state file beside the package at `packagePath`.
std::wstring statePathFor(const std::wstring& packagePath);

// False when there is no state file; a file longer than kMaxStateFileBytes gives true with text that
// parse refuses.
bool readStateFile(const std::wstring& path, std::string& text);

// Replaces the state file with `text` (temporary "<name>.new" + rename). False on any failure, leaving
// no temporary file behind.
bool writeStateFile(const std::wstring& path, const std::string& text);

void removeStateFile(const std::wstring& path);

}  // namespace resumestate
