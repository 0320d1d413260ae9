// Script, file and program commands (/alias is the alias module's; /load and its kin are in
// commands/remote_commands.h): /flushini, /return, /copy, /remove, /rename, /mkdir, /run,
// /help, /beep, /speak, /dde, /dcc, /fserve, /resetidle. Handler convention:
// commands/command_common.h.
#pragma once
#include <windows.h>

#include <cstddef>

struct event_frame_rec;

// String-table ids (res/strings_winds.rc).
enum {
  STR_COPY_EXISTS = 15201,    // "* /copy: file exists '%s'"
  STR_COPY_DONE = 15202,      // "*** Copied '%s' to '%s'"
  STR_COPY_FAILED = 15203,    // "*** /copy: unable to copy '%s' to '%s'"
  STR_REMOVE_DONE = 15204,    // "*** Removed '%s'"
  STR_REMOVE_FAILED = 15205,  // "*** /remove: unable to remove '%s'"
  STR_REMOVE_MISSING = 15206, // "*** /remove: no such file '%s'"
  STR_RENAME_DONE = 15207,    // "*** Renamed '%s' to '%s'"
  STR_RENAME_FAILED = 15208,  // "*** /rename: unable to rename '%s' to '%s'"
  STR_MKDIR_FAILED = 15209,   // "*** /mkdir: unable to create '%s'"
  STR_RMDIR_FAILED = 15210,   // "*** /rmdir: unable to remove '%s'"
};

int cmd_flushini(char** argv, char* a);
// /return [value]: the parameters joined go to l; returns 3.
int cmd_return(char** argv, char* l);
int cmd_copy(HWND window, char** argv, char* a, char* b, int show);
int cmd_remove(HWND window, char** argv, char* a, char* b, int show);
int cmd_rename(HWND window, char** argv, char* a, char* b, int show);
// /mkdir (code 0), /rmdir (code 1).
int cmd_mkdir(char** argv, char* a, char* b, int code);
int cmd_run(char** argv, char* a, char* b);
// /help (code 0), /winhelp (code 1).
int cmd_help(char** argv, char* a, char* b, int code);
int cmd_beep(char** argv);
int cmd_speak(char** argv, char* a);
int cmd_dde(char** argv, char* a);
int cmd_dcc(HWND window, char** argv, char* a, char* b, int send, int show, event_frame_rec* frame);
int cmd_fserve(char** argv, char* a, char* b, int send, int show);
int cmd_resetidle(char** argv);

// ---- pieces of the handlers, exposed for their tests
// Copies one file so that a failure leaves the target as it was: the new contents are made
// in a temporary file beside the target (with append, the target's old contents first) and
// put in its place only when complete. A file copied onto itself is refused. 0, or a
// FILE_COPY_ code (core/util.h).
int file_copy_safe(const char* source, const char* target, int append);
// The command line /run gives a program it starts directly: the quoted program path, then
// the parameters as one string. Always terminates out.
void run_command_line(const char* program, const char* parameters, char* out, size_t size);
