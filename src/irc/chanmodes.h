// The channel modes dialog: a channel's topic, simple modes, limit and key, and its ban,
// exception and invite lists, turned into MODE and TOPIC lines.
#pragma once
#include <windows.h>
#include <ctime>
#include <string>
#include <vector>

// Opens the dialog (modeless, one at a time) for a channel window, or brings it to the front
// showing that channel. Each opening asks the server for the channel's lists first; the
// dialog opens when they have come (the frame is told with WM_CHANMODES_OPEN).
void chanmodes_open(HWND channel_window);
// Closes the dialog when it shows the channel of this window.
void chanmodes_close_for(HWND channel_window);
// The open dialog, NULL when none (the message loop gives it its keys).
HWND chanmodes_dialog();

// Lists of the dialog: 0 bans, 1 excepts, 2 invites.
enum { CHANMODES_BANS = 0, CHANMODES_EXCEPTS = 1, CHANMODES_INVITES = 2 };
// One entry of a list reply (367, 348, 346) for the channel of a window.
void chanmodes_list_add(HWND channel_window, int kind, const char* mask, const char* setter,
                        time_t when);
// A list request of the dialog ended (368, 349, 347, 380, 472) or was refused (482, 485):
// once every request has ended the frame is told to open the dialog (WM_CHANMODES_OPEN).
void chanmodes_request_end(HWND channel_window);

// Asks the server for the channel's lists (bans, and excepts and invites when the server has
// those modes). 0 while an earlier request is still being answered.
int chanmodes_request_all(HWND channel_window);
// Asks for one list: "MODE %s +b", "+e" or "+I".
void chanmodes_request_list(int kind);

// ---- the lines the dialog sends
// Masks per MODE line: the server's MODES value, else by network (efnet 4; undernet, dalnet,
// starchat 6; else 3).
int chanmodes_batch_size(int modes_given, int modes_per_line, const char* network);
// The lines that remove masks of one list in batches.
std::vector<std::string> chanmodes_remove_lines(const char* channel, int kind,
                                                const std::vector<std::string>& masks, int batch);
// "MODE %s -b+b %s %s" (or e, I): one entry replaced.
std::string chanmodes_edit_line(const char* channel, int kind, const char* old_mask,
                                const char* new_mask);

struct chanmodes_values {
  std::string topic;
  std::string modes;   // the simple mode letters set ("nt")
  int limit_on = 0;
  int limit = 0;
  int key_on = 0;
  std::string key;
};
// The TOPIC and MODE lines that turn the channel's values (before) into the dialog's (after).
std::vector<std::string> chanmodes_apply_lines(const char* channel, const chanmodes_values& before,
                                               const chanmodes_values& after);
// A list entry as shown: "mask\tsetter date" with the date "mmm doo h:nntt", and
// " [Auto-unban in %s]" when an unban of the mask is pending (seconds_left > 0).
std::string chanmodes_entry_line(const char* mask, const char* setter, time_t when,
                                 int seconds_left);
