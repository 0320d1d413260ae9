// The DCC identifiers: $send, $get, $chat, $fserv, $getdir and $dccignore(N|file).
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "dcc/chat.h"
#include "dcc/dcc_common.h"
#include "dcc/dcc_folders.h"
#include "dcc/dcc_identifiers.h"
#include "dcc/get.h"
#include "dcc/send.h"
#include "script/id_state.h"
#include "script/id_system.h"
#include "script/id_text.h"
#include "script/id_window.h"

namespace {

// What $send and $get report of one transfer.
struct transfer_view {
  // Borrowed pointers into the send or get record; the view is used only within one identifier
  // call.
  const char* nick;
  const char* file;
  const char* folder;
  const char* address;
  unsigned long size, done, acked, cps;
  time_t started, ended;
  int complete, active, waiting;
};

transfer_view view_send(const dcc_send_rec* s) {
  return {s->nick, s->file, s->folder, s->address, s->size, s->sent, s->acked, s->cps,
          s->started, s->ended, s->complete, s->state == DCC_SEND_SENDING,
          s->state == DCC_SEND_WAITING};
}

// A get has no acknowledgement count, so done and acked both come from received. waiting covers
// every state from OFFERED through RESUMING in the enum's order.
transfer_view view_get(const dcc_get_rec* g) {
  return {g->nick, g->file, g->folder, g->address, g->size, g->received, g->received, g->cps,
          g->started, g->ended, g->complete, g->state == DCC_GET_RECEIVING,
          g->state >= DCC_GET_OFFERED && g->state <= DCC_GET_RESUMING};
}

int transfer_property(const transfer_view& v, int is_send, line_list* word, char* result) {
  char text[TEXT_MAX];
  // An active transfer is timed up to now, a finished one up to its end time.
  time_t end = v.active ? time_now() : v.ended;
  // An end not after the start gives 0 seconds rather than a wrapped unsigned value.
  unsigned long seconds = end > v.started ? static_cast<unsigned long>(end - v.started) : 0;
  // A send's rate and percentage count acknowledged bytes, not bytes merely sent.
  unsigned long done = is_send ? v.acked : v.done;
  if (id_property_is(word, "file")) return id_result_cut(result, v.file);
  if (id_property_is(word, "path")) return id_result_cut(result, v.folder);
  if (id_property_is(word, "ip")) return id_result_cut(result, v.address);
  if (id_property_is(word, "done")) return id_result_truth(result, v.complete);
  if (id_property_is(word, "status"))
    return id_result_cut(result, v.active ? "active" : v.waiting ? "waiting" : "inactive");
  unsigned long number;
  // Properties tied to one direction fall through to the nick when asked of the other, e.g. "rcvd"
  // on a send.
  if (id_property_is(word, "size")) number = v.size;
  else if (id_property_is(word, "rcvd") && !is_send) number = v.done;
  else if (id_property_is(word, "sent") && is_send) number = v.done;
  else if (id_property_is(word, "lra") && is_send) number = v.acked;
  else if (id_property_is(word, "cps")) number = v.active ? done / (seconds ? seconds : 1) : v.cps;
  else if (id_property_is(word, "pc"))
    number = v.size ? static_cast<unsigned long>(static_cast<unsigned long long>(done) * 100 / v.size)
                    : (v.complete ? 100 : 0);
  else if (id_property_is(word, "secs")) number = seconds;
  else return id_result_cut(result, v.nick);   // no property, or one it does not know
  snprintf(text, sizeof text, "%lu", number);
  return id_result_cut(result, text);
}

}  // namespace

