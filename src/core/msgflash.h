// Message-waiting flash of the frame and windows, and switchbar button flashing.
#pragma once
#include <windows.h>

// Stops the flash of a window (NULL: the frame).
void msgflash_stop(HWND window);
// Timer 127: one flash step.
void msgflash_tick();
// Timer 140: one switchbar button flash step.
void button_flash_tick();
// Removes every flash entry (shut-down).
void msgflash_remove_all();
