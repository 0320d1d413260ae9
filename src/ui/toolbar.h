// The toolbar ("VarnTB32"): a strip of picture buttons across the top of the frame, drawn by
// the program itself; each button sends a frame command. The tip window ("VarnInfo32"): a
// borderless pop-up with a one-line text near the pointer, used by the toolbar and the
// switchbar. And the bitmap routines the bars, the line marker and the tray icon share.
#pragma once
#include <windows.h>
#include <cstdint>
#include "core/ids.h"

// One button position: 37 of them, 12 bytes each.
struct toolbar_button {
  int picture;             // index in the picture strip; -1 for a separator
  int command;             // the frame command sent (TOOLBAR_COMMAND_FIRST + position)
  unsigned char state;     // TOOLBAR_ENABLED, TOOLBAR_HIDDEN
  unsigned char style;     // TOOLBAR_BUTTON, TOOLBAR_SEPARATOR
  unsigned char reserved[2];
};
static_assert(sizeof(toolbar_button) == 12, "toolbar records are 12 bytes");

constexpr int TOOLBAR_POSITIONS = 37;
constexpr int TOOLBAR_COMMAND_FIRST = 200;    // position i sends frame command 200 + i
constexpr int TOOLBAR_TIP_FIRST = 5301;       // the tip of position i is string 5301 + i
constexpr int TOOLBAR_BAR_TIP_FIRST = 5343;   // tips of the bar itself, 5343 to 5371
constexpr int TOOLBAR_BAR_TIP_LAST = 5371;
constexpr int TOOLBAR_BAR_TIP_GREETING = 5367;   // "Greetings %s!" with the nick
enum { TOOLBAR_ENABLED = 4, TOOLBAR_HIDDEN = 8 };
enum { TOOLBAR_BUTTON = 0, TOOLBAR_SEPARATOR = 1 };
// Positions with a state of their own.
enum {
  TOOLBAR_CONNECT = 0,
  TOOLBAR_DISCONNECT = 1,
  TOOLBAR_SETUP = 3,
  TOOLBAR_CHANNELS_FOLDER = 6,
  TOOLBAR_REMOTE = 11,
  TOOLBAR_FINGER = 16,
  TOOLBAR_CANCEL_FINGER = 17,
  TOOLBAR_DCC_SEND = 22,
  TOOLBAR_DCC_CHAT = 23,
  TOOLBAR_NOTIFY = 26,
  TOOLBAR_URLS = 28,
};
// Pictures of the strip after the 37 of the positions.
enum { PICTURE_REMOTE_OFF = 37, PICTURE_NOTIFY_OFF = 38, PICTURE_URLS_CAUGHT = 39 };
constexpr int TOOLBAR_PICTURES = 40;
constexpr int TOOLBAR_PICTURE_SIZE = 16;

// Geometry: buttons, separators and the bar.
constexpr int TOOLBAR_BUTTON_WIDTH = 24;
constexpr int TOOLBAR_BUTTON_HEIGHT = 22;
constexpr int TOOLBAR_SEPARATOR_WIDTH = 8;
constexpr int TOOLBAR_MARGIN = 3;
constexpr int TOOLBAR_HEIGHT = TOOLBAR_BUTTON_HEIGHT + 2 * TOOLBAR_MARGIN;

// Window messages of the bar's own procedure.
constexpr UINT TOOLBAR_ADD_PICTURES = 0x413;   // wParam count, lParam the strip's HBITMAP
constexpr UINT TOOLBAR_ADD_BUTTONS = 0x414;    // wParam count, lParam toolbar_button[]
// TOOLBAR_RELOAD_PICTURES (core/ids.h): re-read the bar's pictures.

// Timers of the bar and of the tip window, each on its own window.
enum { TIMER_TOOLBAR_STATE = 1, TIMER_TOOLBAR_TIP = 126 };
enum { TIMER_TIP_LIFETIME = 124, TIMER_TIP_LEAVE = 125 };

