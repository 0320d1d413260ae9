// The start-up load of every setting, the frame placement and the first-run folder check.
#pragma once

// Reads the configuration file into the values of core/settings.h and hands every module
// its own sections.
void settings_load();
// Writes the frame's placement to [windows] "main".
void settings_save_main_placement();
// On a first run, offers to make the "logs" and the "sounds" folders.
void settings_check_dirs();
void settings_check_dirs2();
