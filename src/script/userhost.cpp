#include "script/userhost.h"

void userhost_cancel_all() {}

// Not yet available: the USERHOST actions come with the user-list commands.
void userhost_reply(const char*) {}
