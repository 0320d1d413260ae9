#include "ui/hotlink.h"

int hotlink_set_cursor(int) { return 0; }
