// Shell registration, web browser and mail program.
#pragma once

#include <windows.h>

extern char browser_path[MAX_PATH];        // [files] "browser", kept lower case
extern char mail_program_path[MAX_PATH];   // [files] "emailer", kept lower case

// Fills the mail program path from the shell when it is empty or names no file.
void mail_program_default(char* path);

// Registers the chat-file type, the irc: protocol and the uninstall entry.
int shell_register();