// The 37 records: position i shows picture i and sends command 200 + i; a position whose tip
// text is empty is a separator; the twins that take a button's place (Disconnect, Cancel
// finger) and Setup start hidden.
void toolbar_table_fill(toolbar_button* table);
extern toolbar_button toolbar_button_table[TOOLBAR_POSITIONS];
// 1 while a finger query is under way (its button cancels it); set at start-up.
extern int (*toolbar_finger_busy)();
// The button rectangles of the shown positions from the left of a bar (a run of separators
// takes the room of one); a hidden position gets an empty rectangle. Returns the right edge
// of the last button.
int toolbar_layout_compute(const toolbar_button* table, RECT* rects);
// The position under a point of the bar (client coordinates), or -1 (also for separators).
int toolbar_hit_test(POINT point);
// The picture a position shows now (the Connect button's twin while connected, and so on).
int toolbar_picture_of(int position);
// The tip text of a position now ("" for a separator or a hidden position).
void toolbar_tip_text(int position, char* out, size_t size);

// Registers "VarnTB32" and "VarnInfo32".
void toolbar_register();
// Creates the toolbar in the frame (shown when the Show Toolbar option is on).
void toolbar_create();
HWND toolbar_window();
// Options of the Display page.
int toolbar_is_shown();
// Places the toolbar inside the frame's area and takes the space it uses from the area.
void toolbar_place(RECT* area);
// The Connect button shows "Connect" or "Disconnect".
void toolbar_update_connect_button(int connected);
int toolbar_connected_state();
void toolbar_update_remote_button();
// The Notify and URL list buttons show the state of their lists.
void toolbar_update_notify_button();
void toolbar_update_urls_button();
// Brings every button that follows the program's state up to date.
void toolbar_state_check();
// Repaints one position.
void toolbar_invalidate_button(int position);
// Clears the hot button.
void toolbar_hot_clear();
LRESULT CALLBACK toolbar_wndproc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The screen rectangle of a position (empty when it is not shown).
RECT toolbar_button_screen_rect(int position);

// ---- drawing routines shared by the bars, the line marker and the tray icon
// A bitmap resource as a device-dependent bitmap (through a palette of its colour table).
HBITMAP bitmap_from_resource(int id);
// Draws part of a bitmap stretched into a rectangle with the pixels of the key colour left
// out. 1 when drawn.
int bitmap_draw_transparent(HDC dc, int x, int y, int w, int h, HBITMAP bitmap, int sx, int sy,
                            int sw, int sh, COLORREF key);
// Copies a whole bitmap of the given size to x, y.
void bitmap_draw(HDC dc, int x, int y, int w, int h, HBITMAP bitmap);
// A bar painted through an off-screen bitmap of its client size: bar_paint_begin starts the
// paint and gives the off-screen device context filled with the bar colour (NULL when GDI
// runs out: the paint is ended and nothing is drawn); bar_paint_end copies it to the screen.
struct bar_paint {
  PAINTSTRUCT ps;
  HDC screen, dc;
  HBITMAP off;
  HGDIOBJ old;
  RECT client;
};
HDC bar_paint_begin(HWND window, bar_paint* paint);
void bar_paint_end(HWND window, bar_paint* paint);
// Registers a window class of the program's with an arrow cursor and no background brush;
// 1 when it is registered (now or before).
int bar_class_register(const char* name, WNDPROC procedure, UINT style);
// The menu of a bar's pictures at the pointer (BAR_TOOLBAR or BAR_SWITCHBAR of
// ui/background.h): a picture for the bar chosen or taken away, and on the toolbar a picture
// for its buttons; the choice is kept in the settings file.
void bar_picture_menu(int bar);
// The logo of a bar: "<program folder><name>" when the file is there, else NULL.
HBITMAP bar_logo_load(const char* name, HWND owner, int* width, int* height);
// AlphaBlend from msimg32.dll, loaded by name at first use; without it the bitmap is copied.
void alpha_blend(HDC dc, int x, int y, int w, int h, HDC source, int sx, int sy, int sw, int sh,
                 BYTE alpha);

// ---- the tip window
enum { TIP_TOOLBAR = 0, TIP_SWITCHBAR = 1, TIP_BAR = 2 };
void info_tip_register();
// Shows a text (control codes removed) near a screen point for an owner; the tip closes
// when the pointer leaves `area` (screen coordinates) of the owner, or after a while.
void info_tip_show(POINT position, HWND owner, const RECT* area, int kind, const char* text);
void info_tip_hide();
// The tip's window while it is shown, and its text.
HWND info_tip_window();
const char* info_tip_text();
