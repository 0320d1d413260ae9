// Channels Folder.
#pragma once

// Frame command 105: opens the folder dialog unless it is open.
void chanfolder_open();
