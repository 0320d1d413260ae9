// Identifiers answered from the state of the editbox, of /play, of the event being run and of
// the DCC chat windows: $ctrlenter, $inpaste, $idle, $pnick, $nick.
#include <cstdio>

#include "core/script_events.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "dcc/chat.h"
#include "remote/editbox_input.h"
#include "remote/play.h"
#include "remote/remote_identifiers.h"
#include "script/id_state.h"

// $ctrlenter: the line was entered with Ctrl held.
int id_ctrlenter(HWND, line_list*, line_list*, char* result, char*, char*, identifier_run*) {
  return id_result_truth(result, editbox_key_control);
}

// $inpaste: the lines did not come from the Enter key (a pasted block).
int id_inpaste(HWND, line_list*, line_list*, char* result, char*, char*, identifier_run*) {
  return id_result_truth(result, editbox_key_pasted);
}

// $idle: the seconds since the user last entered a line.
int id_idle(HWND, line_list*, line_list*, char* result, char*, char*, identifier_run*) {
  std::snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%ld", input_idle_seconds());
  return 2;
}

// $pnick: the target of the request that plays; empty when none does.
int id_pnick(HWND, line_list*, line_list*, char* result, char*, char*, identifier_run*) {
  if (play_queue) return id_result_cut(result, play_queue->target);
  return 2;
}

int id_nick_plain(HWND, line_list*, line_list*, char* result, char*, char*, identifier_run* run) {
  // In an event: the event's nick; in a DCC chat or file-server window: the partner's.
  if (run->frame) {
    char value[TEXT_MAX];
    int r = id_event_context("$nick", value, run->frame);
    if (r < 0) return 0;
    if (r == 1) str_copy(result, value, IDENTIFIER_VALUE_MAX + 1);
    if (r != 2) return 2;
  }
  window_rec* rec = window_find_by_hwnd(run->window);
  if (rec && rec->type == WINDOW_QUERY &&
      (rec->subtype == QUERY_CHAT || rec->subtype == QUERY_FSERV)) {
    dcc_chat_rec* chat = dcc_chat_find(rec->name);
    if (chat) str_copy(result, chat->nick, IDENTIFIER_VALUE_MAX + 1);
  }
  return 2;
}
