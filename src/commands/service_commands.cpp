#include "commands/service_commands.h"

#include "commands/handlers.h"

// Not yet available: each reports itself through script_error and fails.
int cmd_notify(HWND window, char** argv, char*, int) { return cmd_not_available(window, argv); }
int cmd_dns(HWND window, char** argv, char*, int, int) { return cmd_not_available(window, argv); }
int cmd_finger(char** argv, int) { return cmd_not_available(nullptr, argv); }
int cmd_identd(HWND window, char** argv, char*, int) { return cmd_not_available(window, argv); }
int cmd_firewall(HWND window, char** argv, char*, int) { return cmd_not_available(window, argv); }
int cmd_flood(char** argv, char*, int) { return cmd_not_available(nullptr, argv); }
