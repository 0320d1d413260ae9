// Channels List: criteria and listing.
#pragma once
#include <windows.h>

// Reads section [channelslist] at start-up.
void chanlist_load_settings();

// The Channels List window, 0 when it is not open.
extern HWND channels_list_window;
// 1 while the channels list is being received from the server.
extern int chanlist_receiving;

// Frame command 106: the channels list dialog.
void chanlist_dialog_open();

// The sort key of the Channels List window: 0 name, 1 users, 2 topic.
extern int chanlist_sort_key;
// Closes the channel-list file of a running request (the connection ended).
void chanlist_file_close();

struct irc_message;
// Replies 321 and 811 (list start), 322 and 812 (one channel), 323 and 817 (list end).
void chanlist_list_start(irc_message* message);
void chanlist_add_reply(irc_message* message);
void chanlist_list_end(irc_message* message);
