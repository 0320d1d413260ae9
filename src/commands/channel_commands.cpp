#include "commands/channel_commands.h"

#include "commands/handlers.h"

// Not yet available: each reports itself through script_error and fails.
int cmd_join(HWND window, char** argv, char*, char*, int) {
  return cmd_not_available(window, argv);
}
int cmd_part(HWND window, char** argv, char*, int) { return cmd_not_available(window, argv); }
int cmd_partall(char** argv, char*, char*, int, int) { return cmd_not_available(nullptr, argv); }
int cmd_ban(HWND window, char** argv, char*, char*, int) { return cmd_not_available(window, argv); }
int cmd_pop(HWND window, char** argv) { return cmd_not_available(window, argv); }
int cmd_list(char** argv, char*) { return cmd_not_available(nullptr, argv); }
int cmd_channel(HWND window, char** argv, char*) { return cmd_not_available(window, argv); }
int cmd_server(HWND window, char** argv, char*, char*, int) {
  return cmd_not_available(window, argv);
}
int cmd_disconnect() {
  static char name[] = "disconnect";
  char* argv[] = {name, nullptr};
  return cmd_not_available(nullptr, argv);
}
int cmd_localinfo(char** argv, char*) { return cmd_not_available(nullptr, argv); }
int cmd_uwho(char** argv, char*) { return cmd_not_available(nullptr, argv); }
int cmd_notify(HWND window, char** argv, char*, int) { return cmd_not_available(window, argv); }
int cmd_dns(HWND window, char** argv, char*, int, int) { return cmd_not_available(window, argv); }
int cmd_finger(char** argv, int) { return cmd_not_available(nullptr, argv); }
int cmd_ial(HWND window, char** argv, char*, char*, int, int) {
  return cmd_not_available(window, argv);
}
int cmd_ignore(HWND window, char** argv, char*, char*, int, int) {
  return cmd_not_available(window, argv);
}
int cmd_auser(HWND window, char** argv, char*, char*, int, int, int) {
  return cmd_not_available(window, argv);
}
int cmd_ruser(HWND window, char** argv, char*, char*, int, int) {
  return cmd_not_available(window, argv);
}
int cmd_rlevel(HWND window, char** argv, char*, char*, int) {
  return cmd_not_available(window, argv);
}
int cmd_flush(HWND window, char** argv, char*, char*, int) {
  return cmd_not_available(window, argv);
}
int cmd_ulist(HWND window, char** argv, char*, char*) { return cmd_not_available(window, argv); }
int cmd_dlevel(HWND window, char** argv, char*, int) { return cmd_not_available(window, argv); }
int cmd_aop(HWND window, char** argv, char*, char*, int, int) {
  return cmd_not_available(window, argv);
}
int cmd_avoice(HWND window, char** argv, char*, char*, int, int) {
  return cmd_not_available(window, argv);
}
int cmd_protect(HWND window, char** argv, char*) { return cmd_not_available(window, argv); }
int cmd_updatenl(char*, char*) {
  static char name[] = "updatenl";
  char* argv[] = {name, nullptr};
  return cmd_not_available(nullptr, argv);
}
