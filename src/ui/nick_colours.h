// Nick colours.
#pragma once

// Reads [cnicks] at start-up.
void cnick_load();

void cnick_save();
void cnick_free_all();
