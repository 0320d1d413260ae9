// Voice commands.
#pragma once

// Stops voice commands (shut-down).
void vcmd_stop();
