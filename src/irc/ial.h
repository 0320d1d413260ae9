// Internal address list.
#pragma once

// Empties the list; at_exit 1 at shut-down, 0 at start-up and disconnect.
void ial_clear(int at_exit);
