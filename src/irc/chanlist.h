// Channels List: the replies to LIST shown in the "Channels List" window, filtered by the
// criteria of the List Channels dialog and saved to the network's list file.
#pragma once
#include <windows.h>
#include <cstdio>
#include <string>
#include <vector>

struct chanlist_criteria {
  std::string match_text;   // wildcard text; empty lists every channel
  int match_topics = 0;     // the match text is tested against "channel topic"
  int min_users = 0;
  int max_users = 9999;
  std::string hide_text;    // wildcard text of the channels to hide
  int hide_enabled = 0;
  int hide_nonalnum = 0;
  int lock = 0;             // the criteria are kept between lists (and in the settings)
  std::string list_file = "channels.txt";
};
extern chanlist_criteria chanlist_options;

struct chanlist_state {
  int listing = 0;          // 2 while replies are being received
  int shown = 0;
  int total = 0;
  int since_title = 0;
  DWORD title_tick = 0;
  FILE* file = nullptr;     // the list file being written
  int write_off = 0;        // writing the list file is switched off
  int stop_sent = 0;        // "LIST stop" was sent in this listing
};
extern chanlist_state chanlist_status;

// Reads section [channelslist] at start-up.
void chanlist_load_settings();
void chanlist_save_settings();

// The Channels List window, 0 when it is not open.
extern HWND channels_list_window;
// 1 while the channels list is being received from the server.
extern int chanlist_receiving;

// Frame command 106: the List Channels dialog.
void chanlist_dialog_open();

// The sort key of the Channels List window: 0 name, 1 users, 2 topic.
extern int chanlist_sort_key;
// Closes the channel-list file of a running request (the connection ended).
void chanlist_file_close();

// Sends the LIST request: with parameters "LIST %s", else the form the server's features
// allow for the user bounds. The line is built by chanlist_request_line.
void chanlist_request(const char* parameters);
std::string chanlist_request_line(const char* parameters, const chanlist_criteria& criteria,
                                  unsigned feature_bits);

// 1 when a listing's title is due after a reply: after 50 replies since the last update,
// or more than 100 ms. After the first update of a listing the 50 replies count only once
// 25 ms have passed, so that a burst of replies repaints the caption at most 40 times a
// second.
int chanlist_title_due(int since_title, DWORD elapsed_ms, int updated_in_listing);

struct irc_message;
// The replies of a listing: its start, one channel, its end. A channel's reply has the
// channel in word 3, its users in `users_word` and its topic from `topic_word` on (the
// reply's row says which).
void chanlist_list_start(irc_message* message);
void chanlist_add_reply(irc_message* message, int users_word, int topic_word);
void chanlist_list_end(irc_message* message);

// One channel against the criteria: keep (shown) and save (written to the file).
struct chanlist_verdict {
  int valid;   // the name passed the checks
  int keep;
  int save;
};
chanlist_verdict chanlist_filter(const char* channel, int users, const char* topic,
                                 const chanlist_criteria& criteria);
// The window's tab stops (in average character widths) for channel names of up to
// `name_length` characters: the name column, then the users, then every 8.
void chanlist_tab_stops(size_t name_length, int* stops, int count);
// 1 when the name may be listed: 2 to 50 characters, a channel prefix first, no blank,
// comma, TAB or control character.
int chanlist_name_valid(const char* channel);

// The list file of a network from a welcome text (001) or a network name (005): "%s.txt"
// when a network is found and its name is safe (letters, digits, "-", "_", at most 50),
// else "channels.txt".
std::string chanlist_network_file(const char* text);
// The welcome text (001) of a connection: the list file becomes the one of the network it
// names ("channels.txt" when it names none); a network name the server gives later (005)
// goes before it.
void chanlist_welcome_text(const char* text);
// 1 when a list file name is "<name>.txt" with a safe name (it stays in the program folder).
int chanlist_file_name_valid(const char* file);
// The list file in use (a safe name in the program folder).
std::string chanlist_current_file();

// Shows the saved list file in the window without asking the server.
void chanlist_window_fill();
// The window's lines sorted again by `chanlist_sort_key` and put back in its list box; the
// saved list file is shown when nothing is cached.
void chanlist_window_sort();
// Puts the cached lines into a list box, letting the window messages through every few
// tens of milliseconds so that the program keeps answering; a clear or a newer refill ends
// an unfinished one.
void chanlist_listbox_refill(HWND window, HWND box);
// Lets the waiting window messages through, up to the next server notification, so that
// the program keeps answering during long work (the Links List's fill uses it too).
void chanlist_messages_let_through();
// Replies that print nothing, coming in one long read: asks the server reader to let the
// window messages through when a slice of time has passed (now: GetTickCount()).
void chanlist_reader_pump_ask(DWORD now);
// Empties the window and its lists.
void chanlist_window_clear();
// The lines shown in the window (cached for sorting and saving).
extern std::vector<std::string> chanlist_lines;
// Writes the shown list to a file in the list file's format; 1 when written.
int chanlist_write_file(const char* path);
// The channel name of a shown line (the text up to the first TAB, the leading blank skipped).
std::string chanlist_line_channel(const char* line);
// The channels list's own menu command (id 1300 onward); 1 when it did something. Id 0 asks
// for the listing state: 0 none, 2 a stop may be sent, 3 a stop was sent.
int chanlist_popup_command(HWND window, int id);
