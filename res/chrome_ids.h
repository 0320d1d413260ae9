// Resource ids of the frame's chrome: the bitmaps drawn by make_chrome_bitmaps.py.
#pragma once

#define IDB_TIP_PATTERN 26
#define IDB_TOOLBAR 27
#define IDB_TRAY_BASE 28
#define IDB_TRAY_CONNECTED 29
#define IDB_TRAY_DISCONNECTED 30
#define IDB_TRAY_BUSY 31
