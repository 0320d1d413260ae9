#include "irc/chanfolder.h"
#include "core/util.h"

void chanfolder_open() { not_yet_available("Channels Folder"); }
// Not yet available: the Channels Folder comes with its own feature.
void chanfolder_join_all(HWND) {}
