// The switchbar ("VarnSB32"): a strip along one edge of the frame with a button per open
// window. A click brings the window forward; the labels show which windows have new
// activity.
#pragma once
#include <windows.h>
#include <cstddef>
#include <ctime>

struct window_rec;

enum { SWITCHBAR_BOTTOM = 0, SWITCHBAR_TOP = 1, SWITCHBAR_LEFT = 2, SWITCHBAR_RIGHT = 3 };
constexpr int SWITCHBAR_BUTTON_MIN = 16;      // width of a button on a horizontal bar
constexpr int SWITCHBAR_BUTTON_MAX = 82;      // ... unless fill switchbar is on
constexpr int SWITCHBAR_MULTILINE_MIN = 60;   // a multi-line bar breaks rows below this width
constexpr int SWITCHBAR_MARGIN = 2;
constexpr int SWITCHBAR_LABEL_MAX = 90;       // characters of a label that are measured
constexpr int SWITCHBAR_ROW_MIN = 16;
constexpr int SWITCHBAR_WIDTH_MIN = 30;

// Timers of the bar, on the bar's own window.
enum { TIMER_SWITCHBAR_HOVER = 126, TIMER_SWITCHBAR_TIP = 127 };

// The label of a window's button; 0 when the window gets no button (the URL and Notify
// lists, DCC transfers unless include DCCs is on, windows hidden from the bar).
int switchbar_group_name(const window_rec* rec, int include_dccs, char* out, size_t size);

// The button rectangles of `count` buttons in a bar's client area. rows_out receives the
// rows a horizontal bar needs. row_height: one row of a horizontal bar, and the height of a
// button on a vertical bar.
struct switchbar_geometry {
  int position;      // SWITCHBAR_BOTTOM ...
  int fill;
  int multiline;
  int row_height;
};
void switchbar_layout_compute(const RECT* client, const switchbar_geometry* geometry, int count,
                              RECT* rects, int* rows_out);
// The rows a horizontal bar of this width needs for `count` buttons.
int switchbar_rows_needed(int width, const switchbar_geometry* geometry, int count);
// A label cut with "..." so that its width (measured in dc) fits `width`.
void switchbar_label_fit(HDC dc, const char* label, int width, char* out, size_t size);
// The palette colour (index) of a window's activity, or -1 for the normal label colour.
int switchbar_activity_colour(const window_rec* rec);
// The sort order of the buttons: below 0 when a goes before b.
int switchbar_compare(const window_rec* a, const window_rec* b);

// 1 while the switchbar is shown.
int switchbar_is_shown();
// Re-sorts window_list in button order when the sort option is on.
void switchbar_sort_windows();
// After a window took another name: with the sort option on, the list is sorted again and
// the buttons laid out in the new order.
void switchbar_window_renamed();
// The stable merge sort of the window list by switchbar_compare.
void window_list_merge_sort();
void switchbar_layout();
// Repaints one button, or the whole bar for NULL.
void switchbar_refresh(HWND window);
// Updates the check marks of a window's system menu.
void window_sysmenu_update(HWND window);
// Places the switchbar inside the frame's area and takes the space it uses from the area.
void switchbar_place(RECT* area);

// Registers "VarnSB32".
void switchbar_register();
// Creates the bar as a child of the frame.
void switchbar_create();
HWND switchbar_window();
// The window whose button holds a point of the bar (client coordinates), or NULL.
HWND switchbar_window_at(POINT point);
// The screen rectangle of a window's button (empty when it has none).
RECT switchbar_button_screen_rect(HWND window);

// With activate set: brings a window forward (restored when minimised, on top, focused).
// Clear: minimises it (a desktop window is hidden when Hide minimized desktop windows is on
// and Shift is not held).
void switchbar_activate(HWND window, int activate);
// Restores a minimised or hidden frame and activates the window.
void restore_main_window(HWND window);
// The button clicks: the message (WM_LBUTTONDOWN, WM_RBUTTONUP ...) at a point of the bar.
void switchbar_click(UINT message, POINT point);
LRESULT CALLBACK switchbar_wndproc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Display option "Blink icons": the buttons of windows with new activity flash.
extern int& switchbar_blink_icons;

// What a DCC transfer window's button shows: filled by the transfer code through the hook
// below when it is set; otherwise the button shows the window's name without progress.
struct switchbar_transfer {
  int is_send;
  char nick[100];
  char file[260];
  unsigned long done;
  unsigned long size;
  time_t started;   // when the transfer began (the buttons of transfers go in this order)
};
extern int (*switchbar_transfer_progress)(HWND window, switchbar_transfer* out);
