#include "app/tick.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "commands/ctcp.h"
#include "core/app.h"
#include "core/line_list.h"
#include "ui/msgflash.h"
#include "core/util.h"
#include "core/window.h"
#include "dcc/chat.h"
#include "dcc/dcc_server.h"
#include "dcc/get.h"
#include "dcc/send.h"
#include "dcc/watcher.h"
#include "irc/flood.h"
#include "irc/ial.h"
#include "irc/ident.h"
#include "irc/ignore.h"
#include "irc/notify.h"
#include "irc/proxy.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "remote/dde.h"
#include "remote/dll.h"
#include "script/autoop.h"
#include "script/hash_table.h"
#include "script/timer.h"
#include "script/variables.h"
#include "ui/logging.h"
#include "ui/online_timer.h"
#include "ui/tray.h"

time_t title_clock_start;
int title_clock_shown;
int title_clock_option;
int title_clock_hours;
int title_clock_minutes;
int title_clock_seconds;
time_t title_clock_last;

long tick_count;
int tick_running;
time_t (*tick_clock)(time_t* out) = time;
tick_dialog_countdown dialog_countdowns[TICK_DIALOG_COUNTDOWNS];

namespace {

constexpr int ONLINE_TIMER_COUNTER_CONTROL = 225;
constexpr int MODE_DELAY_VOICE = 1;

// ---- channel state read by the timed modes

bool is_prefix_symbol(char c) {
  return c && strchr(server_features.prefix_symbols, c) != nullptr;
}

// The nick list entry of a nick in a channel window (its prefix symbols skipped), or NULL.
const line_list* channel_nick_find(const window_rec* rec, const char* nick) {
  for (const line_list* node = rec->nicks; node; node = node->next) {
    const char* text = node->text;
    if (!text) continue;
    while (is_prefix_symbol(*text)) text++;
    if (_stricmp(text, nick) == 0) return node;
  }
  return nullptr;
}

// The user is an operator of the channel whose window this is.
bool channel_own_operator(const window_rec* rec) {
  return own_operator_status(const_cast<window_rec*>(rec)) != 0;
}

window_rec* channel_window(const char* channel) {
  window_rec* rec = window_find_by_name(channel);
  return rec && rec->type == WINDOW_CHANNEL && rec->hwnd ? rec : nullptr;
}

// Counts down every entry of a timed list by one second; the entries that run out are
// taken off the list and their texts returned (acted on afterwards, so that sending cannot
// change the list under the walk).
std::vector<std::pair<std::string, intptr_t>> timed_list_expire(line_list** head) {
  std::vector<std::pair<std::string, intptr_t>> due;
  line_list* node = *head;
  while (node) {
    line_list* next = node->next;
    node->tag--;
    if (node->tag <= 0) {
      due.emplace_back(node->text ? node->text : "", node->w3);
      *head = line_list_remove(*head, node);
    }
    node = next;
  }
  return due;
}

// Splits "channel rest" at its first blank; false when there is no rest.
bool split_entry(const std::string& text, std::string* channel, std::string* rest) {
  size_t blank = text.find(' ');
  if (blank == std::string::npos || blank == 0) return false;
  *channel = text.substr(0, blank);
  size_t start = text.find_first_not_of(' ', blank);
  if (start == std::string::npos) return false;
  *rest = text.substr(start);
  size_t end = rest->find(' ');
  if (end != std::string::npos) rest->resize(end);
  return !rest->empty();
}

// ---- the steps

void countdowns_tick() {
  if (dcc_server_restart_countdown > 0 && --dcc_server_restart_countdown == 0) dcc_server_listen(1);
  for (tick_dialog_countdown& countdown : dialog_countdowns) {
    if (countdown.seconds <= 0) continue;
    if (--countdown.seconds > 0) continue;
    if (countdown.dialog && IsWindow(countdown.dialog))
      PostMessageA(countdown.dialog, WM_COMMAND, IDCANCEL, 0);
    countdown.dialog = nullptr;
  }
}

// CTCP throttle: the count (w2) falls while above 0; the entry goes when its lifetime (tag)
// runs out.
void ctcp_throttle_tick() {
  line_list* node = ctcp_throttle_list;
  while (node) {
    line_list* next = node->next;
    if (node->w2 > 0) node->w2--;
    node->tag--;
    if (node->tag <= 0) ctcp_throttle_list = line_list_remove(ctcp_throttle_list, node);
    node = next;
  }
}

void timed_modes_tick() {
  char line[TEXT_MAX];
  std::string channel, target;
  for (const auto& entry : timed_list_expire(&unban_timer_list)) {
    if (!split_entry(entry.first, &channel, &target)) continue;
    window_rec* rec = channel_window(channel.c_str());
    if (!rec || !channel_own_operator(rec)) continue;
    snprintf(line, sizeof line, "MODE %s -b %s\n", channel.c_str(), target.c_str());
    window_server_send(line, 1);
  }
  for (const auto& entry : timed_list_expire(&mode_delay_list)) {
    if (!split_entry(entry.first, &channel, &target)) continue;
    window_rec* rec = channel_window(channel.c_str());
    if (!rec || !channel_own_operator(rec) || !channel_nick_find(rec, target.c_str())) continue;
    snprintf(line, sizeof line, entry.second == MODE_DELAY_VOICE ? "MODE %s +v %s\n" : "MODE %s +o %s\n",
             channel.c_str(), target.c_str());
    window_server_send(line, 1);
  }
}

void title_clock_tick() {
  time_t now = tick_clock(nullptr);
  time_t last = title_clock_last;
  title_clock_last = now;
  if (!title_clock_shown) return;
  // A suspended computer or a changed clock counts as one second.
  long long elapsed = last ? static_cast<long long>(now - last) : 1;
  if (elapsed < 1 || elapsed > 10) elapsed = 1;
  long long seconds = static_cast<long long>(title_clock_seconds) + elapsed;
  long long minutes = title_clock_minutes;
  long long hours = title_clock_hours;
  bool carried = false;
  while (seconds >= 60) {
    seconds -= 60;
    minutes++;
    carried = true;
  }
  while (minutes >= 60) {
    minutes -= 60;
    hours++;
  }
  if (seconds < 0 || minutes < 0 || hours < 0 || hours > INT_MAX) seconds = minutes = hours = 0;
  title_clock_seconds = static_cast<int>(seconds);
  title_clock_minutes = static_cast<int>(minutes);
  title_clock_hours = static_cast<int>(hours);
  if (online_timer_dialog && IsWindow(online_timer_dialog)) {
    char text[40];
    snprintf(text, sizeof text, "%02d:%02d:%02d", title_clock_hours, title_clock_minutes,
             title_clock_seconds);
    SetDlgItemTextA(online_timer_dialog, ONLINE_TIMER_COUNTER_CONTROL, text);
  }
  if (carried) status_title_set(1);
}

}  // namespace

