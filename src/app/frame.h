// The frame window "Varn32": its window procedure and the dispatch of the program's
// messages, timers and commands to their owners.
#pragma once
#include <windows.h>
#include <cstddef>

#include "core/app.h"
#include "core/ids.h"

// The frame's command, timer and message ids are in core/ids.h; the tables that hand them
// to their owners are in app/routes.h.

LRESULT CALLBACK frame_window_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The bodies of app_activation_update and shared_memory_command (core/app.h), set as their
// hooks.
void frame_activation_update(int active, int from_timer);
int frame_shared_memory_command(HWND window, UINT message, WPARAM wParam);
// Nonzero when the command was handled.
int frame_menu_command(HWND window, WPARAM wParam, LPARAM lParam);
// Translates a toolbar command id (200 to 236) into a posted frame command; nonzero when the
// id was one of its own.
int frame_post_key_command(int id);
// The frame command a toolbar id posts and its lParam; 0 when the id posts none.
int frame_toolbar_command(int id, LPARAM* lParam);
// The name of the mapping other programs create: "Varn" (tests use names of their own).
extern const char* shared_memory_name;
// The command executor's line mode for the flags of a WM_FRAME_RUN_COMMAND request.
int shared_memory_line_flags(WPARAM wParam);
// Copies the zero-terminated text at the start of a view of `view_size` bytes into `out`
// (at most size-1 characters, always terminated). 0 when the view is under 2 bytes or holds
// no terminator.
int shared_memory_text_read(const char* view, size_t view_size, char* out, size_t size);
// Writes `text` back into the view, cut to the view and terminated.
void shared_memory_text_write(char* view, size_t view_size, const char* text);

// Frame command 122: tiles the MDI children as WM_MDITILE lays them out (side by side, with
// horizontal set one above the other; a row of room left for minimised ones), moving each
// once with the client's drawing held and painting it once at the end.
void frame_tile_children(int horizontal);
// Frame commands 122 to 124: tile (one above the other with Shift held), cascade, or
// arrange the minimised children; each records the arrangement and repaints as needed.
// While the server is being read they wait, and frame_arrangements_resume runs them once the
// read has ended.
void frame_arrange_command(HWND frame, int id);
void frame_arrangements_resume();
// Frame command 125: closes the program's window lParam, or the active MDI child for 0.
void frame_close_window(LPARAM lParam);
// Frame commands 126 to 128: toggle the View menu's tile, arrange and cascade flags (tile
// and cascade exclude each other), check the items and save the settings.
void frame_view_toggle(int id);
