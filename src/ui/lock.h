// The lock: a password asked at start-up and on restore, and the features it switches off.
// Its settings live in the registry ("LockOptions" and "Channels" under the program's key).
#pragma once
#include <windows.h>
#include <cstddef>

#include "core/line_list.h"

// The lock's flags.
enum {
  LOCK_ON_STARTUP = 1,
  LOCK_LIMIT_CHANNELS = 2,
  LOCK_DCC_SEND = 4,
  LOCK_DCC_GET = 8,
  LOCK_FSERVE = 16,
  LOCK_CHATS = 32,
  LOCK_RUN = 64,
  LOCK_DLL = 128,          // /dll and $dll
  LOCK_HIDE_TRAY_LIST = 256,
};
constexpr int LOCK_CHANNELS_MAX = 949;
constexpr int LOCK_PASSWORD_MIN = 4;

// The text_hash (32 bits) of the password; 0 when none is set.
extern unsigned long lock_hash;
extern int lock_flags;
// The channels that may be joined while channels are limited.
extern line_list* lock_channels;

// "LockOptions": "%lu,%d" (hash, flags). 1 when the text held both.
int lock_options_parse(const char* text, unsigned long* hash, int* flags);
// "Channels": the names joined with "," up to LOCK_CHANNELS_MAX characters; names that
// would pass it are left out.
void lock_channels_join(const line_list* channels, char* out, size_t size);
// Splits a "Channels" text at "," (each name cut at its first blank) into a new list.
line_list* lock_channels_split(const char* text);

// Start-up: reads the lock and asks for the password when set to; 0 when start-up must end.
int lock_options_load();
void lock_options_save();
// The password dialog over an owner; 1 when the password was right (or none is set). While
// one runs, a second request answers 0 without asking.
int lock_dialog_run(HWND owner);
// The frame is to be restored (its restore was refused, or the tray icon was clicked): asks
// for the password over `owner` and, when it is right, restores the minimised frame.
void lock_restore(HWND frame, HWND owner);
// Asks for the password over `owner` and, when it is right, runs `show` with the frame's
// restore allowed; 0 when the password was refused.
int lock_restore_run(HWND owner, void (*show)());
// The frame's restore (WM_QUERYOPEN) is refused: a password is set and it has not just been
// given for this restore.
int lock_restore_refused();
// 1 while a password is set.
int lock_program_locked();
// 1 when the lock switches the feature of a flag off (LOCK_DCC_SEND ... LOCK_DLL).
int lock_disabled(int flag);
// 1 when the tray menu leaves out its window list.
int lock_tray_list_hidden();
// 1 when the lock refuses joining this channel.
int lock_channel_refused(const char* channel);
// A line for the server: 0 when it is a JOIN ("JOIN " without regard to case, after
// leading blanks) of a channel list holding a channel the lock does not allow.
int lock_check_join(const char* line);
// 1 when the password matches the stored hash.
int lock_password_matches(const char* password);

// The Options dialog's Lock page (template 590, controls from 614): puts the lock's settings
// into the page's controls, handles a command of one of its controls (1 when handled) and
// reads them back on OK.
enum {
  LOCK_PAGE_TEMPLATE = 590,
  LOCK_PAGE_BUTTON = 614,
  LOCK_PAGE_STATE = 615,
  LOCK_PAGE_STARTUP = 616,
  LOCK_PAGE_SEND = 617,
  LOCK_PAGE_GET = 618,
  LOCK_PAGE_FSERVE = 619,
  LOCK_PAGE_CHATS = 620,
  LOCK_PAGE_RUN = 621,
  LOCK_PAGE_DLL = 622,
  LOCK_PAGE_HIDE_TRAY = 623,
  LOCK_PAGE_LIMIT = 624,
  LOCK_PAGE_CHANNELS = 625,        // the list of allowed channels
  LOCK_PAGE_CHANNEL_TEXT = 626,    // the channel that Add puts into it
  LOCK_PAGE_CHANNEL_ADD = 627,
  LOCK_PAGE_CHANNEL_DELETE = 628,
};
void lock_page_load(HWND dialog);
int lock_page_command(HWND dialog, int id, int notify);
// 1 while the options are locked: they were when the dialog opened and the password has not
// been given on the page since. OK then stores nothing.
int lock_page_blocks_save();
void lock_page_save(HWND dialog);
// The dialog closed (by OK or Cancel): the page forgets its state.
void lock_page_close();
