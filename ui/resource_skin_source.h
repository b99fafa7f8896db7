// The framework's skin source for this installer: files from the skin archive and the "skin" folder,
// texts from the text table (resources/). Installed once at start-up and by the tests. UI thread only.
#pragma once

namespace ui {

// Makes the framework read skin files and texts through resources/.
void useResourceSkinSource();

// Windows created from now on are laid out in the direction of the UI language's texts: mirrored
// for a language written right to left, as they are otherwise.
void applyUiLanguageDirection();

}  // namespace ui
