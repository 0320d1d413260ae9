// Channel, nick, user and connection identifiers: $chan, $nick and its kin, $comchan,
// $address, $mask, $query, $snick, $snicks, $ignore, $mode and $server().
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/script_events.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "irc/channel.h"
#include "irc/ial.h"
#include "irc/ignore.h"
#include "irc/mode.h"
#include "irc/server_features.h"
#include "irc/server_list.h"
#include "script/id_state.h"
#include "script/id_text.h"
#include "script/id_window.h"
#include "ui/nick_colours.h"
#include "ui/nicklist.h"

namespace {

// The identifier's value inside an event ($chan, $address): 1 the value is in result, 2 not
// in an event (or not one of its values), 0 failed.
int event_value(const identifier_run* run, const char* name, char* result) {
  if (!run || !run->frame) return 2;
  char value[TEXT_MAX] = "";
  int r = id_event_context(name, value, run->frame);
  if (r < 0) return 0;
  if (r == 2) return 2;
  id_result_cut(result, r == 1 ? value : "");
  return 1;
}

// The n-th channel window (from 1), or their number in *count.
window_rec* channel_number(long n, int* count) {
  int seen = 0;
  for (window_rec* rec = window_list; rec; rec = rec->next) {
    if (rec->type != WINDOW_CHANNEL || !rec->name[0]) continue;
    if (++seen == n) return rec;
  }
  *count = seen;
  return nullptr;
}

const char* channel_status(const window_rec* rec) {
  switch (rec->joined) {
    case CHANNEL_STATE_JOINED:
      return "joined";
    case CHANNEL_STATE_REJOIN:
    case CHANNEL_STATE_JOINING:
      return "joining";
    default:
      return "kicked";
  }
}

// The symbols a text of modes selects: prefix symbols ("@", "+") or their mode letters
// ("o", "v").
uint32_t rank_of_modes(const char* modes) {
  uint32_t mask = 0;
  for (const char* p = modes; p && *p; p++) {
    uint32_t rank = rank_of_symbol(static_cast<unsigned char>(*p));
    mask |= rank ? rank : rank_of_letter(static_cast<unsigned char>(*p));
  }
  return mask;
}

// The member's mask holds a given symbol.
int member_has(const line_list* node, int symbol) {
  uint32_t rank = rank_of_symbol(symbol);
  return rank && (static_cast<uint32_t>(node->w2) & rank);
}

// Splits "nick!user@host" into its parts (each at most size bytes). 0 when the text has no
// "!" or "@".
int address_split(const char* address, std::string* nick, std::string* user, std::string* host) {
  const char* bang = strchr(address, '!');
  const char* at = bang ? strchr(bang + 1, '@') : nullptr;
  if (!bang || !at) return 0;
  nick->assign(address, static_cast<size_t>(bang - address));
  user->assign(bang + 1, static_cast<size_t>(at - bang - 1));
  host->assign(at + 1);
  return 1;
}

// The mask of the type made of a whole address (or a text mask_complete completes).
int mask_of_address(const char* address, long type, char* result, const line_list* word) {
  std::string nick, user, host;
  if (!address_split(address, &nick, &user, &host) &&
      !address_split(mask_complete(address, 0), &nick, &user, &host))
    return 2;
  return id_result_text(
      result, address_mask_make(nick.c_str(), user.c_str(), host.c_str(), static_cast<int>(type)),
      word);
}

// A property of a channel window, or its name.
int channel_property(const window_rec* rec, const line_list* word, char* result) {
  const char* property = identifier_property(word);
  if (!property) return id_result_cut(result, rec->name);
  if (!_stricmp(property, "topic")) return id_result_text(result, rec->topic, word);
  if (!_stricmp(property, "status")) return id_result_cut(result, channel_status(rec));
  if (!_stricmp(property, "logfile")) return id_result_cut(result, rec->log_name);
  if (!_stricmp(property, "stamp")) return id_result_truth(result, id_window_stamp(rec));
  if (!_stricmp(property, "mode")) return id_result_cut(result, rec->channel_text1);
  if (!_stricmp(property, "key")) return id_result_cut(result, rec->channel_text2);
  if (!_stricmp(property, "limit")) {
    int limit = channel_limit_get(rec);
    return limit > 0 ? id_result_long(result, limit) : 2;
  }
  // How complete the ban list and the address list are: "$true", or while they are being
  // filled "$inmode" and "$inwho"; "$false" before.
  if (!_stricmp(property, "ibl") || !_stricmp(property, "banlist")) {
    int state = ibl_fill_state(rec);
    return id_result_cut(result, state == LIST_FILL_DONE      ? "$true"
                                 : state == LIST_FILL_FILLING ? "$inmode"
                                                              : "$false");
  }
  if (!_stricmp(property, "ial")) {
    int state = ial_channel_state(rec);
    return id_result_cut(result, state == LIST_FILL_DONE      ? "$true"
                                 : state == LIST_FILL_FILLING ? "$inwho"
                                                              : "$false");
  }
  return id_result_cut(result, rec->name);
}

// A property of a query window, or its name.
int query_property(const window_rec* rec, const line_list* word, char* result) {
  if (id_property_is(word, "addr")) return id_result_cut(result, rec->query_address);
  if (id_property_is(word, "logfile")) return id_result_cut(result, rec->log_name);
  if (id_property_is(word, "stamp")) return id_result_truth(result, id_window_stamp(rec));
  return id_result_cut(result, rec->name);
}

}  // namespace

