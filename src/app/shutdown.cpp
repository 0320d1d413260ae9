// Shut-down: the exit confirmation, the close sequence of the frame and the release of
// everything the program holds.
#include <winsock2.h>
#include <windows.h>
#include <mmsystem.h>

#include <cstring>

#include "app/frame.h"
#include "app/settings_load.h"
#include "app/shutdown.h"
#include "commands/ctcp.h"
#include "core/app.h"
#include "core/line_list.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "dcc/chat.h"
#include "dcc/dcc_server.h"
#include "dcc/get.h"
#include "dcc/script_watcher.h"
#include "dcc/send.h"
#include "irc/dns.h"
#include "irc/finger.h"
#include "irc/flood.h"
#include "irc/ial.h"
#include "irc/ident.h"
#include "irc/ignore.h"
#include "irc/messages.h"
#include "irc/mode.h"
#include "irc/notify.h"
#include "irc/numerics.h"
#include "irc/proxy.h"
#include "irc/server.h"
#include "irc/server_list.h"
#include "remote/agent.h"
#include "remote/com.h"
#include "remote/dde.h"
#include "remote/dll.h"
#include "remote/editor.h"
#include "remote/events.h"
#include "remote/perform.h"
#include "remote/picture.h"
#include "remote/play.h"
#include "remote/popup_files.h"
#include "remote/regex.h"
#include "remote/script_dialog.h"
#include "remote/script_files.h"
#include "remote/sockets.h"
#include "remote/voice.h"
#include "ui/msgflash.h"
#include "ui/popup_menu.h"
#include "resource.h"
#include "script/alias.h"
#include "script/autoop.h"
#include "script/autovoice.h"
#include "script/binvar.h"
#include "script/hash_table.h"
#include "script/protect.h"
#include "script/timer.h"
#include "script/userhost.h"
#include "script/variables.h"
#include "ui/background.h"
#include "ui/colours.h"
#include "ui/fonts.h"
#include "ui/highlight.h"
#include "ui/nick_colours.h"
#include "ui/sound.h"
#include "ui/tray.h"
#include "ui/url_list.h"
#include "ui/window.h"

namespace {

constexpr int EVENT_EXIT = 23;

int mp3_device_open() {
  char mode[64] = "";
  return mciSendStringA("status varnmp3 mode", mode, sizeof mode, nullptr) == 0;
}

// Counts the windows of a type (and subtype, unless it is -1).
int window_count(int type, int subtype) {
  int count = 0;
  for (window_rec* rec = window_list; rec; rec = rec->next)
    if (rec->type == type && (subtype < 0 || rec->subtype == subtype)) count++;
  return count;
}

// The global line lists freed at exit.
line_list** const global_lists[] = {
    &ignore_list, &ignore_timed_list, &accepted_files, &ignored_files, &urls, &autoop_list,
    &autovoice_list, &protect_list, &finger_history, &ctcp_throttle_list, &query_recent_list,
    &perform_list, &server_rotation, &server_entries, &mode_change_list, &mode_delay_list,
    &flood_queue, &who_pending_list,
};

}  // namespace

// ---- exit confirmation

int exit_confirm_reasons() {
  int reasons = 0;
  int connected = server_connection.connected;
  if (option_get(OPT_CONFIRM_ALWAYS)) reasons |= EXIT_REASON_ALWAYS;
  if (option_get(OPT_CONFIRM_CONNECTED) && connected) reasons |= EXIT_REASON_CONNECTED;
  if (option_get(OPT_CONFIRM_CHANNELS) && connected && window_count(WINDOW_CHANNEL, -1))
    reasons |= EXIT_REASON_CHANNELS;
  if ((option_get(OPT_CONFIRM_QUERIES) && connected && window_count(WINDOW_QUERY, QUERY_PRIVATE)) ||
      (option_get(OPT_CONFIRM_DCC_CHATS) && dcc_chat_in_progress()))
    reasons |= EXIT_REASON_QUERIES;
  if (option_get(OPT_CONFIRM_DCC_SENDS) && (dcc_send_in_progress() || dcc_get_in_progress()))
    reasons |= EXIT_REASON_TRANSFERS;
  if (option_get(OPT_CONFIRM_MP3) && mp3_device_open()) reasons |= EXIT_REASON_MP3;
  return reasons;
}

