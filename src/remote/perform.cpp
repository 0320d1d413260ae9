/*
 * Loads the Perform list from the [Perform] section of the settings file, saves it back, and runs
 * the sequence that follows a successful connection. That sequence raises the CONNECT event for
 * scripts, makes the speech announcement, runs each Perform line in the status window, sends a
 * JOIN for every channel window waiting to rejoin, and hands the rest to the Channels Folder.
 * perform_enabled is true only when the option is on and the list has lines. perform_on_connect
 * reads it after the event, so a CONNECT line that changes the switch takes effect at once.
 */
#include "remote/perform.h"

#include <cstdio>
#include <cstring>

#include "core/speech_hooks.h"
#include "core/app.h"
#include "core/ids.h"
#include "core/options_irc.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "irc/chanfolder.h"
#include "irc/channel.h"
#include "irc/server.h"
#include "remote/events.h"
#include "script/command.h"
#include "ui/colours.h"

// Owned here: each load frees the old list before reading the new one, and a list with no lines is
// NULL.
line_list* perform_list;
int perform_enabled;

namespace {
constexpr int EVENT_CONNECT = 12;
constexpr int STR_REJOINING = 3513;
}  // namespace

void perform_load() {
  line_list_free(perform_list);
  perform_list = ini_read_list("Perform", "n", nullptr, ini_path, INI_LIST_PLAIN);
  // The option is written back, so a Perform switch left on with an empty list reads as off
  // afterwards.
  perform_enabled = option_get(OPT_PERFORM) && perform_list != nullptr;
  option_set(OPT_PERFORM, perform_enabled);
}

void perform_save() {
  WritePrivateProfileStringA("Perform", nullptr, nullptr, ini_path);
  ini_write_list("Perform", "n", perform_list, ini_path);
}

void perform_on_connect() {
  if (remote_enabled()) {
    // Cleared first so a halt left over from an earlier event cannot stop this one.
    event_halt_flag = 0;
    event_trigger(nullptr, "CONNECT", EVENT_CONNECT, 0);
  }
  agent_speak_group_event(AGENT_GROUP_OTHER, AGENT_OTHER_CONNECTION, AGENT_EVENT_CONNECT,
                          network_name, server_connection.server_name, server_own_nick());
  // A CONNECT line may have switched Perform off: read the switch after the event.
  if (perform_enabled) {
    // Blank and text-less entries are skipped; each other line runs as a command in the status
    // window.
    for (line_list* node = perform_list; node; node = node->next)
      if (node->text && node->text[0])
        command_run_line(status_window, node->text, nullptr, 1, nullptr, nullptr);
  }
  // Without rejoining, the windows stay open, not joined, for the user to join again.
  for (window_rec* rec = window_list; rec && !option_get(OPT_NO_REJOIN_ON_CONNECT); rec = rec->next) {
    // Only channel windows marked for rejoin are touched; joined or parted channels are left
    // alone.
    if (rec->type != WINDOW_CHANNEL || rec->joined != CHANNEL_STATE_REJOIN) continue;
    // The window is set to joining with its per-join counters cleared, so it starts as a fresh
    // join.
    rec->joined = CHANNEL_STATE_JOINING;
    rec->not_joined = 0;
    rec->mode_requests = 0;
    rec->channel_counter = 0;
    channel_update_title(rec);
    if (rec->hwnd) {
      char text[TEXT_MAX];
      window_print(rec->hwnd, string_table_get(STR_REJOINING, text), colour_info);
    }
    char line[TEXT_MAX];
    // channel_text2 goes after the name as a second JOIN parameter only when it has text.
    if (rec->channel_text2[0])
      snprintf(line, sizeof line, "JOIN %s %s\n", rec->name, rec->channel_text2);
    else
      snprintf(line, sizeof line, "JOIN %s\n", rec->name);
    server_send_line(line, 0);
  }
  chanfolder_join_all(status_window);
  // "Pop up folder on connect".
  if (chanfolder_popup_on_connect() && main_window)
    PostMessageA(main_window, WM_COMMAND, CMD_CHANNELS_FOLDER, 0);
}
