/*
 * Opens keys of this user's hive one level at a time and checks each level's real name against the
 * path expected under \REGISTRY\USER\<sid>. open opens the root with RegOpenCurrentUser, then
 * opens or creates each component of subKey relative to the last checked handle. isMeantKeyName
 * compares the names after componentsOf splits both. A mismatch ends the walk through refuse with
 * ERROR_ACCESS_DENIED and `why` set. leadsNowhereElse is a read-only open that accepts a missing
 * level.
 */
#include "utility/user_key.h"

#include <sddl.h>
#include <winternl.h>

#include <vector>

#include "common/text.h"

namespace utility {
namespace userkey {

namespace {

std::vector<std::wstring> componentsOf(const std::wstring& path) {
  std::vector<std::wstring> parts;
  size_t pos = 0;
  // Empty components are skipped, so "a\\\\b\\" gives "a" and "b". When no separator is left, end
  // is the size and pos moves past it, which ends the loop.
  while (pos <= path.size()) {
    size_t end = path.find(L'\\', pos);
    if (end == std::wstring::npos) end = path.size();
    if (end > pos) parts.push_back(path.substr(pos, end - pos));
    pos = end + 1;
  }
  return parts;
}

bool sameText(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// The SID of this process's user as text ("S-1-5-21-..."): its hive is "\REGISTRY\USER\<sid>".
std::wstring userSid() {
  common::ScopedHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.receive())) return std::wstring();
  // The buffer has room for TOKEN_USER and the largest SID, so one call is enough. Any failure
  // gives an empty SID, which open refuses.
  BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  DWORD size = 0;
  if (!GetTokenInformation(token.get(), TokenUser, buffer, sizeof(buffer), &size)) return std::wstring();
  LPWSTR text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) return std::wstring();
  std::wstring sid = text;
  LocalFree(text);
  return sid;
}

using NtQueryKeyFn = NTSTATUS(NTAPI*)(HANDLE, int, PVOID, ULONG, PULONG);
using NtDeleteKeyFn = NTSTATUS(NTAPI*)(HANDLE);

template <typename F>
F ntFunction(const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name)));
}

LONG refuse(std::wstring& why, const std::wstring& text) {
  why = text;
  return ERROR_ACCESS_DENIED;
}

}  // namespace

bool isMeantKeyName(const std::wstring& reported, const std::wstring& sid, const std::wstring& subKey) {
  // An unknown SID never matches. For subKey "Software\x", meant is REGISTRY, USER, <sid>,
  // Software, x, and the reported name must have exactly these five components, compared ordinally
  // without regard to case.
  if (sid.empty()) return false;
  std::vector<std::wstring> meant = {L"REGISTRY", L"USER", sid};
  for (const std::wstring& part : componentsOf(subKey)) meant.push_back(part);
  // The reported name is absolute: it starts with its separator.
  if (reported.empty() || reported[0] != L'\\') return false;
  const std::vector<std::wstring> found = componentsOf(reported);
  if (found.size() != meant.size()) return false;
  for (size_t i = 0; i < found.size(); ++i)
    if (!sameText(found[i], meant[i])) return false;
  return true;
}

std::wstring realNameOf(HKEY key) {
  static const NtQueryKeyFn query = ntFunction<NtQueryKeyFn>("NtQueryKey");
  if (!query) return std::wstring();
  std::vector<BYTE> buffer(1024);
  for (int attempt = 0; attempt < 3; ++attempt) {
    ULONG needed = 0;
    const NTSTATUS status = query(key, 3 /* KeyNameInformation */, buffer.data(), static_cast<ULONG>(buffer.size()),
                                  &needed);
    // A status of 0 or more is success. The buffer then starts with the name's length in bytes,
    // followed by the name with no terminator; a length past the buffer gives an empty name.
    if (status >= 0 && needed >= sizeof(ULONG)) {
      ULONG length = 0;
      memcpy(&length, buffer.data(), sizeof(length));
      if (length > buffer.size() - sizeof(ULONG)) return std::wstring();
      return std::wstring(reinterpret_cast<const wchar_t*>(buffer.data() + sizeof(ULONG)), length / sizeof(wchar_t));
    }
    // A failure that asks for no more room ends the query. Otherwise the buffer grows to `needed`
    // and the query runs again, three tries in all.
    if (needed <= buffer.size()) return std::wstring();
    buffer.resize(needed);
  }
  return std::wstring();
}

