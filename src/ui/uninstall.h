// The uninstaller.
#pragma once

// "-uninstall": removes the program. Returns 0.
int uninstall_run();
