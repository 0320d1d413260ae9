// DCC transfer windows: the fields, progress, status history and buttons of a send or get.
#pragma once
#include <windows.h>

// Builds the controls of a transfer window; transfer is the send or get record (NULL while
// the transfer code has not attached it yet).
void dcc_window_create(HWND window, void* transfer, int is_send);
// The transfer window is being closed: end the transfer it shows and free its record.
void dcc_window_close(HWND window);
// The buttons of a transfer window (ids 119 to 121).
void dcc_window_command(HWND window, int id);

// A transfer window was made again as `to` (a desktop window or a child again): its
// transfer and status history go there.
void dcc_window_moved(HWND from, HWND to);
// Appends a status text to the window's status history.
void dcc_window_status(HWND window, const char* text);
// Refreshes the fields and the progress from the record.
void dcc_window_refresh(HWND window);
// Sets the title from the record ("%lu%% Send %s %s" while running).
void dcc_window_title(HWND window);
// Sets the buttons by the record's state.
void dcc_window_buttons(HWND window);
// The title of a transfer: kind "Send" or "Get", with the percentage (or, without a size,
// the byte count) while running.
void dcc_window_title_text(char* out, size_t size, const char* kind, const char* nick,
                           const char* file, int running, unsigned long done,
                           unsigned long total);
// What the progress of a transfer window shows.
struct dcc_progress_state {
  int is_send;
  int running;            // waiting or moving data
  int finished;
  int complete;
  unsigned long done;     // bytes acknowledged (send) or received (get)
  unsigned long size;     // 0 when unknown
  unsigned long cps;      // the rate of the finished transfer
  unsigned long rate;     // the rate sampled while it runs; 0 before the first sample
  long elapsed;           // seconds from the start to the end (or to now)
};
// The three painted lines: "Sent: ..." (or "Rcvd: ..."), "Time left: ..." and "Rate: ...".
void dcc_window_progress_texts(const dcc_progress_state* state, char* done_line, char* left_line,
                               char* rate_line, size_t size);
// The switchbar's view of a transfer window: the peer, the file and the bytes done of its
// send (acknowledged) or get (received). 0 for a window that holds no transfer.
struct switchbar_transfer;
int dcc_window_progress(HWND window, switchbar_transfer* out);
// The area of a transfer window where the progress texts ("Sent:", "Time left:", "Rate:")
// and the bar are painted, in client coordinates. 0 for a window that is no transfer window.
int dcc_window_progress_rect(HWND window, RECT* out);
// A transfer window was given to its transfer: the switchbar's order, which goes by the
// transfers' start times, is brought up to date.
void dcc_window_sort();
