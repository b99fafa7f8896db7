// Main window: the install-path page (folder choice, advice boxes, checks before the install).
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "common/log.h"
#include "config/config_imp.h"
#include "model/downloader_model.h"
#include "resources/text_table.h"
#include "ui/framework/controls.h"
#include "ui/framework/edit_control.h"
#include "ui/install_path_rules.h"
#include "ui/main_frame.h"
#include "ui/message_box.h"
#include "ui/run_actions.h"
#include "ui/text_format.h"
#include "utility/system_folders.h"

namespace {

// Every string this page shows is looked up by text id through this helper.
std::wstring T(const wchar_t* id) { return resources::textOrId(id); }

// Images for the path edit when the path is valid: index 0 is the normal state, 1 the hot state
// and 2 the focused state, as refreshInstallPage uses them, each a 28-pixel-wide slice of the same
// file.
const wchar_t* const kValidImages[3] = {L"file='browse_button.png' source='0,0,28,28' corner='4,4,4,4'",
                                        L"file='browse_button.png' source='28,0,56,28' corner='4,4,4,4'",
                                        L"file='browse_button.png' source='56,0,84,28' corner='4,4,4,4'"};
// An invalid path puts this one image on all three edit states, so the edit looks the same whether
// or not it is hovered or focused.
const wchar_t* const kErrorImage = L"file='error_edit_bg.png' source='0,0,10,10' corner='4,4,4,4'";

int CALLBACK browseCallback(HWND hwnd, UINT msg, LPARAM, LPARAM) {
  // When the folder dialog has finished initialising, it preselects C: before the user sees it.
  // Every other message is ignored.
  if (msg == BFFM_INITIALIZED) SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(L"C:"));
  return 0;
}

// Enter in the path edit (a real EDIT child, which ignores it) is handed to the main window.
LRESULT CALLBACK pathEditProc(HWND edit, UINT msg, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR data) {
  // The main window's handle comes from the subclass data that watchPathEditEnter stored. Posting
  // rather than sending lets the edit's key handling end before onPathEditEnter opens any box.
  if (msg == WM_KEYDOWN && w == VK_RETURN) {
    PostMessageW(reinterpret_cast<HWND>(data), CMainFrame::kPathEnterMessage, 0, 0);
    return 0;
  }
  if (msg == WM_CHAR && w == L'\r') return 0;  // no beep
  // WM_NCDESTROY is the edit's last message, so the subclass is removed there with the same id 1
  // used when it was installed and never outlives the edit.
  if (msg == WM_NCDESTROY) RemoveWindowSubclass(edit, pathEditProc, 1);
  return DefSubclassProc(edit, msg, w, l);
}

}  // namespace

void CMainFrame::watchPathEditEnter() {
  auto* edit = find<fw::Edit>(L"pathedit");
  // If the framework edit has no child window yet, nothing is subclassed and Enter is not watched.
  if (edit && edit->editWindow()) {
    SetWindowSubclass(edit->editWindow(), pathEditProc, 1, reinterpret_cast<DWORD_PTR>(hwnd()));
  }
}

// Enter in the path edit: the typed folder is applied first; when that raised no advice, Enter
// presses the install button as it does elsewhere on the page.
void CMainFrame::onPathEditEnter() {
  fw::Control* edit = findControl(L"pathedit");
  if (!edit) return;
  changePathClac(edit->text(), true);
  // An open message box, or a disabled main window behind a modal box, means the path raised
  // advice. Enter stops here so the install does not start behind the box.
  if (!msg::openMessageBoxes().empty() || !IsWindowEnabled(hwnd())) return;
  fw::Control* install = findControl(L"installnowbtn");
  // The install button is pressed through the same click notification a mouse click sends, and
  // only when it is enabled and really on screen.
  if (install && install->isEnabled() && install->isReallyVisible()) paintManager().sendNotify(install, L"click");
}

void CMainFrame::refreshInstallPage() {
  DownloaderModel* model = DownloaderModel::instance();
  bool valid = ui::runActions().isValidInstallPath(model->installPath);
  fw::Control* edit = findControl(L"pathedit");
  // The edit's text is rewritten only when it differs from the model's path.
  if (edit && edit->text() != model->installPath) edit->setText(model->installPath);
  setVisible(L"errorpathnoticeui", !valid);
  auto* accept = find<fw::Option>(L"acceptprotocolopt");
  // The install button is enabled only when the path is valid and the licence option exists and is
  // selected.
  if (fw::Control* install = findControl(L"installnowbtn")) install->setEnabled(valid && accept && accept->isSelected());
  showCustomPath(!isVisible(L"userdefinitionBtn") || !isVisible(L"userdefinitionLayout"));
  if (edit) {
    edit->setNormalImage(valid ? kValidImages[0] : kErrorImage);
    edit->setHotImage(valid ? kValidImages[1] : kErrorImage);
    edit->setFocusedImage(valid ? kValidImages[2] : kErrorImage);
  }
}

void CMainFrame::setInstallPath(const std::wstring& path) {
  DownloaderModel* model = DownloaderModel::instance();
  // An unchanged path returns at once, so the folder names are not appended a second time.
  if (path == model->installPath) return;
  ConfigImp* config = ConfigImp::instance();
  ui::FolderNames names{config->getInstallFolderName(), config->getSubFolderName(), config->getProductWord()};
  std::wstring q = ui::withProductFolders(path, names, [](const std::wstring& p) { return PathIsRootW(p.c_str()) != FALSE; });
  // The path is tidied only once it is valid, and the model takes it either way.
  if (ui::runActions().isValidInstallPath(q)) ui::tidyInstallPath(q);
  model->installPath = q;
  setText(L"pathedit", q);
  refreshInstallPage();
}