// $chan: the channel the line runs in (the event's channel in an event). $chan(N|#name)
// and $channel(): the channel windows in creation order; properties .topic .status
// .logfile .stamp .mode .key .limit (.ibl, .banlist and .ial are not kept yet).
int id_chan(ID_HANDLER_ARGS) {
  int r = id_params_step(window, first, word, work_a, work_b, 2, 0, 2);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  if (!word->w2) {
    int e = event_value(run, "$chan", result);
    if (e != 2) return e;
    window_rec* rec = window_find_by_hwnd(window);
    if (rec && rec->type == WINDOW_CHANNEL) id_result_cut(result, rec->name);
    return 2;
  }
  const char* which = identifier_param_text(word, 1);
  long n = 0;
  window_rec* rec = nullptr;
  if (id_list_number(which, &n)) {
    int count = 0;
    rec = n > 0 ? channel_number(n, &count) : nullptr;
    if (n == 0) {
      channel_number(0, &count);
      return id_finish(first, word, id_result_long(result, count));
    }
  } else {
    rec = channel_find(which);
  }
  if (!rec) return id_finish(first, word, 2);
  return id_finish(first, word, channel_property(rec, word, result));
}

// $nick(#channel,N[,modes[,notmodes]]) and $opnick $nopnick $vnick $nvnick $hnick $nhnick
// $rnick (#channel,N): the N-th member in the nick list's order that carries one of the
// modes and none of the notmodes (prefix symbols or their letters); N 0 their number, a
// nick in place of N that member (any case) when it counts.
// .pnick the member as the list shows it.
int id_nick(ID_HANDLER_ARGS) {
  (void)run;
  int full = id_name_is(word, "nick");
  int r = id_params_step(window, first, word, work_a, work_b, 99, 2, full ? 4 : 2);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  // A number counts the members (0 their number, below 0 invalid); any other text names one.
  const char* which = identifier_param_text(word, 2);
  long n = 0;
  int numbered = id_list_number(which, &n);
  if (numbered && n < 0) return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
  window_rec* rec = channel_find(identifier_param_text(word, 1));
  if (!rec) return id_finish(first, word, 2);
  const char* modes = full ? identifier_param_text(word, 3) : "";
  const char* not_modes = full ? identifier_param_text(word, 4) : "";
  if (id_name_is(word, "opnick"))
    modes = "@";
  else if (id_name_is(word, "vnick"))
    modes = "+";
  else if (id_name_is(word, "hnick"))
    modes = "%";
  else if (id_name_is(word, "nopnick"))
    not_modes = "@";
  else if (id_name_is(word, "nvnick"))
    not_modes = "+";
  else if (id_name_is(word, "nhnick"))
    not_modes = "%";
  else if (id_name_is(word, "rnick"))
    not_modes = "@%+";
  uint32_t wanted = rank_of_modes(modes), refused = rank_of_modes(not_modes);
  long counted = 0;
  for (const line_list* node = rec->nicks; node; node = node->next) {
    uint32_t held = static_cast<uint32_t>(node->w2);
    if (*modes && !(held & wanted)) continue;
    if (held & refused) continue;
    if (numbered ? ++counted != n : _stricmp(nicklist_nick_of(node), which) != 0) continue;
    if (id_property_is(word, "color") || id_property_is(word, "colour")) {
      id_result_long(result, cnick_nicklist_colour(rec->hwnd, nicklist_nick_of(node)));
      return id_finish(first, word, 2);
    }
    const char* text = id_property_is(word, "pnick") ? node->text : nicklist_nick_of(node);
    return id_finish(first, word, id_result_cut(result, text));
  }
  if (numbered && n == 0) id_result_long(result, counted);
  return id_finish(first, word, 2);
}

