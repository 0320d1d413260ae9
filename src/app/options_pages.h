// The Options pages served above the window system.
#pragma once

// Adds their hooks to the Options dialog (once, at start-up).
void options_pages_register();

struct line_list;
// The rules of an edit of the Drag Drop page: one "mask:command" a line, blanks around it
// trimmed; a line without a mask before its colon or without a command is dropped.
line_list* options_rules_from_text(const char* text);
