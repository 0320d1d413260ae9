// Hotlinks and activity marking.
#pragma once

// Sets or restores the pointer shape; with reset, forgets the hotlink. 1 when it changed.
int hotlink_set_cursor(int reset);
