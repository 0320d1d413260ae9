#include "script/userhost.h"

void userhost_cancel_all() {}