// $send(N|nick) and $get(N|nick)
int id_get(ID_HANDLER_ARGS) {
  (void)run;
  // Until the parameters are evaluated, the step's own result is passed back unchanged.
  int r = id_params_step(window, first, word, work_a, work_b, 1, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  int is_send = id_name_is(word, "send");
  const char* which = identifier_param_text(word, 1);
  long n = 0;
  // A numeric parameter selects the N-th transfer; anything else is matched against nicks.
  int by_number = id_list_number(which, &n);
  long count = 0;
  if (is_send) {
    for (dcc_send_rec* s = dcc_send_list; s; s = s->next) {
      // By number, each listed transfer is counted until the count reaches N. By nick, the first
      // case-insensitive match is taken.
      if (by_number ? ++count != n : _stricmp(s->nick, which)) continue;
      return id_finish(first, word, transfer_property(view_send(s), 1, word, result));
    }
  } else {
    for (dcc_get_rec* g = dcc_get_list; g; g = g->next) {
      // Gets still only offered are neither counted nor matched.
      if (g->state == DCC_GET_OFFERED) continue;
      if (by_number ? ++count != n : _stricmp(g->nick, which)) continue;
      return id_finish(first, word, transfer_property(view_get(g), 0, word, result));
    }
  }
  // N = 0 yields the number of transfers counted; an unmatched N or nick leaves the result empty.
  if (by_number && n == 0) id_result_long(result, count);
  return id_finish(first, word, 2);
}

// $chat(N|nick) and $fserv(N|nick)
int id_chat(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  int serve = id_name_is(word, "fserv");
  const char* which = identifier_param_text(word, 1);
  long n = 0;
  int by_number = id_list_number(which, &n);
  long count = 0;
  for (dcc_chat_rec* c = dcc_chat_list; c; c = c->next) {
    // Only records of the kind asked for (fserv or chat) are considered, and ones still offered or
    // asking are skipped.
    if (c->serve != serve || c->state == DCC_CHAT_OFFERED || c->state == DCC_CHAT_ASKING) continue;
    if (by_number ? ++count != n : _stricmp(c->nick, which)) continue;
    const char* status = c->state == DCC_CHAT_CONNECTED ? "active"
                         : c->state == DCC_CHAT_CLOSED  ? "inactive"
                                                        : "waiting";
    // A chat without a window, or one the window list no longer knows, reports an empty logfile
    // and a false stamp.
    window_rec* rec = c->window ? window_find_by_hwnd(c->window) : nullptr;
    int value;
    if (id_property_is(word, "ip")) value = id_result_cut(result, c->address);
    else if (id_property_is(word, "status")) value = id_result_cut(result, status);
    else if (id_property_is(word, "cd")) value = id_result_cut(result, c->serving ? c->current : "");
    else if (id_property_is(word, "logfile")) value = id_result_cut(result, rec ? rec->log_name : "");
    else if (id_property_is(word, "stamp")) value = id_result_truth(result, rec && id_window_stamp(rec));
    else value = id_result_cut(result, c->nick);   // no property, or one it does not know
    return id_finish(first, word, value);
  }
  if (by_number && n == 0) id_result_long(result, count);
  return id_finish(first, word, 2);
}

// $getdir: the default download folder; $getdir(file): the folder the rules give a file.
int id_getdir(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 0, 1);
  if (r != ID_STEP_COMPUTE) return r;
  char folder[MAX_PATH];
  // A parameter present selects the file's rule; without one, only the default rule is consulted.
  if (word->w2)
    dcc_folder_for_file(identifier_param_text(word, 1), folder, DCC_FOLDER_OF_FILE, nullptr);
  else
    dcc_folder_for_file("", folder, DCC_FOLDER_DEFAULT, nullptr);
  return id_finish(first, word, id_result_cut(result, folder));
}

// $dccignore(N|file): the N-th mask of the DCC file-type ignore list (0: their number), or
// for a file name "$true" when offers of it are refused.
int id_dccignore(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  const char* which = identifier_param_text(word, 1);
  long n = 0;
  // Text that is not a number is taken as a file name and answered with whether its type is
  // ignored.
  if (!id_list_number(which, &n))
    return id_finish(first, word, id_result_truth(result, dcc_file_type_ignored(which)));
  long count = 0;
  for (line_list* node = ignored_files; node; node = node->next) {
    // Empty entries are neither counted nor returned, so numbering matches the visible masks.
    if (!node->text || !node->text[0]) continue;
    if (++count == n) return id_finish(first, word, id_result_cut(result, node->text));
  }
  // N = 0 yields the mask count; an N past the end leaves the result empty.
  if (n == 0) id_result_long(result, count);
  return id_finish(first, word, 2);
}