int fserve_idle_action(long idle, long limit, int connected, int warned) {
  if (idle > limit) return FSERVE_IDLE_CLOSE;
  // At limit - 30 or later: a tick that came late must not lose the warning.
  if (limit > 30 && idle >= limit - 30 && connected && !warned) return FSERVE_IDLE_WARN;
  return FSERVE_IDLE_NONE;
}

void timer_tick() {
  if (tick_running) return;
  tick_running = 1;

  server_read_lines = 0;
  tick_count++;
  server_lag_check();
  script_watch_check();
  if (!button_flash_running) button_flash_start();
  hash_item_timers_tick();
  dll_call(0);
  ignore_timed_tick();
  log_date_check();
  dde_client_tick();
  var_timers_tick(0);
  ignore_temporary_expire();
  firewall_tick();
  ctcp_throttle_tick();
  server_connect_tick();
  identd_tick();
  countdowns_tick();
  dcc_send_timeout_tick();
  dcc_get_timeout_tick();
  fserve_idle_tick();
  if (script_timer_list) timer_fire(nullptr);
  tray_icon_check();

  if (window_server_connected(0)) {
    server_socket_rearm();
    flood_tick();
    timed_modes_tick();
    title_clock_tick();
    notify_tick();
  }

  tick_running = 0;
}
