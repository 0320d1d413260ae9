// Script timers (/timer): commands run later, once, a number of times or for ever.
//
// Second timers are driven by the one-second tick (timer_fire with no timer); millisecond
// timers by a Windows timer each on the main window (ids from 150 up); high-resolution
// timers by one shared multimedia timer whose callback only posts TIMER_MM_MESSAGE to the main
// window, where timer_mm_dispatch fires them. A timer's command is evaluated when it runs.
// A running timer is never freed: whatever ends it marks it finished (repetitions -1) and it
// is removed once its command has returned.
#pragma once
#include <windows.h>
#include <cstddef>
#include "core/ids.h"

struct script_file_rec;

constexpr int TIMER_NAME_MAX = 90;          // longest timer name
constexpr int TIMER_COMMAND_SIZE = 1000;    // the command text, with its NUL
constexpr UINT_PTR TIMER_ID_FIRST = 150;    // Windows timer ids of millisecond timers
constexpr int TIMER_CATCH_UP_PASSES = 100;  // most passes of one firing

// String-table ids (res/strings_data.rc).
enum {
  STR_TIMER_HALTED = 5501,        // "* Timer %s halted"
  STR_TIMER_ALL_HALTED = 5502,    // "* All timers halted"
  STR_TIMER_INVALID = 5503,       // "* /timer: invalid timer"
  STR_TIMER_MATCH_HALTED = 5504,  // "* %d timer(s) matching %s halted"
  STR_TIMER_MATCH_RUN = 5505,     // "* %d timer(s) matching %s executed"
  STR_TIMER_NONE = 5506,          // "* No active timers"
  STR_TIMER_ACTIVE = 5507,        // "* Active timers:"
  STR_TIMER_LINE = 5508,          // "* Timer %s "
  STR_TIMER_NOT_ACTIVE = 5509,    // "* /timer: timer %s not active"
  STR_TIMER_BAD_TIME = 5510,      // "* /timer: invalid time"
  STR_TIMER_ACTIVATED = 5511,     // "* Timer %s activated"
  STR_TIMER_TIMES = 5512,         // "%d time(s) "
  STR_TIMER_MS_DELAY = 5513,      // "%dms delay %s"
  STR_TIMER_DELAY = 5514,         // "%ds delay %s"
  STR_TIMER_NO_MEMORY = 5515,     // "* /timer: unable to allocate timer"
  STR_TIMER_PAUSED = 5516,        // "* Timer %s paused"
  STR_TIMER_RESUMED = 5517,       // "* Timer %s resumed"
};

struct script_timer {
  char name[100];           // at most 90 characters; compared without regard to case
  long interval;            // seconds, or milliseconds for millisecond and high-resolution timers
  long repetitions;         // firings left: 0 for ever, -1 finished (removed after its run)
  int running;              // non-zero while its command runs
  int hour, minute;         // the time of day it starts at, -1 when none
  int catch_up;             // "c": missed firings are made up
  int run_mode;             // the mode handed to command_run_line
  int milliseconds;         // a millisecond (or high-resolution) timer
  UINT mm_event;            // non-zero for a high-resolution timer
  UINT_PTR win_timer_id;    // the Windows timer of a millisecond timer, 0 when none
  DWORD last_tick;          // the clock value the next delay is measured from
  HWND window;              // where it was made (the Status window when that is gone)
  int show;                 // messages about it are printed
  int offline;              // it runs without a server connection
  int paused;
  char command[TIMER_COMMAND_SIZE];
  script_file_rec* script_file;  // the script file whose code made it, or NULL
  unsigned scan_mark;       // the firing scan that last looked at it
  script_timer* next;
};

// Every timer; a timer with an integer name stands before the first one whose name is a
// larger integer, any other is appended.
extern script_timer* script_timer_list;

// The clock (milliseconds) and the local time the timers read; tests replace them.
extern DWORD (*timer_clock)();
extern void (*timer_local_time)(SYSTEMTIME* time);

// Fires the due timers: with no timer the second timers (the one-second tick), else that
// millisecond or high-resolution timer.
void timer_fire(script_timer* timer);
// Runs a timer's command at once (/timer -e); nothing when it is missing or already running.
void timer_run(script_timer* timer, int source_mode);
// 1 stops all timers (shut-down); 2 removes the finished timers; 3 removes the timers that
// are not offline timers (a server connection begins or ends). A running timer is marked
// finished instead of being freed.
void timer_stop(int mode);
// Unlinks and frees a timer, with its Windows or multimedia timer.
void timer_free(script_timer* timer);
// 1 when the pointer is a timer of the list.
int timer_is_valid(const script_timer* timer);
// The timer of a name (not finished), or NULL.
script_timer* timer_find(const char* name);
// The name of the timer whose command is running ($ctimer), "" when none.
void timer_current_name(char* buffer, size_t size);
// With a name, remembers it; without, copies the remembered one ($ltimer).
void timer_last_name(const char* name, char* buffer, size_t size);
// The SetTimer callback of millisecond timers.
void CALLBACK timer_proc(HWND window, UINT message, UINT_PTR id, DWORD time);
// The multimedia callback: posts TIMER_MM_MESSAGE to the main window once until it is handled.
void CALLBACK timer_mm_proc(UINT id, UINT message, DWORD_PTR user, DWORD_PTR a, DWORD_PTR b);
// TIMER_MM_MESSAGE: fires the due high-resolution timers.
void timer_mm_dispatch();
// Whether a TIMER_MM_MESSAGE is on its way (set by the callback, cleared by the dispatch).
extern volatile LONG timer_mm_posted;

// Commands (handler convention: commands/command_common.h): /timer, /timers and /timerNAME.
int cmd_timer(HWND window, char** argv, char* a, char* b, int send, int show,
              script_file_rec* file);


#include "script/identifier.h"
// Identifier handlers (convention: script/identifier.h).
// $timer(N|name) with .com .time .reps .delay .type .secs .mmt
int id_timer(ID_HANDLER_ARGS);
// $ltimer, $ctimer
int id_ltimer(ID_HANDLER_ARGS);
int id_ctimer(ID_HANDLER_ARGS);
