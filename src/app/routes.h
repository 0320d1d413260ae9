// The frame's routes: three tables that name, for each program message, frame timer and
// frame menu command, the entry point of the module that owns it. The frame window
// procedure looks the id up and calls the entry point; ids without a row fall through to
// the frame's default handling.
#pragma once
#include <windows.h>
#include <cstddef>

// A program message (WM_FRAME_FIRST to WM_FRAME_LAST): the entry point gets the frame and
// the message with its parameters and returns the message's result.
typedef LRESULT (*route_message_fn)(HWND frame, UINT message, WPARAM wParam, LPARAM lParam);
struct route_message {
  UINT message;
  route_message_fn entry;
};

// A frame timer (TIMER_FRAME_FIRST to TIMER_FRAME_LAST).
typedef void (*route_timer_fn)(HWND frame, UINT_PTR id);
struct route_timer {
  UINT_PTR id;
  route_timer_fn entry;
};

// A frame menu command (CMD_FIRST to CMD_LAST): lParam as WM_COMMAND gives it.
typedef void (*route_command_fn)(HWND frame, int id, LPARAM lParam);
struct route_command {
  int id;
  route_command_fn entry;
};

extern const route_message route_messages[];
extern const size_t route_message_count;
extern const route_timer route_timers[];
extern const size_t route_timer_count;
extern const route_command route_commands[];
extern const size_t route_command_count;

// The row of an id, or NULL when the table has none.
const route_message* route_message_find(UINT message);
const route_timer* route_timer_find(UINT_PTR id);
const route_command* route_command_find(int id);

struct address_book_services;
// What the address book reaches above its floor through (filled here).
const address_book_services* route_address_book_services();
