#include "commands/message_commands.h"

#include "commands/handlers.h"

// Not yet available: each reports itself through script_error and fails.
int cmd_me(HWND window, char** argv, char*, char*, int, int) {
  return cmd_not_available(window, argv);
}
int cmd_amsg(HWND window, char** argv, char*, char*, char*, int, int, int) {
  return cmd_not_available(window, argv);
}
int cmd_nick(HWND window, char** argv, char*, int, int) { return cmd_not_available(window, argv); }
int cmd_ctcp(HWND window, char** argv, char*, char*, int, int) {
  return cmd_not_available(window, argv);
}
int cmd_ctcpreply(HWND window, char** argv, char*, char*, int, int) {
  return cmd_not_available(window, argv);
}
int cmd_describe(HWND window, char** argv, char*, char*, int, int) {
  return cmd_not_available(window, argv);
}
int cmd_msg(HWND window, char** argv, char*, char*, int, int) {
  return cmd_not_available(window, argv);
}
int cmd_notice(HWND window, char** argv, char*, char*, int, int) {
  return cmd_not_available(window, argv);
}
int cmd_omsg(HWND window, char** argv, char*, char*, int, int) {
  return cmd_not_available(window, argv);
}
int cmd_raw(HWND window, char** argv, char*, char*, int, int) {
  return cmd_not_available(window, argv);
}
int cmd_quit(char** argv, char*) { return cmd_not_available(nullptr, argv); }
int cmd_say(HWND window, char** argv, char*, char*, char*, int) {
  return cmd_not_available(window, argv);
}
int cmd_sound(HWND window, char** argv, char*, char*, int, int) {
  return cmd_not_available(window, argv);
}
