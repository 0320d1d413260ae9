// The uninstaller.
#pragma once

// "-uninstall": removes the program. Returns 0.
int uninstall_run();

// Sets a text value of the program's uninstall entry (HKEY_LOCAL_MACHINE
// "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Varn"). 1 on success.
int uninstall_key_set_value(const char* name, const char* value);