// $comchan(nick,N): the N-th joined channel that the nick is on too (N 0 their number);
// .op .help .voice .owner: "$true" when the nick has "@", "%", "+" or "." there.
int id_comchan(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 2, 2, 2);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  const char* nick = identifier_param_text(word, 1);
  long n = id_read_long(identifier_param_text(word, 2));
  if (!*nick || n < 0) return id_finish(first, word, 2);
  long counted = 0;
  for (window_rec* rec = window_list; rec; rec = rec->next) {
    if (rec->type != WINDOW_CHANNEL || rec->not_joined) continue;
    const line_list* node = channel_nick_find(rec, nick);
    if (!node || ++counted != n) continue;
    static const struct {
      const char* name;
      int symbol;
    } ranks[] = {{"op", '@'}, {"help", '%'}, {"voice", '+'}, {"owner", '.'}};
    for (const auto& rank : ranks)
      if (id_property_is(word, rank.name))
        return id_finish(first, word, id_result_truth(result, member_has(node, rank.symbol)));
    return id_finish(first, word, id_result_cut(result, rec->name));
  }
  if (n == 0) id_result_long(result, counted);
  return id_finish(first, word, 2);
}

// $address(nick,type): the nick's address from the address list as a mask of the type.
// $address: the event's address, else the partner's address of a query window.
int id_address(ID_HANDLER_ARGS) {
  int r = id_params_step(window, first, word, work_a, work_b, 2, 0, 2);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  if (!word->w2) {
    int e = event_value(run, "$address", result);
    if (e != 2) return e;
    window_rec* rec = window_find_by_hwnd(window);
    if (rec && rec->type == WINDOW_QUERY) id_result_cut(result, rec->query_address);
    return 2;
  }
  if (word->w2 != 2) return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
  char address[IAL_ADDRESS_MAX + 1];
  if (!ial_get_address(identifier_param_text(word, 1), address, sizeof address))
    return id_finish(first, word, 2);
  long type = id_read_long(identifier_param_text(word, 2));
  return id_finish(first, word, mask_of_address(address, type, result, word));
}

// $mask(address,type): the address made a mask of the type.
int id_mask(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 2, 2, 2);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  const char* address = identifier_param_text(word, 1);
  if (!*address) return id_finish(first, word, 2);
  long type = id_read_long(identifier_param_text(word, 2));
  return id_finish(first, word, mask_of_address(address, type, result, word));
}

// $query(N|nick): the query windows in creation order; .addr .logfile .stamp.
int id_query(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 2, 1, 2);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  const char* which = identifier_param_text(word, 1);
  long n = 0;
  int by_number = id_list_number(which, &n);
  if (by_number && n < 0) return id_finish(first, word, 2);
  long counted = 0;
  for (window_rec* rec = window_list; rec; rec = rec->next) {
    if (rec->type != WINDOW_QUERY || rec->subtype != QUERY_PRIVATE) continue;
    if (by_number ? ++counted != n : _stricmp(rec->name, which) != 0) continue;
    return id_finish(first, word, query_property(rec, word, result));
  }
  if (by_number && n == 0) id_result_long(result, counted);
  return id_finish(first, word, 2);
}

namespace {

// The nicks selected in a channel's nick list box, in list order.
std::vector<std::string> selected_nicks(const window_rec* rec) {
  std::vector<std::string> nicks;
  if (!rec || rec->type != WINDOW_CHANNEL) return nicks;
  std::vector<int> rows = id_listbox_selection(rec->listbox);
  size_t next = 0;
  int index = 0;
  for (const line_list* node = rec->nicks; node && next < rows.size(); node = node->next, index++)
    if (rows[next] == index) {
      nicks.emplace_back(nicklist_nick_of(node));
      next++;
    }
  return nicks;
}

}  // namespace

// $snick(#channel[,N]): the N-th selected nick of the channel's nick list (default the
// first); N 0 their number.
int id_snick(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 2, 1, 2);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  window_rec* rec = channel_find(identifier_param_text(word, 1));
  long n = word->w2 >= 2 ? id_read_long(identifier_param_text(word, 2)) : 1;
  std::vector<std::string> nicks = selected_nicks(rec);
  if (n == 0)
    return id_finish(first, word, id_result_long(result, static_cast<long long>(nicks.size())));
  if (n > 0 && n <= static_cast<long>(nicks.size()))
    id_result_cut(result, nicks[static_cast<size_t>(n - 1)].c_str());
  return id_finish(first, word, 2);
}

