// What every built-in command handler has in common.
//
// A handler is named cmd_ and the command. It receives, in this order, the window the
// command runs in, cmd_argv (argv[0] the command name as typed, lower-cased; argv[1..] the
// words of the evaluated line, each keeping the blanks that stood before it; then NULL
// entries), and the values the command table lists for it (work buffers of 999 usable
// bytes, a variant code, the source mode, the show flag ...). It returns 1 (done) or 0
// (failed: the error is in error_text through script_error and the running script stops).
// Switch groups are words beginning with "-"; each handler tests its own letters with
// argv_switch_has and ignores the others. The argument helpers the handlers share with the
// interpreter are in script/command_args.h.
#pragma once
#include <windows.h>
#include <cstddef>
#include "script/command_args.h"
