// Small dialogs: input, Finger, Goto Line, Default Level, Events, Link and the server error
// prompt.
#pragma once
#include <windows.h>
#include <cstddef>

struct link_target;

#include <cstddef>

// The events dialog (dialog 310) for a window: the display of its channel events.
void events_dialog_run(HWND window);
// The same dialog for the defaults of every window (the Options dialog's Events button): OK
// stores the eight choices as [events] "default". 1 for OK.
int events_defaults_dialog_run(HWND owner);
// Sets the defaults (eight values of the dialog's choices; others count as 0) and writes them.
void events_defaults_store(const int* values);
// The choices of the events dialog's boxes: "Default", "In Channel", "In Status",
// "In Both", "Hide" (the values 0 to 4 of a window's event display).
void event_display_combo_fill(HWND combo, int value);

// ---- the Link dialog: an irc: link or chat file that names a server while connected
// Keeps the request and posts WM_LINK_DIALOG; 0 when the request is refused (see
// link_target_valid). A later request replaces one not yet asked.
int link_dialog_request(const link_target* target);
// The choices of the Link dialog.
enum { LINK_CANCEL = 0, LINK_CHANGE_SERVER = 1, LINK_JOIN_HERE = 2, LINK_RUN_COPY = 3 };
// WM_LINK_DIALOG: runs dialog 585 (with a channel) or 586 for the kept request; when the
// program is neither connected nor connecting by then, asks "Connect to %s (%u)?" instead
// (Yes is LINK_CHANGE_SERVER). Returns the choice with the request in *target; running
// another copy is done here.
int link_dialog_run(link_target* target);
// 1 for a host of letters, digits, "." and "-" (the port is separate).
int link_host_valid(const char* host);
// 1 for a channel without blanks, commas, quotes, control characters, "$" or "%" (empty
// is valid: no channel).
int link_channel_valid(const char* channel);
// 1 when the host and the channel of a request are both valid.
int link_target_valid(const link_target* target);
// The arguments of another copy of the program: "-s" and host:port, "-j" and the channel,
// each value a word of its own in quotes (the switches take their value as the next word).
void link_copy_arguments(const link_target* target, char* out, size_t size);

// Frame command 112: the Finger dialog (440); its history is the section "Finger".
void finger_dialog_run();
// The Goto Line prompt (510): the line number, 0 when cancelled.
int goto_line_dialog_run(HWND owner);
// The Default Level prompt (570): the level typed (1 or more), 0 when cancelled.
int default_level_dialog_run(HWND owner, int current);

// The input dialog (545) of $input and $?. Style bits: 1 a reply field, 2 hidden reply
// (implies 1), 4 only OK, 8 "&Yes"/"&No", 16 "&Yes"/"No"/"Cancel", 64 / 128 / 256 / 512 an
// icon. Returns 1 for OK or Yes (the reply in out when the field is shown), 2 for the "No"
// of three buttons, 0 for Cancel, the "&No" of two or closing the dialog.
int input_dialog_run(HWND owner, const char* prompt, int style, const char* title,
                     const char* reply, char* out, size_t size);
INT_PTR CALLBACK input_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// The style as the dialog reads it: negative counts as 0, bit 2 turns on bit 1.
int input_style_normalise(int style);
// 1 when a prompt of the size `needed` (as measured, wrapped at most.cx) is shown in the
// read-only box 181 with a scroll bar, at the size `most`, rather than as text (180): when it
// is wider or taller than `most` (half the work area each way).
int input_prompt_boxed(SIZE needed, SIZE most);

// After a failed connection: keeps the failed stage and posts WM_SERVER_ERROR_PROMPT, unless
// the connection code retries by itself (a retry is armed) or the stage is none.
void server_error_prompt(int stage);
// WM_SERVER_ERROR_PROMPT: unless a connection is being made or is up by now, beeps and runs
// dialog 587 with the failure; "&Retry" connects to the same server again, "&Options..." opens Options at its
// Connect page. Returns the choice.
enum { SERVER_PROMPT_CANCEL = 0, SERVER_PROMPT_RETRY = 1, SERVER_PROMPT_OPTIONS = 2 };
int server_error_prompt_run();
// The failure as the prompt shows it: the stage's text in single quotes, or for a lost
// connection the server's closing message ("" when the server said nothing).
void server_error_prompt_text(int stage, const char* closing, char* out, size_t size);

// ---- pictures as bitmap files
// A packed device-independent bitmap of a bitmap: a BITMAPINFOHEADER (24 bits per pixel,
// bottom-up rows, no colour table) followed by the rows, read through the palette when one is
// given. The caller frees it with free(); NULL on failure (a bitmap larger than 16384 a side
// is refused). *size receives its bytes.
void* dib_from_bitmap(HBITMAP bitmap, HPALETTE palette, size_t* size);
// Writes a packed device-independent bitmap to a file with a bitmap file header in front. 1
// when every byte was written; a write that fails removes the file it began.
int dib_write_file(const char* path, const void* dib, size_t size);