// $snicks: the selected nicks of the active channel joined by ",".
int id_snicks(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 0, 0);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  std::string joined;
  for (const std::string& nick : selected_nicks(window_find_by_hwnd(active_window))) {
    if (!joined.empty()) joined += ',';
    joined += nick;
  }
  return id_result_text(result, joined.c_str(), word);
}

// $ignore(N|address): the N-th entry's mask of the ignore list (0 their number), or the mask
// of the entry that ignores the address; .type the entry's types.
int id_ignore(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 2, 1, 2);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  const char* which = identifier_param_text(word, 1);
  long n = 0;
  const line_list* entry = nullptr;
  if (id_list_number(which, &n)) {
    long counted = 0;
    for (const line_list* node = ignore_list; node; node = node->next)
      if (node->text && ++counted == n) entry = node;
    if (n == 0) return id_finish(first, word, id_result_long(result, counted));
  } else if (*which) {
    entry = ignore_match_entry(which, nullptr);
  }
  if (!entry || !entry->text) return id_finish(first, word, 2);
  const char* comma = strchr(entry->text, ',');
  if (id_property_is(word, "type"))
    return id_finish(first, word, id_result_cut(result, comma ? comma + 1 : ""));
  size_t length = comma ? static_cast<size_t>(comma - entry->text) : strlen(entry->text);
  return id_finish(first, word, id_result_cut(result, std::string(entry->text, length).c_str()));
}

// $mode(N): in a mode event, the N-th nick or mask the mode line changes (N 0 their
// number); a property keeps one kind of change: .op .deop .voice .devoice .help .dehelp
// .owner .deowner .ban .unban.
int id_mode(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  long n = id_read_long(identifier_param_text(word, 1));
  if (n < 0) return id_finish(first, word, 2);
  // The kind a property selects: its mode letter, negative for a removal.
  static const struct {
    const char* name;
    int symbol;  // the prefix symbol whose letter it is, 0 for a ban
    int sign;
  } kinds[] = {{"op", '@', 1},   {"deop", '@', -1},   {"voice", '+', 1}, {"devoice", '+', -1},
               {"help", '%', 1}, {"dehelp", '%', -1}, {"owner", '.', 1}, {"deowner", '.', -1},
               {"ban", 0, 1},    {"unban", 0, -1}};
  int wanted = 0;
  for (const auto& kind : kinds) {
    if (!id_property_is(word, kind.name)) continue;
    int letter = kind.symbol ? letter_of_symbol(kind.symbol) : 'b';
    wanted = letter ? letter * kind.sign : -1000;  // a symbol the server lacks matches nothing
  }
  long counted = 0;
  for (const line_list* change = mode_change_list; change; change = change->next) {
    if (wanted && change->tag != wanted) continue;
    if (++counted == n) return id_finish(first, word, id_result_cut(result, change->text));
  }
  if (n == 0) id_result_long(result, counted);
  return id_finish(first, word, 2);
}

// $server(N|description): the entries of the server list file (0 their number); the
// server's address, or .desc .addr .port .group .pass.
int id_server(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 2, 1, 2);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  const char* which = identifier_param_text(word, 1);
  long n = 0;
  int by_number = id_list_number(which, &n);
  line_list* list = server_list_load(server_list_file());
  long counted = 0;
  server_entry_parts parts;
  int found = 0;
  for (const line_list* node = list; node && !found; node = node->next) {
    if (!server_entry_split(node->text, &parts)) continue;
    counted++;
    if (by_number) {
      found = counted == n;
    } else {
      std::string description(parts.description);
      while (!description.empty() && description.back() == ' ') description.pop_back();
      found = _stricmp(description.c_str(), which) == 0;
    }
  }
  line_list_free(list);
  if (!found) {
    if (by_number && n == 0) id_result_long(result, counted);
    return id_finish(first, word, 2);
  }
  // The port text runs on with ":" and the password.
  char* password = strchr(parts.ports, ':');
  if (password) *password++ = 0;
  const char* value = parts.host;
  if (id_property_is(word, "desc"))
    value = parts.description;
  else if (id_property_is(word, "port"))
    value = parts.ports;
  else if (id_property_is(word, "group"))
    value = parts.group;
  else if (id_property_is(word, "pass"))
    value = password ? password : "";
  return id_finish(first, word, id_result_cut(result, value));
}
