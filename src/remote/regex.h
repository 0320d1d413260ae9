// Regular expressions of the scripts.
#pragma once

// Empties the match slots (start-up, shut-down, script unload).
void regex_free_all(int flag);
