// Voice commands: spoken phrases that raise the VCMD event through the platform's
// voice-command recogniser.
#pragma once
#include <windows.h>
#include <cstddef>
#include "core/line_list.h"

// The phrases added with /vcadd, unique without regard to case, in the order added.
extern line_list* vcmd_phrases;

// Stops voice commands (/vcmd off and shut-down); the phrase list is kept.
void vcmd_stop();
// Shut-down: stops voice commands and frees the phrase list.
void vcmd_shutdown();

// Activates (1) or deactivates (0) the voice-command menu when the active window changes.
void vcmd_menu_activate(int on);

// Splits the phrases of /vcadd and /vcrem at commas and blanks; calls add for each non-empty
// phrase (cut to 949 characters) until it returns 0. 1 when every call returned 1.
int vcmd_phrases_split(const char* text, int (*add)(const char* phrase, void* data), void* data);

// Commands (handler convention: commands/command_common.h): code 0 /vcmd, 1 /vcadd, 2 /vcrem.
int cmd_vcmd(HWND window, char** argv, char* a, char* b, int code, int show);

#include "script/identifier.h"
// Identifier handlers (convention: script/identifier.h).
int id_vc(ID_HANDLER_ARGS);
int id_vcmd(ID_HANDLER_ARGS);
int id_vcmdver(ID_HANDLER_ARGS);
int id_vcmdstat(ID_HANDLER_ARGS);
