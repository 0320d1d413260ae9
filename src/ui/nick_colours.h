// Nick colours.
#pragma once

// Reads [cnicks] at start-up.
void cnick_load();

void cnick_save();
void cnick_free_all();
// Gives every nick of every channel's nick list the colour its rules now give.
void cnick_recolour_all();
// Re-colours one user in every channel nick list where it appears: a "nick!user@host" text
// (or a bare nick) is cut at "!".
void cnick_match_for_user(const char* address);

#include <windows.h>
// Commands (handler convention: commands/handlers.h). Not yet available.
int cmd_cnick(HWND window, char** argv, char* a, char* b, int show);

#include "script/identifier.h"
// Identifier handlers (convention: script/identifier.h). Not yet available.
int id_cnick(ID_HANDLER_ARGS);

// The text a message line shows for a nick in a window (a buffer the next call overwrites).
const char* nick_coloured_text(HWND window, const char* nick);
