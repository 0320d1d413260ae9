#include "commands/join.h"

int join_pending_flags;

// Not yet available: pending joins come with the channel commands.
void join_pending_take(const char*) { join_pending_flags = 0; }
// Not yet available: pending joins come with the channel commands.
void join_pending_add(const char*, int) {}
