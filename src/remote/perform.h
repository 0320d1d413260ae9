// Perform and rejoin on connect.
#pragma once
#include "core/line_list.h"

// The Perform list: command lines run after each successful connection, and its switch.
extern line_list* perform_list;
extern int perform_enabled;

// Reads [Perform] ("n0", "n1", ... until a key is missing); an empty list switches Perform
// off.
void perform_load();
// Writes the list back (the section is deleted and rewritten).
void perform_save();
// WM_PERFORM_CONNECT: the CONNECT event, the Perform list, the rejoins and the Channels Folder's
// joins.
void perform_on_connect();
