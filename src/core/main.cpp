// Program entry point.
#include <windows.h>
#include "core/app.h"

// Stores the instance handle in app_instance and returns 0 at once.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  app_instance = instance;
  return 0;
}
