// What the command handlers of every floor share with the interpreter: the words of cmd_argv
// (core/argv.h), the windows a printing command accepts and the error of a number that does
// not fit.
#pragma once
#include <windows.h>
#include "core/argv.h"

// Window kinds printing commands accept; others are replaced by the Status window.
// 1 for Status, channel, query (and chat / file-server) and custom windows.
int window_is_printable(HWND window);

// String-table id (res/strings_script.rc).
enum { STR_NUMBER_RANGE = 1032 };   // "* /%s: number out of range: %s"

// The script error of a number a command cannot hold: "* /%s: number out of range: %s"
// (command, the number as given), left for the executor to show; returns 0.
int number_range_error(const char* command, const char* text);
// An integer word of a command that a 32-bit setting holds: 1 with *out set when the number
// lies within low to high; otherwise the error above is made and 0 returned, so that a number
// too large is refused rather than wrapped round.
int command_number(const char* command, const char* text, long low, long high, long* out);
