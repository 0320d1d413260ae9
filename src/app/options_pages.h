// The Options pages served above the window system.
#pragma once

// Adds their hooks to the Options dialog (once, at start-up).
void options_pages_register();

struct line_list;
// The rules of an edit of the Drag Drop page: one "mask:command" a line, blanks around it
// trimmed; a line without a mask before its colon or without a command is dropped.
line_list* options_rules_from_text(const char* text);

// The Servers page's DDE server settings applied: the name check, the delay between queued
// requests in ms (-1 keeps it; kept within 10 and 60000), and the server switched on or off
// or moved to the new service name at once; a name that is empty or not one word of printable
// characters keeps the one in use. The [dde] keys are written. 0 when the server could not
// start as asked (the reason is printed in the Status window).
int options_dde_apply(int on, int check_name, const char* name, int delay_ms);

// OK with the Nickname and Alternative fields stored: while connected a changed nick is sent
// as NICK and changes when the server accepts it (as /nick does), else both are the next
// connection's. nick_before is the Nickname the dialog showed when it opened.
void options_nick_apply(const char* nick_before);
