/*
 * nicklist_load does nothing, and nicklist_position_set only beeps. The rest finds the rectangle
 * of a monitor's work area or whole area. It looks up the per-monitor functions in user32 by name
 * once, on first use. With one monitor or any function missing, it falls back to the desktop
 * window's rectangle or the system work area.
 */
#include "core/nicklist.h"
#include "core/util.h"

// Not yet available: the nick list box comes with its own feature.
void nicklist_load(window_rec*) {}
void nicklist_position_set(HWND) { sound_beep(0); }

namespace {

typedef BOOL(WINAPI* monitor_info_fn)(HMONITOR, LPMONITORINFO);
typedef HMONITOR(WINAPI* monitor_from_point_fn)(POINT, DWORD);
typedef HMONITOR(WINAPI* monitor_from_window_fn)(HWND, DWORD);

// A function pointer stays NULL when user32 lacks that export.
struct monitor_functions {
  int loaded;
  monitor_info_fn info;
  monitor_from_point_fn from_point;
  monitor_from_window_fn from_window;
};
monitor_functions monitors;

void monitor_functions_load() {
  if (monitors.loaded) return;
  // Marked loaded before the lookup, so a missing user32 or export is never looked up again.
  monitors.loaded = 1;
  HMODULE user = GetModuleHandleA("user32.dll");
  if (!user) return;
  monitors.info = reinterpret_cast<monitor_info_fn>(
      reinterpret_cast<void*>(GetProcAddress(user, "GetMonitorInfoA")));
  monitors.from_point = reinterpret_cast<monitor_from_point_fn>(
      reinterpret_cast<void*>(GetProcAddress(user, "MonitorFromPoint")));
  monitors.from_window = reinterpret_cast<monitor_from_window_fn>(
      reinterpret_cast<void*>(GetProcAddress(user, "MonitorFromWindow")));
}

}  // namespace

int monitor_work_area(HWND window, const POINT* point, RECT* out, int whole) {
  monitor_functions_load();
  if (GetSystemMetrics(SM_CMONITORS) <= 1 || !monitors.info || !monitors.from_point ||
      !monitors.from_window) {
    if (whole)
      GetWindowRect(GetDesktopWindow(), out);
    else
      SystemParametersInfoA(SPI_GETWORKAREA, 0, out, 0);
    return 1;
  }
  // A given point takes precedence over the window; either picks the nearest monitor.
  HMONITOR monitor = point ? monitors.from_point(*point, MONITOR_DEFAULTTONEAREST)
                           : monitors.from_window(window, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info;
  // GetMonitorInfoA requires cbSize to be set before the call.
  info.cbSize = sizeof info;
  // On failure this gives the system work area even when whole is set.
  if (!monitor || !monitors.info(monitor, &info)) {
    SystemParametersInfoA(SPI_GETWORKAREA, 0, out, 0);
    return 1;
  }
  *out = whole ? info.rcMonitor : info.rcWork;
  return 1;
}
