// The help file "varn.hlp" of the program folder. help_show (core/util.h) opens it at a key,
// or at its contents without one; help_show_topic at a topic number. When the file is
// missing neither starts anything: "* Unable to open '%s'" with its path goes to
// help_missing_report instead.
#pragma once

// Opens the help file at a topic number; 0 when it is missing (reported), else 1.
int help_show_topic(unsigned long topic);
// Where a missing help file is reported (the window system sets it at start-up to print in
// the Status window); NULL reports nothing.
extern void (*help_missing_report)(const char* text);
// The help file's full path into out (MAX_PATH bytes).
void help_file_path(char* out);
