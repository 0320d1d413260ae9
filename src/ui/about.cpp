#include "ui/about.h"

#include <windows.h>

#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"

int about_shown_at_startup;

void about_startup_check() {
  char show[TEXT_MAX];
  GetPrivateProfileStringA("about", "show", "imaginary", show, sizeof show, ini_path);
  if (_stricmp(show, "magnitude") != 0) {
    about_shown_at_startup = 1;
    PostMessageA(main_window, WM_COMMAND, 133, 0);
  } else {
    connect_request();
  }
}

void about_dialog_run() { not_yet_available("About"); }
