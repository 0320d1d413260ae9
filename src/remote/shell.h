// Shell registration, web browser and mail program.
#pragma once

#include <windows.h>

#include "core/settings.h"  // browser_path, mail_program_path

// Fills the mail program path from the shell when it is empty or names no file.
void mail_program_default(char* path);

// Registers the chat-file type and, on the newer shell, the irc: protocol and the uninstall
// entry. 1 when every value was written, 0 at the first failure.
int shell_register();

// The program path of a shell command line ("\"path\" options" or "path.exe options") into
// out (MAX_PATH bytes, lower-cased) when it names an existing file; out is left as it was
// otherwise.
void shell_command_exe_path(const char* command_line, char* out);
// Keeps browser_path when it names an existing file; otherwise fills it from the shell's
// http (or htmlfile) open command, or leaves it empty.
void browser_default_command();
// Opens a mail address: the mail program is started with "mailto:" and the address (with
// "-T" and the bare address for a program whose path holds "winpm"), or, without a mail
// program, the "mailto:" address goes to the shell. The address is one quoted parameter and
// is never run as a script line.
void mail_address_open(const char* address);
// 1 when an address may be handed to the mail program: not empty, and without blanks,
// quotes, "$", "%", "|" or control characters.
int mail_address_safe(const char* address);

// What a text is as an address: 1 a dotted numeric address (four numbers, three dots) or a
// mask of digits, dots and wildcards; 2 a mask of only wildcards and dots; 0 anything else
// (a host name, three numbers with two dots).
int address_class(const char* text);
