// Decisions of the install-path page: tidying a typed folder, adding the product sub-folders, the
// advice after a change and the checks before the install starts. Pure functions over plain inputs
// (disk facts come in as values or callables); any thread.
#pragma once
#include <functional>
#include <string>

namespace ui {

// "/" -> "\", "\\" -> "\" in one pass, spaces trimmed, a final "\" added (unless empty).
void tidyInstallPath(std::wstring& path);

struct FolderNames {
  std::wstring installFolderName;  // e.g. "Veltro\Veltro9\"
  std::wstring subFolderName;      // e.g. "Veltro9\"
  std::wstring productWord;        // "Veltro"
};

// A chosen folder with "\" at the end and the product sub-folders added where it does not already
// name the product. `isDriveRoot` tells whether the folder (with its final "\") is a drive root.
std::wstring withProductFolders(const std::wstring& path, const FolderNames& names,
                                const std::function<bool(const std::wstring&)>& isDriveRoot);

// Free space, in MiB, below which the install is refused (unless the emulator is already there) and
// below which the space advice is given.
const double kInstallMinFreeMb = 4096.0;
const double kAdviceMinFreeMb = 17408.0;

enum class InstallCheck { kOk, kProtocolNotAccepted, kInvalidPath, kDiskNotEnough };
// Text id of the notice for a refused check (empty for kOk).
const wchar_t* installCheckTextId(InstallCheck check);
InstallCheck checkInstallConditions(bool protocolAccepted, bool pathValid, double freeMb, bool emulatorInstalled);

enum class PathAdvice { kNone, kSameDriveAsRecommended, kSuggestSsd, kSuggestSpace };
struct PathAdviceInput {
  std::wstring path;             // the folder the user chose
  std::wstring recommendedPath;  // default folder computed at start
  bool recommendedOnSsd = false;
  bool suggestSsd = true;
};
// Which advice follows a path change. The disk queries are only made when the decision needs them.
PathAdvice decidePathAdvice(const PathAdviceInput& in, const std::function<bool(const std::wstring& drive)>& isSsdDrive,
                            const std::function<double(const std::wstring& path)>& usableFreeSpaceMb);

// First character of a path as a string (empty for an empty path); used in the advice texts.
std::wstring driveLetterOf(const std::wstring& path);

}  // namespace ui
