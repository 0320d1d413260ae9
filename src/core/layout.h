// Window positions and layout: placements kept in [windows], the rectangle a new child
// window gets, and the placing of the controls inside a child window and in the frame.
#pragma once
#include <windows.h>
#include <cstddef>

struct window_rec;

// One [windows] value "%d,%d,%d,%d,%d,%d,%d".
struct window_placement {
  int left;       // -1 lets the system choose
  int width;
  int top;        // -1 lets the system choose
  int height;
  int state;      // 0 normal, 1 minimised, 2 maximised
  int mdi_child;  // 1 MDI child, 0 desktop window
  int ontop;      // 1 on top
};
constexpr const char* WINDOW_PLACEMENT_DEFAULT = "0,0,0,0,0,1,0";
constexpr int PLACEMENT_EDGE = 10;   // a stored position keeps this much inside the area

// Reads seven decimal numbers; missing numbers read as those of the default value.
void window_placement_parse(const char* text, window_placement* out);
void window_placement_format(const window_placement* placement, char* out, size_t size);
// Reads [windows] key (the default value when missing); 1 when the key was there.
int window_placement_read(const char* key, window_placement* out);
// Pulls a position back so that it starts at least 10 pixels inside the area.
void window_placement_clamp(window_placement* placement, const RECT* area);

// ---- keys
// The key a window's placement is saved under (its own name when remembered for a channel,
// query or custom window). Valid until the next call.
const char* window_pos_key(const window_rec* rec);
// The default key of the window's kind ("wdchannel", "wdquery"), or NULL when its kind has
// none.
const char* window_pos_default_key(const window_rec* rec);
// The key a new window reads: its own name when stored, else the default of its kind when
// stored, else the key of its kind. Sets placement_saved when its own key is used.
const char* window_pos_read_key(window_rec* rec);

// ---- saving and reading
// mode 0: under the window's key (flag 1 first marks a channel, query or custom window as
// remembered under its own name); mode 1: as the default of its kind; mode 2: only the
// size, under the window's key (left and top written as -1).
void window_pos_save(HWND window, int flag, int mode);
void window_pos_read(HWND window, const char* key);
// How a placement read with "on top" puts the window on top: the window system's
// window_ontop_set, set at start-up. NULL: the flag is not applied.
extern void (*window_pos_ontop_set)(HWND window, int on);
// mode 0 deletes the window's key, mode 1 the default key of its kind.
void window_pos_forget(HWND window, int mode);
// At close: saves the placement when it is remembered (own name, or a stored key of its
// kind).
void window_pos_close_save(HWND window);

// ---- new windows
// The position and size of a new child from its stored placement, as x, y, width and
// height in left, top, right and bottom; CW_USEDEFAULT where the system chooses.
void window_initial_rect(window_rec* rec, RECT* geometry);
// The same from a given placement and the area that holds the window.
void window_initial_rect_from(const window_placement* placement, const RECT* area,
                              RECT* geometry);

// ---- layout inside a child window
struct window_layout_rects {
  RECT text;        // the text area (without the scroll bar)
  RECT scrollbar;
  RECT editbox;
  RECT listbox;
  int listbox_shown;
};
// Editbox height: the line height (twice for a two-line editbox) and twice the margin.
int window_editbox_height(const window_rec* rec);
// Computes where the controls go for a client area; scrollbar_width is SM_CXVSCROLL.
void window_layout_compute(const window_rec* rec, const RECT* client, int scrollbar_width,
                           window_layout_rects* out);
// The reason given to window_layout (ui/window.h) after a change of the window's parts.
constexpr int LAYOUT_PARTS_CHANGED = 99;
window_rec* window_text_rect(HWND window, RECT* out, int flag);
void window_scrollbar_update(HWND window);

// 1 when a new window's editbox is made multi-line (two lines high, wrapping instead of
// scrolling sideways): a channel, query or DCC chat window while "multi-line editboxes in
// chat windows" is on.
int window_editbox_multiline_wanted(const window_rec* rec);

// The work area (or with whole set the whole area) of the monitor that holds the point,
// or without a point the window (nearest monitor when none holds it). Always 1.
// With "dual monitor support" off every window gets the primary desktop's area.
int monitor_work_area(HWND window, const POINT* point, RECT* out, int whole);
// 1 when work areas are taken per monitor: more than one monitor, the monitor functions
// found, and dual monitor support on.
int monitor_areas_per_monitor(int monitor_count, int functions_found, int dual_monitor_option);
