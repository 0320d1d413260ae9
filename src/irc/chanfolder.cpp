#include "irc/chanfolder.h"

void chanfolder_open() {}
// Not yet available: the Channels Folder comes with its own feature.
void chanfolder_join_all(HWND) {}
