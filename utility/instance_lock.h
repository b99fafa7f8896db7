// The single-instance lock of an elevated program, which a program of the user can neither take first
// nor forge: a named mutex, and beside it a record naming the process that holds the lock, both owned
// by the Administrators group and open to administrators and the system only. A program of the user
// runs unelevated: it can make objects of these names (before the installer starts, say), but not ones
// owned by Administrators. Such an object is someone else's: it is ignored (logged), so that it neither
// keeps the installer from starting nor receives a second start's message meant for the first.
// claim and release: the UI thread; findHolderWindow: any thread.
#pragma once
#include <windows.h>

#include <string>

#include "common/handles.h"

namespace utility {

class InstanceLock {
 public:
  enum class Claim {
    kTaken,           // this process holds the lock now (or only someone else's objects had the name)
    kHeldByInstance,  // another instance of this program holds it
  };

  InstanceLock() = default;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Takes the lock `name` (the mutex's name; the record is `name` + "-holder").
  Claim claim(const std::wstring& name);
  // Lets go of both objects: a later start takes the lock.
  void release();
  bool held() const { return mutex_ || record_; }

  // The window of class `windowClass` that belongs to the process the record of lock `name` names;
  // without a record of an instance (someone else's, or none), the first window of the class. Null
  // when there is none (the instance is still starting, or already ending).
  static HWND findHolderWindow(const std::wstring& name, const std::wstring& windowClass);

 private:
  common::ScopedHandle mutex_;
  common::ScopedHandle record_;
};

// Whether the owner of a kernel object is the Administrators group or the system: what an elevated
// process or a service made, and no unelevated program could.
bool ownedByAdministratorsOrSystem(HANDLE object);

}  // namespace utility
