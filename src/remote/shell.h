// Shell registration, web browser and mail program.
#pragma once

#include <windows.h>

extern char browser_path[MAX_PATH];        // [files] "browser", kept lower case
extern char mail_program_path[MAX_PATH];   // [files] "emailer", kept lower case

// Fills the mail program path from the shell when it is empty or names no file.
void mail_program_default(char* path);

// Registers the chat-file type, the irc: protocol and the uninstall entry.
int shell_register();

// What a text is as an address: 1 a dotted numeric address (four numbers, three dots) or a
// mask of digits, dots and wildcards; 2 a mask of only wildcards and dots; 0 anything else
// (a host name, three numbers with two dots).
int address_class(const char* text);
