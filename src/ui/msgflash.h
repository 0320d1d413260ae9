// Message-waiting flash of the frame and windows, and switchbar button flashing.
#pragma once
#include <windows.h>
#include <cstddef>

struct window_rec;

constexpr int MSGFLASH_TEXT_SIZE = 260;

// One flashing window, in msgflash_list (appended at the end).
struct msgflash_rec {
  HWND window;                          // the frame or an MDI child
  int sound_mode;                       // 0 none, 1 beep, 2 play sound_file
  char sound_file[MSGFLASH_TEXT_SIZE];  // the sound of the "flash" event
  char title[MSGFLASH_TEXT_SIZE];       // the frame title while flashing (plain text)
  int phase;                            // 0 to 3, advanced by each tick
  int repeat;                           // sound rounds still to give (see msgflash_tick)
  msgflash_rec* next;
};

extern msgflash_rec* msgflash_list;
extern int msgflash_timer_running;    // 1 while frame timer 127 runs
// The sound of a flash, from the sound set for the "Flash" event on the Sounds page: 0 none
// (no sound set, or event sounds switched off), 1 the beep ("Event Beep"), 2 its sound file.
int msgflash_sound_mode();
// Button flashing: the phase (0 or 1) the switchbar draws, and 1 while timer 140 runs.
extern int button_flash_phase;
extern int button_flash_running;
// Allocator of records: calloc-compatible. Tests replace it to make an allocation fail.
extern void* (*msgflash_alloc)(size_t count, size_t size);
// The beep and the sound player of the flash (sound_beep, play_sound_file); tests replace them.
extern void (*msgflash_beep)(int flag);
extern int (*msgflash_play)(const char* path, int flags);

// Starts the flash of a window (NULL: the frame). The active window of the active program
// does not flash, nor the frame while the program is active; a window that is not an MDI
// child flashes the frame. A window that flashes already keeps its record unless restart
// is set, which makes a new one.
void msgflash_start(HWND window, int restart);
// Stops the flash of a window (NULL: the frame); the frame gets its title back.
void msgflash_stop(HWND window);
// The record of a window, or NULL.
msgflash_rec* msgflash_find(HWND window);
// Unlinks and frees a record of the list.
void msgflash_remove(msgflash_rec* rec);
// Timer 127: one flash step of every record.
void msgflash_tick();
// Removes every flash entry (shut-down).
void msgflash_remove_all();

// Button flashing applies to a window: the option is on, it is a channel window or a
// query-family window (the latter only while its flashing switch is 0), and it has activity
// 1 or 2 or a message-waiting record.
int switchbar_flash_eligible(const window_rec* rec);
// Starts timer 140 when a window is eligible.
void button_flash_start();
// Timer 140: one switchbar button flash step.
void button_flash_tick();
