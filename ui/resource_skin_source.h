// The framework's skin source for this installer: files from the skin archive and the "skin" folder,
// texts from the text table (resources/). Installed once at start-up and by the tests. UI thread only.
#pragma once

namespace ui {

// Makes the framework read skin files and texts through resources/.
void useResourceSkinSource();

}  // namespace ui