void exit_confirm_text(int reasons, char* out, size_t size) {
  if (!size) return;
  char part[TEXT_MAX];
  str_copy(out, string_table_get(IDS_EXIT_QUESTION, part), size);
  if (!(reasons & ~EXIT_REASON_ALWAYS)) return;
  static const struct {
    int reason, id;
  } lines[] = {
      {EXIT_REASON_CONNECTED, IDS_EXIT_CONNECTED}, {EXIT_REASON_CHANNELS, IDS_EXIT_CHANNELS},
      {EXIT_REASON_QUERIES, IDS_EXIT_QUERIES},     {EXIT_REASON_TRANSFERS, IDS_EXIT_TRANSFERS},
      {EXIT_REASON_MP3, IDS_EXIT_MP3},
  };
  auto append = [&](const char* text) {
    size_t used = std::strlen(out);
    if (used + 1 < size) str_copy(out + used, text, size - used);
  };
  append("\n\n");
  for (const auto& line : lines)
    if (reasons & line.reason) append(string_table_get(line.id, part));
}

int exit_confirm(HWND owner) {
  int reasons = exit_confirm_reasons();
  if (!reasons) return 1;
  char text[TEXT_MAX * 2];
  char title[TEXT_MAX];
  exit_confirm_text(reasons, text, sizeof text);
  string_table_get(IDS_EXIT_TITLE, title);
  return MessageBoxA(owner, text, title, MB_YESNO | MB_ICONQUESTION) == IDNO ? 0 : 1;
}

// ---- the close sequence

// The close asks first and tears down afterwards: every question (the sockets layer still
// starting, the script editor, the exit confirmation) comes before anything is changed, and
// each refusal leaves the program as it was.
int frame_on_close(HWND frame) {
  // A close that arrives while one runs (a dialog's message loop) is ignored.
  if (close_guard) return 0;
  close_guard = 1;

  if (winsock_starting) {
    char text[TEXT_MAX], title[TEXT_MAX];
    string_table_get(IDS_WINSOCK_STARTING, text);
    string_table_get(IDS_WINSOCK_TITLE, title);
    if (MessageBoxA(frame, text, title, MB_YESNO | MB_ICONWARNING) == IDNO) {
      close_guard = 0;
      return 0;
    }
  }

  // The editor is cancelled before the confirmation: it may keep itself open (its own
  // question), and then the program stays.
  if (editor_dialog && IsWindow(editor_dialog)) {
    SendMessageA(editor_dialog, WM_COMMAND, IDCANCEL, 0);
    MSG message;
    while (editor_dialog && IsWindow(editor_dialog) &&
           PeekMessageA(&message, editor_dialog, WM_COMMAND, WM_COMMAND, PM_REMOVE))
      message_pump_dispatch(&message);
    if (editor_dialog && IsWindow(editor_dialog)) {
      close_guard = 0;
      return 0;
    }
  }

  if (!exit_confirm(frame)) {
    close_guard = 0;
    return 0;
  }

  // From here the close goes through. The QUIT goes out while the connection is still up.
  closing = 1;

  if (server_connection.connected) {
    char buffer[TEXT_MAX];
    server_send_quit(buffer, quit_message);
  }

  // The frame's timers stop before the disconnect, so that neither the tick nor a
  // reconnect or retry timer starts anything again; the DCC pacing timer is left to the
  // sends, which close in app_shutdown. The retry state is cleared before the disconnect
  // so that it schedules no reconnect.
  for (int id = TIMER_TICK; id <= TIMER_ACTIVATION; id++)
    if (id != TIMER_DCC_PACE) KillTimer(frame, id);

  server_connection.attempts = 0;
  server_connection.retry_pending = 0;
  server_disconnect("");

  // EXIT is raised after the disconnect and before the shut-down, while the scripts, their
  // variables and the windows still exist.
  if (option_get(OPT_REMOTE_ENABLED)) event_trigger(nullptr, "EXIT", EVENT_EXIT, 0);

  app_shutdown();

  // The MDI client gets its own procedure back before the frame (and with it the client)
  // is destroyed; the frame's WM_DESTROY ends the message loop.
  if (mdi_client && mdi_client_old_proc)
    SetWindowLongPtrA(mdi_client, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(mdi_client_old_proc));
  DestroyWindow(frame);
  close_guard = 0;
  return 0;
}

