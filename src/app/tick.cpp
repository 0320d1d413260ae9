// The one-second tick: a table of steps, each the entry point of its owner, run in order.
#include "app/tick.h"

#include "commands/ctcp.h"
#include "core/window_rec.h"
#include "dcc/chat.h"
#include "dcc/dcc_options.h"
#include "dcc/dcc_server.h"
#include "dcc/get.h"
#include "dcc/script_watcher.h"
#include "dcc/send.h"
#include "irc/finger.h"
#include "irc/flood.h"
#include "irc/ident.h"
#include "irc/ignore.h"
#include "irc/notify.h"
#include "irc/proxy.h"
#include "irc/server.h"
#include "remote/dde.h"
#include "remote/dll.h"
#include "script/autoop.h"
#include "script/hash_table.h"
#include "script/timer.h"
#include "script/variables.h"
#include "ui/logging.h"
#include "ui/msgflash.h"
#include "ui/online_timer.h"
#include "ui/tray.h"
#include "ui/window.h"

long tick_count;
int tick_running;

namespace {

// ---- the tick's own steps and adapters

void read_lines_reset() { server_read_lines = 0; }
void tick_count_advance() { tick_count++; }

void button_flash_keep_running() {
  if (!button_flash_running) button_flash_start();
}

void dll_idle_call() { dll_call(0); }
void var_timers_step() { var_timers_tick(0); }

void dialog_countdowns_tick() {
  for (tick_dialog_countdown& countdown : dialog_countdowns) {
    if (countdown.seconds <= 0) continue;
    if (--countdown.seconds > 0) continue;
    if (countdown.dialog && IsWindow(countdown.dialog))
      PostMessageA(countdown.dialog, WM_COMMAND, IDCANCEL, 0);
    countdown.dialog = nullptr;
  }
}

void script_timers_fire() {
  if (script_timer_list) timer_fire(nullptr);
}

// One step of the tick: its owner's function, and whether it runs only while the server
// connection is up.
struct tick_step {
  void (*run)();
  int connected_only;
};

// The steps in their order; the order is behaviour (e.g. the read-line count is reset
// before anything reads from the server, the countdowns run before the transfers' timeouts,
// and the connected steps come last, after one check of the connection).
const tick_step tick_steps[] = {
    {read_lines_reset, 0},
    {tick_count_advance, 0},
    {server_lag_check, 0},
    {script_watch_check, 0},
    {button_flash_keep_running, 0},
    {hash_item_timers_tick, 0},
    {dll_idle_call, 0},
    {ignore_timed_tick, 0},
    {log_date_check, 0},
    {dde_client_tick, 0},
    {var_timers_step, 0},
    {ignore_temporary_expire, 0},
    {firewall_tick, 0},
    {ctcp_throttle_tick, 0},
    {server_connect_tick, 0},
    {identd_tick, 0},
    {finger_server_tick, 0},
    {dcc_server_countdown_tick, 0},
    {dialog_countdowns_tick, 0},
    {dcc_send_timeout_tick, 0},
    {dcc_get_timeout_tick, 0},
    {dcc_ignore_back_tick, 0},
    {fserve_idle_tick, 0},
    {script_timers_fire, 0},
    {tray_icon_check, 0},
    {server_socket_rearm, 1},
    {flood_tick, 1},
    {autoop_timed_modes_tick, 1},
    {online_timer_tick, 1},
    {notify_tick, 1},
};

}  // namespace

void timer_tick() {
  if (tick_running) return;
  tick_running = 1;
  // The connection is checked once, when the first connected step is reached: a step that
  // drops the connection does not stop the rest of them.
  int connected = -1;
  for (const tick_step& step : tick_steps) {
    if (step.connected_only) {
      if (connected < 0) connected = window_server_connected(0) ? 1 : 0;
      if (!connected) continue;
    }
    step.run();
  }
  tick_running = 0;
}
