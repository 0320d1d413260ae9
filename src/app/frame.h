// The frame window "Varn32": its window procedure and the dispatch of the program's
// messages, timers and commands to their owners.
#pragma once
#include <windows.h>
#include <cstddef>

// Frame commands (WM_COMMAND ids).
enum {
  CMD_CONNECT = 101,
  CMD_OPTIONS = 102,
  CMD_OPTIONS_CONNECT = 103,
  CMD_EXIT = 104,
  CMD_CHANNELS_FOLDER = 105,
  CMD_CHANNELS_LIST = 106,
  CMD_ALIASES = 107,
  CMD_POPUPS = 108,
  CMD_REMOTE = 109,
  CMD_FINGER = 112,
  CMD_ONLINE_TIMER = 113,
  CMD_FONT = 114,
  CMD_COLOURS = 115,
  CMD_ADDRESS_BOOK = 116,
  CMD_DCC_SEND = 117,
  CMD_DCC_CHAT = 118,
  CMD_OPTIONS_PLACED = 119,
  CMD_URL_LIST = 120,
  CMD_NOTIFY_LIST = 121,
  CMD_TILE = 122,
  CMD_CASCADE = 123,
  CMD_ARRANGE = 124,
  CMD_CLOSE_WINDOW = 125,
  CMD_VIEW_TILE = 126,
  CMD_VIEW_ARRANGE = 127,
  CMD_VIEW_CASCADE = 128,
  CMD_HELP_CONTENTS = 130,
  CMD_HELP_INDEX = 131,
  CMD_ABOUT = 133,
};

// Frame system-menu commands.
enum {
  SYSCMD_FORGET = 150,
  SYSCMD_RESET = 156,
  SYSCMD_REMEMBER = 157,
  SYSCMD_ON_TOP = 161,
};

// Frame timers.
enum {
  TIMER_TICK = 120,
  TIMER_BEEP = 121,
  TIMER_PLAY = 122,
  TIMER_DDE = 123,
  TIMER_RECONNECT = 124,
  TIMER_CONNECT = 125,
  TIMER_POPUP_DESTROY = 126,
  TIMER_MSGFLASH = 127,
  TIMER_DCC_PACE = 128,
  TIMER_MOUSE = 129,
  TIMER_TRAY_FLAG1 = 130,
  TIMER_TRAY_FLAG2 = 131,
  TIMER_TRAY_ANIMATE = 132,
  TIMER_DCC_KICK = 133,
  TIMER_AGENT0 = 134,
  TIMER_AGENT1 = 137,
  TIMER_TRAY_MODE = 138,
  TIMER_ACTIVATION = 139,
  TIMER_BUTTON_FLASH = 140,
};

// Program messages that the frame handles by name.
constexpr UINT WM_FRAME_AGENT = WM_USER + 72;
constexpr UINT WM_FRAME_RUN_COMMAND = WM_USER + 200;
constexpr UINT WM_FRAME_EVALUATE = WM_USER + 201;

LRESULT CALLBACK frame_window_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Nonzero when the command was handled.
int frame_menu_command(HWND window, WPARAM wParam, LPARAM lParam);
// Translates a toolbar command id (200 to 236) into a posted frame command; nonzero when the
// id was one of its own.
int frame_post_key_command(int id);
// The frame command a toolbar id posts and its lParam; 0 when the id posts none.
int frame_toolbar_command(int id, LPARAM* lParam);
// A request of another program through the mapping "Varn": 1 when the command ran or the
// evaluation gave a result, else 0.
int shared_memory_command(HWND window, UINT message, WPARAM wParam);
// The name of the mapping other programs create: "Varn" (tests use names of their own).
extern const char* shared_memory_name;
// The command executor's line mode for the flags of a WM_USER+200 request.
int shared_memory_line_flags(WPARAM wParam);
// Copies the zero-terminated text at the start of a view of `view_size` bytes into `out`
// (at most size-1 characters, always terminated). 0 when the view is under 2 bytes or holds
// no terminator.
int shared_memory_text_read(const char* view, size_t view_size, char* out, size_t size);
// Writes `text` back into the view, cut to the view and terminated.
void shared_memory_text_write(char* view, size_t view_size, const char* text);
void app_activation_update(int active, int from_timer);

// Frame command 122: tiles the MDI children as WM_MDITILE lays them out (side by side, with
// horizontal set one above the other; a row of room left for minimised ones), moving each
// once with the client's drawing held and painting it once at the end.
void frame_tile_children(int horizontal);