void app_shutdown() {
  HCURSOR old_cursor = SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));

  // An editor still open keeps its changes (OK) before the script files are saved below.
  if (editor_dialog && IsWindow(editor_dialog))
    SendMessageA(editor_dialog, WM_COMMAND, IDOK, 0);

  // The agent, voice commands, COM objects and popup menus go while the frame still exists.
  agent_shutdown();
  vcmd_shutdown();
  com_close_all();
  popup_menu_destroy();

  // The frame's placement is saved while the frame is still shown, before it is hidden
  // below.
  if (frame_remember_placement) settings_save_main_placement();

  tray_icon(2);

  script_dialog_close_all();

  // Every child is asked to close (the Status window last); the window module walks its
  // list safely while closing one window frees its record or closes others.
  if (main_window) ShowWindow(main_window, SW_HIDE);
  window_close_all();

  // The shared brushes and fonts are freed only once no window is left to paint with them.
  colour_brushes_free();
  fonts_shared_free();

  script_watch_stop();

  // The settings and lists are saved after the windows closed (closing a window may still
  // change what is saved) and before any of them is freed below.
  settings_save();
  settings_save_part2();
  options_save();
  settings_save_part1();
  dde_settings_save();
  notify_list_save();
  colours_save();
  url_list_save();
  ignore_remove_temporary();
  ignore_list_save();
  autoop_list_save();
  autovoice_list_save();
  protect_list_save();
  cnick_save();
  alias_files_save_list(0);
  popup_files_save_list(0);
  script_files_save_list(1);
  var_timers_tick(1);
  dll_call(1);

  {
    char buffer[TEXT_MAX];
    play_stop(5, buffer);
  }

  // Then the records, lists, tables and indexes are freed.
  window_rec_free_all();
  alias_files_free_all();
  script_files_free_all();
  timer_stop(1);
  notify_list_free();
  highlight_clear();
  cnick_free_all();
  dns_cancel_all();
  userhost_cancel_all();

  for (line_list** list : global_lists) {
    line_list_free(*list);
    *list = nullptr;
  }
  binvar_free_all();
  msgflash_remove_all();
  hash_tables_free_all();
  background_main_free();

  event_index_clear(1);
  alias_index_clear(1);
  var_index_clear(1);
  regex_free_all(1);
  ial_clear(1);
  sock_free_all();
  picture_cache_free_all();

  // The sockets are closed after the lists are saved and the records freed: the transfers,
  // the proxy and the servers close last among the program's own work.
  dcc_send_close_all();
  dcc_get_close_all();
  dcc_chat_close_all();
  firewall_free_all();
  identd_close(0);
  finger_server_close(0);
  dcc_server_listen(0);
  debug_log_close();

  sound_playing_free_all();
  mciSendStringA("close varnwav", nullptr, 0, nullptr);
  mciSendStringA("close varnmid", nullptr, 0, nullptr);
  mciSendStringA("close varnmp3", nullptr, 0, nullptr);

  // The settings file's cache is flushed after the last write to it.
  ini_write(nullptr, nullptr, nullptr, ini_path);

  SetCursor(old_cursor);
}