void CMainFrame::changePathClac(const std::wstring& path, bool suggestSsd) {
  DownloaderModel* model = DownloaderModel::instance();
  // This early return also means an unchanged path raises no advice. oldPath is read before
  // setInstallPath overwrites the model, so the space advice can fall back to it.
  if (path == model->installPath) return;
  std::wstring oldPath = model->installPath;
  setInstallPath(path);
  // The advice is decided on the path as the user gave it, not on the one setInstallPath derived
  // from it.
  ui::PathAdviceInput in{path, model->recommendedPath, model->recommendedPathOnSsd, suggestSsd};
  ui::PathAdvice advice = ui::decidePathAdvice(in, ui::runActions().isSsdDrive, ui::runActions().usableFreeSpaceMb);
  HWND self = hwnd();
  switch (advice) {
    case ui::PathAdvice::kSameDriveAsRecommended:
      VLOG("CMainFrame::changePathClac", L"same best path");
      return;
    case ui::PathAdvice::kSuggestSsd: {
      std::wstring recommended = model->recommendedPath;
      std::wstring text =
          ui::formatText(T(L"path_ssd"), {ui::driveLetterOf(path), ui::driveLetterOf(recommended)});
      // Declining runs the check again with suggestSsd false, so the SSD question is not asked
      // again. The same action is passed as the box's last argument.
      auto declined = [this, path] { changePathClac(path, false); };
      msg::MessageButton yes{T(L"path_ok"), [this, recommended] { setInstallPath(recommended); }, true};
      msg::MessageButton no{T(L"path_not"), declined, false};
      msg::showQuestion(self, T(L"path_noice"), text, yes, no, declined);
      return;
    }
    case ui::PathAdvice::kSuggestSpace: {
      VLOG("CMainFrame::changePathClac", L"left 17G");
      // Example: if recommendedPath is empty, the box names the drive of the path that was in
      // effect before this change.
      std::wstring suggestion = model->recommendedPath.empty() ? oldPath : model->recommendedPath;
      std::wstring text = ui::formatText(T(L"path_more"), {ui::driveLetterOf(suggestion)});
      msg::MessageButton yes{T(L"path_ok"), [this, suggestion] { setInstallPath(suggestion); }, true};
      // No keeps the new path and does nothing more.
      msg::MessageButton no{T(L"path_not"), nullptr, false};
      msg::showQuestion(self, T(L"path_noice"), text, yes, no);
      return;
    }
    case ui::PathAdvice::kNone:
      return;
  }
}

void CMainFrame::onBrowseClicked() {
  // An empty path opens the dialog directly. Otherwise the user first confirms that the present
  // path should change.
  if (DownloaderModel::instance()->installPath.empty()) {
    openFolderDialog();
    return;
  }
  msg::MessageButton sure{T(L"sure"), [this] { openFolderDialog(); }, false};
  msg::MessageButton cancel{T(L"cancel"), nullptr, true};
  msg::showQuestion(hwnd(), T(L"MSGBox_noice"), T(L"change_path_tip"), sure, cancel);
}

void CMainFrame::openFolderDialog() {
  // The dialog has the shell look up the user's folders, which it records under the user's registry in
  // this (elevated) process's name: not through a key a user's program made a link to another key.
  std::wstring why;
  // When the check fails, only the reason is logged and the path stays as it is.
  if (!utility::systemfolders::shellMayRecordFolders(why)) {
    VLOG("CMainFrame::openFolderDialog", L"folder dialog not shown: %s", why.c_str());
    return;
  }
  std::wstring title = T(L"Label_choice_path");
  BROWSEINFOW info = {};
  info.hwndOwner = hwnd();
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
  info.lpfn = browseCallback;
  PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
  // A null list means the dialog was cancelled.
  if (!list) return;
  wchar_t folder[MAX_PATH] = {};
  bool ok = SHGetPathFromIDListW(list, folder) != FALSE;
  // A selection with no file-system path leaves folder empty and is ignored.
  if (ok && folder[0]) changePathClac(folder, true);
  // The item list is freed through the shell allocator whether or not the path could be read.
  IMalloc* allocator = nullptr;
  if (SUCCEEDED(SHGetMalloc(&allocator)) && allocator) {
    allocator->Free(list);
    allocator->Release();
  }
}

bool CMainFrame::checkBeforeInstall() {
  DownloaderModel* model = DownloaderModel::instance();
  auto* accept = find<fw::Option>(L"acceptprotocolopt");
  bool accepted = accept && accept->isSelected();
  const std::wstring& path = model->installPath;
  bool valid = accepted && ui::runActions().isValidInstallPath(path);
  // Free space is measured only for a valid path; otherwise 0 is passed on.
  double freeMb = valid ? ui::runActions().freeSpaceMb(path) : 0.0;
  // The file lookup happens only when space is below kInstallMinFreeMb, so no disk query is made
  // otherwise.
  bool emulator = valid && freeMb < ui::kInstallMinFreeMb && ui::runActions().fileExists(path + L"\\zozorede.exe");
  ui::InstallCheck check = ui::checkInstallConditions(accepted, valid, freeMb, emulator);
  if (check == ui::InstallCheck::kOk) return true;
  showNotice(ui::installCheckTextId(check));
  return false;
}

void CMainFrame::showNotice(const wchar_t* textId) {
  msg::MessageButton confirm{T(L"confirm"), nullptr, true};
  // An error box with a single confirm button; pressing it does nothing beyond closing the box.
  msg::showNotice(hwnd(), 0, T(L"MsgBox_error"), T(textId), confirm);
}
