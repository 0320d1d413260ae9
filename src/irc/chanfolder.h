// Channels Folder: the user's favourite channels, kept in section [chanfolder] as "n0",
// "n1" ... with comma-separated fields: channel, "description", key, network, auto-join ("1"),
// minimise ("1").
#pragma once
#include <windows.h>
#include <cstddef>
#include <string>
#include <vector>

// Frame command 105: opens the folder dialog unless it is open.
void chanfolder_open();
// After connecting: joins the entries marked for auto-join.
void chanfolder_join_all(HWND window);

// Field `position` (1-based) of an entry into out (size bytes): the description's quotes
// removed, surrounding blanks skipped; an absent field gives "".
void chanfolder_parse_entry(const char* entry, int position, char* out, size_t size);

struct chanfolder_entry {
  std::string channel, description, key, network;
  int auto_join = 0;
  int minimise = 0;
};
chanfolder_entry chanfolder_entry_from(const char* text);
// The entry's value with every field it holds (the Add and Edit dialog's form).
std::string chanfolder_entry_text(const chanfolder_entry& entry);
// A channel name as joined: "#" put in front of a name without a channel prefix.
std::string chanfolder_channel_name(const char* name);

// The entries in order (the old [channels] section is moved over first when [chanfolder]
// is empty).
std::vector<std::string> chanfolder_read();
// Writes the list to [chanfolder] as "n0" upward and removes the keys beyond it.
void chanfolder_save(const std::vector<std::string>& list);
// Moves the entries of the old [channels] section into [chanfolder] when that holds none.
void chanfolder_migrate();
// Adds one entry at the end of the folder (the channels list's "Add to folder").
void chanfolder_add(const char* channel, const char* description);

// The JOIN lines that auto-joining sends for the entries, on the network (network name or
// server group; empty for none) with the channels that are already open left out.
std::vector<std::string> chanfolder_join_lines(const std::vector<std::string>& entries,
                                               const char* network, const char* group,
                                               int (*is_open)(const char* channel),
                                               std::vector<std::string>* minimised);
// "Pop up folder on connect".
int chanfolder_popup_on_connect();