LONG open(const std::wstring& subKey, REGSAM access, bool create, common::ScopedRegKey& key, std::wstring& why) {
  key.reset();
  // Both outputs are cleared first, so a failure returns no key, and `why` stays empty unless a
  // link was refused.
  why.clear();
  const std::wstring sid = userSid();
  if (sid.empty()) return refuse(why, L"this process's user is not known");
  const REGSAM view = access & (KEY_WOW64_64KEY | KEY_WOW64_32KEY);
  // The hive's root first: the levels below are opened relative to it, each checked before the next.
  common::ScopedRegKey level;
  // (HKEY_CURRENT_USER itself is a handle NtQueryKey cannot name: the hive is opened as the thread's
  // user's, which this thread, impersonating nobody, shares with the process.)
  LONG status = RegOpenCurrentUser(KEY_QUERY_VALUE | KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS, level.receive());
  if (status != ERROR_SUCCESS) return status;
  // The root is checked against REGISTRY, USER, <sid>. For an empty subKey the loop is skipped,
  // and the root handle is returned with the rights asked for here, not with `access`.
  if (!isMeantKeyName(realNameOf(level.get()), sid, L""))
    return refuse(why, L"the user's hive is " + realNameOf(level.get()));
  const std::vector<std::wstring> parts = componentsOf(subKey);
  std::wstring meant;
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    meant += (i ? L"\\" : L"") + parts[i];
    // Every level is opened so that its name can be read and, when this call made it, deleted again.
    const REGSAM wanted = (last ? access : KEY_CREATE_SUB_KEY | view) | KEY_QUERY_VALUE | (create ? DELETE : 0);
    common::ScopedRegKey next;
    // This starts as opened-existing, so a plain open, which never sets it, can never delete a
    // key. NtDeleteKey relies on the DELETE right asked for on every level when create is set.
    DWORD disposition = REG_OPENED_EXISTING_KEY;
    status = create ? RegCreateKeyExW(level.get(), parts[i].c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, wanted,
                                      nullptr, next.receive(), &disposition)
                    : RegOpenKeyExW(level.get(), parts[i].c_str(), 0, wanted, next.receive());
    if (status != ERROR_SUCCESS) return status;
    const std::wstring name = realNameOf(next.get());
    if (!isMeantKeyName(name, sid, meant)) {
      if (disposition == REG_CREATED_NEW_KEY) {
        static const NtDeleteKeyFn remove = ntFunction<NtDeleteKeyFn>("NtDeleteKey");
        if (remove) remove(next.get());
      }
      return refuse(why, L"HKEY_CURRENT_USER\\" + meant + L" is a link to " + (name.empty() ? L"(no name)" : name));
    }
    // Each checked level becomes the parent of the next, so every name check covers the path the
    // next open goes through.
    level = std::move(next);
  }
  key = std::move(level);
  return ERROR_SUCCESS;
}

bool leadsNowhereElse(const std::wstring& subKey, std::wstring& why) {
  common::ScopedRegKey key;
  const LONG status = open(subKey, KEY_QUERY_VALUE, false, key, why);
  // A missing level counts as leading nowhere else, because every level above it was checked.
  if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) return true;
  if (why.empty()) why = L"HKEY_CURRENT_USER\\" + subKey + L" cannot be opened, error " + common::decimal(status);
  return false;
}

}  // namespace userkey
}  // namespace utility
