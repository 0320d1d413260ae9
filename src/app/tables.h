// The interpreter's tables, installed at start-up before anything runs a command: the
// built-in commands with the two fallbacks of a line (the server pass-through and plain
// text), and the built-in identifiers.
#pragma once

void tables_install();
