// Notify list.
#pragma once

// Reads section [notify] ("n0", "n1", ...) into the notify list at start-up.
void notify_settings_load();

// Opens the "Notify List" window.
void notify_window_open();
void notify_list_save();
void notify_list_free();

// One second of the notify poll: counts up and sends the watch list at the interval.
void notify_tick();
// Marks every entry as not seen (connect and disconnect).
void notify_reset();
// Refreshes the address of the nick's entry (NULL: of every entry) from the internal
// address list.
void notify_update_address(const char* nick);

struct irc_message;
// A nick is on IRC (a reply or any message from it).
void notify_nick_seen(const char* nick);
// The server said the nick is not on IRC (reply 401).
void notify_nick_absent(const char* nick);
// Reply 303: settles the pending ISON line of the poll. 1 when the reply answered the poll
// (the notify list shows it), 0 when it answers the user's own ISON.
int notify_ison_reply(irc_message* message);
// Replies 600 to 608 of the WATCH list.
void notify_watch_reply(irc_message* message);
// Starts (start 1, end of the MOTD) or continues the watch; does nothing with notify off.
void notify_send_watch_list(int start);
