// What the server's handlers ask of the user lists and the actions kept above the connection:
// set at start-up (app/hooks.cpp). An unset entry does nothing and answers 0.
#pragma once
#include <windows.h>

struct irc_user_hooks_rec {
  // 1 when the nick is protected in the channel (a de-op or kick of it is answered).
  int (*protected_user)(const char* channel, const char* nick);
  // A USERHOST reply ("" for one that named nobody): 1 when it answered a USERHOST line the
  // user sent (the reply is then shown), 0 when it completed the program's own requests.
  int (*userhost_reply)(const char* reply);
  // Asks the server for a nick's address so that a finger starts once it is known (host_form:
  // the finger was given as a host, with "@" or blanks); 1 when asked.
  int (*finger_address)(const char* nick, HWND window, int host_form);
  // The nick is not on IRC: /play to it stops.
  void (*play_stop_nick)(const char* nick);
};
extern irc_user_hooks_rec irc_user_hooks;

// The protect list's answer (0 while unset).
inline int irc_user_protected(const char* channel, const char* nick) {
  return irc_user_hooks.protected_user && irc_user_hooks.protected_user(channel, nick) ? 1 : 0;
}
