// Keys of the user's registry hive (HKEY_CURRENT_USER) that the elevated process creates or writes.
// The user can make any key of their hive a registry link to a key anywhere (HKLM's Run key, say),
// which the system follows when the key is opened: a value written there as administrator would stand
// in that key. Each key is therefore opened one level at a time below the hive's root, and each level's
// real name (NtQueryKey, KeyNameInformation) must be the one meant in this user's own hive; a level
// that is not is refused (and deleted again when this call created it), and nothing is written. Any
// thread.
#pragma once
#include <windows.h>

#include <string>

#include "common/handles.h"

namespace utility {
namespace userkey {

// True when `reported` (a key's real name, "\REGISTRY\USER\<sid>\Software\x") names the key `subKey`
// ("Software\x", separators repeated or trailing ignored) in the hive of the user `sid`, without
// regard to case.
bool isMeantKeyName(const std::wstring& reported, const std::wstring& sid, const std::wstring& subKey);

// Opens HKEY_CURRENT_USER\`subKey` for `access` (KEY_WOW64_64KEY and the like pass through), creating
// the missing levels when `create` is set. ERROR_SUCCESS with `key` open; a link (or a name this
// process cannot read) is ERROR_ACCESS_DENIED with `why` set for the log; any other failure is the
// system's code.
LONG open(const std::wstring& subKey, REGSAM access, bool create, common::ScopedRegKey& key, std::wstring& why);

// Whether HKEY_CURRENT_USER\`subKey` and every level above it that exists are the keys meant, no
// registry link among them, for what the system writes there in this process's name. A level that
// does not exist counts as none (whatever makes it makes a real key inside checked ones). False with
// `why` for the log.
bool leadsNowhereElse(const std::wstring& subKey, std::wstring& why);

// The real name of an open key, empty when it cannot be had.
std::wstring realNameOf(HKEY key);

}  // namespace userkey
}  // namespace utility
