// Notify list: nicks whose presence on IRC the user follows, by a WATCH list on servers that
// keep one, else by polling with ISON; any message from a listed nick counts as a sighting.
#pragma once
#include <windows.h>

#include <ctime>

#include "core/line_list.h"

constexpr int NOTIFY_NICK_MAX = 70;
constexpr int NOTIFY_NOTE_MAX = 90;
constexpr int NOTIFY_ADDRESS_MAX = 511;
// Longest ISON or WATCH line before it is cut.
constexpr int NOTIFY_LINE_MAX = 450;

enum { NOTIFY_WHOIS = 4 };  // flags: a WHOIS when the nick appears ("+" in the stored form)
enum { NOTIFY_NOT_SEEN = 0, NOTIFY_ON_IRC = 1, NOTIFY_LEFT = 2 };

struct notify_entry {
  char nick[NOTIFY_NICK_MAX + 1];
  char note[NOTIFY_NOTE_MAX + 1];
  char sound[MAX_PATH];
  int flags;
  int state;                 // NOTIFY_*
  time_t seen_time;          // when it was seen on IRC
  int answered;              // the current poll has answered for it
  char address[NOTIFY_ADDRESS_MAX + 1];  // the last known address, "" when unknown
  notify_entry* next;
};

// The list in load order.
extern notify_entry* notify_list;
// Set while the server keeps a WATCH list for the client.
extern int notify_watch_mode;
// The pending ISON lines; a node's tag is 1 once sent.
extern line_list* notify_pending;
// Seconds counted towards the next poll.
extern int notify_counter;
// While NOTIFY or UNOTIFY is raised for an entry: its nick and its user@host ("" when
// unknown); NULL otherwise. The line that told of it may be the server's answer.
extern const char* notify_event_nick;
extern const char* notify_event_address;

// Reads section [notify] ("n0", "n1", ...) into the notify list at start-up.
void notify_settings_load();
// Adds an entry from its stored form ("[+]nick[ NOTE:note][ WAVE:sound]"). The entry, or
// NULL (an empty nick, a nick already listed, or no memory: then the script error).
notify_entry* notify_add(const char* text);
// Removes the nick's entry; 1 when it was listed.
int notify_remove(const char* nick);
// The entry of a nick (case-insensitive), or NULL.
notify_entry* notify_find(const char* nick);
int notify_count();
// The stored form of an entry into out.
void notify_entry_text(const notify_entry* entry, char* out, size_t size);

// Opens the "Notify List" window; hidden 1 opens it (or keeps it) hidden.
void notify_window_open(int hidden = 0);
// Refills the window (when open) and its title "Notify List (%d/%d)".
void notify_window_refresh();
// Closes the "Notify List" window when it is open (the connection ended).
void notify_window_close();
// The show-all switch of the window: 1 every entry, 0 only those on IRC.
extern int notify_show_all;
// The notify list window's menu command; 1 when it did something.
int notify_popup_command(HWND window, int id);
void notify_list_save();
void notify_list_free();

// The seconds between two polls: the number of entries, but at least 30.
int notify_interval();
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
// A nick left IRC.
void notify_nick_left(const char* nick);
// The server said the nick is not on IRC (reply 401).
void notify_nick_absent(const char* nick);
// Prints the report of an entry (on IRC, or left) and plays its sound.
void notify_report(notify_entry* entry);
// Reply 303: settles the pending ISON line of the poll. 1 when the reply answered the poll
// (the notify list shows it), 0 when it answers the user's own ISON.
int notify_ison_reply(irc_message* message);
// Replies of the WATCH list, their nick in word 3: a watched nick is on IRC (its user and
// host in words 4 and 5, "*" for none), has left, and the end of the list.
void notify_watch_seen(irc_message* message);
void notify_watch_left(irc_message* message);
void notify_watch_end(irc_message* message);
// Starts (start 1, end of the MOTD) or continues (each poll) the watch; nothing with notify
// off or while not connected.
void notify_send_watch_list(int start);
// A nick added while connected: "WATCH +nick" in WATCH mode, else the next poll asks.
void notify_send_one(const char* nick);
