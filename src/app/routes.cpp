// The frame's routes: each program message, frame timer and frame menu command with the
// entry point of its owner. Where an owner's function takes other arguments, a small adapter
// here passes what it needs; the adapters keep the frame's conditions as they were.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/routes.h"

#include "app/frame.h"
#include "app/tick.h"
#include "core/connect_request.h"
#include "core/app.h"
#include "core/ids.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "dcc/chat.h"
#include "dcc/dcc_server.h"
#include "dcc/get.h"
#include "dcc/script_watcher.h"
#include "dcc/send.h"
#include "dcc/small_dialogs.h"
#include "irc/chanfolder.h"
#include "irc/chanlist.h"
#include "irc/chanmodes.h"
#include "irc/command_line.h"
#include "irc/dns.h"
#include "irc/finger.h"
#include "irc/flood.h"
#include "irc/ignore.h"
#include "irc/ident.h"
#include "irc/notify.h"
#include "irc/parser.h"
#include "irc/proxy.h"
#include "irc/server.h"
#include "remote/agent.h"
#include "remote/dde.h"
#include "remote/editor.h"
#include "remote/perform.h"
#include "remote/play.h"
#include "remote/script_files.h"
#include "remote/shell.h"
#include "remote/sockets.h"
#include "script/autoop.h"
#include "script/autovoice.h"
#include "script/command.h"
#include "script/protect.h"
#include "script/timer.h"
#include "ui/about.h"
#include "ui/address_book.h"
#include "ui/colour_popup.h"
#include "ui/colours.h"
#include "ui/fonts.h"
#include "ui/lock.h"
#include "ui/mouse.h"
#include "ui/nick_colours.h"
#include "ui/msgflash.h"
#include "ui/online_timer.h"
#include "ui/options.h"
#include "ui/popup_menu.h"
#include "ui/tray.h"
#include "ui/url_list.h"

namespace {

// The event code of LOAD, raised for newly loaded scripts.
constexpr int EVENT_LOAD = 35;

// ---- program messages

LRESULT on_local_host_lookup(HWND, UINT, WPARAM, LPARAM lParam) {
  // The local host's lookup result is handed over first; the server's own lookup follows only when
  // local_address_number came out nonzero and server_connection.connecting is still set, so an
  // attempt closed in the meantime starts no lookup.
  server_on_local_host_lookup(lParam);
  if (local_address_number && server_connection.connecting) server_lookup();
  return 0;
}

// The lookup's handle arrives in wParam and is cast back to HANDLE; the result words stay in
// lParam.
LRESULT on_dns_lookup(HWND, UINT, WPARAM wParam, LPARAM lParam) {
  dns_on_lookup(reinterpret_cast<HANDLE>(wParam), lParam);
  return 0;
}

LRESULT on_server_lookup(HWND, UINT, WPARAM, LPARAM lParam) {
  server_on_lookup(lParam);
  return 0;
}

LRESULT on_server_connect(HWND, UINT, WPARAM, LPARAM lParam) {
  server_on_connect(lParam);
  return 0;
}

LRESULT on_server_socket(HWND, UINT, WPARAM, LPARAM lParam) {
  // FD_WRITE means the socket can take more data, so queued lines move on, and only when the send
  // queue is non-empty; every other select event, closes included, goes to the read side.
  if (WSAGETSELECTEVENT(lParam) == FD_WRITE) {
    // server_send_line is called with no line and length 0, so nothing new is added and only the
    // queue is worked on.
    if (server_connection.send_queue) server_send_line(nullptr, 0);
  } else {
    server_on_read(lParam);
    // The frame's arrangements are resumed after every read handled here, not after writes.
    frame_arrangements_resume();
  }
  return 0;
}

// The connect, accept and socket messages of DCC gets all share this adapter, so the message
// number is passed on for dcc_get_socket_message to tell them apart.
LRESULT on_dcc_get_socket(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  dcc_get_socket_message(message, wParam, lParam);
  return 0;
}

LRESULT on_dcc_get_pending(HWND, UINT, WPARAM, LPARAM) {
  dcc_get_process_pending();
  return 0;
}

// As for gets: the connect, accept and socket messages of sends meet here and the message number
// tells them apart.
LRESULT on_dcc_send_socket(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  dcc_send_socket_message(message, wParam, lParam);
  return 0;
}

// Connect, socket and accept messages of DCC chats share this adapter; the message number travels
// along.
LRESULT on_dcc_chat_socket(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  dcc_chat_socket_message(message, wParam, lParam);
  return 0;
}

LRESULT on_dcc_chat_pending(HWND, UINT, WPARAM, LPARAM) {
  dcc_chat_process_pending();
  return 0;
}

// The finger lookup's handle comes in wParam, as for DNS lookups above.
LRESULT on_finger_lookup(HWND, UINT, WPARAM wParam, LPARAM lParam) {
  finger_connect(reinterpret_cast<HANDLE>(wParam), lParam);
  return 0;
}

LRESULT on_finger_connect(HWND, UINT, WPARAM, LPARAM lParam) {
  finger_send_query(lParam);
  return 0;
}

LRESULT on_finger_read(HWND, UINT, WPARAM, LPARAM) {
  finger_on_read();
  return 0;
}

// The ident server starts only while a connection is being made unless it is set to run
// all the time.
LRESULT on_identd_start(HWND, UINT, WPARAM, LPARAM) {
  if (server_connection.connecting || !ident_settings.only_while_connecting) identd_listen();
  return 0;
}

LRESULT on_identd_accept(HWND, UINT, WPARAM, LPARAM) {
  identd_accept();
  return 0;
}

LRESULT on_identd_read(HWND, UINT, WPARAM wParam, LPARAM lParam) {
  identd_on_read(wParam, lParam);
  return 0;
}

LRESULT on_identd_write(HWND, UINT, WPARAM wParam, LPARAM lParam) {
  identd_on_write(wParam, lParam);
  return 0;
}

LRESULT on_finger_server_start(HWND, UINT, WPARAM, LPARAM) {
  finger_server_listen();
  return 0;
}

LRESULT on_finger_server_accept(HWND, UINT, WPARAM, LPARAM) {
  finger_server_accept();
  return 0;
}

LRESULT on_finger_server_read(HWND, UINT, WPARAM wParam, LPARAM lParam) {
  finger_server_reply(wParam, lParam);
  return 0;
}

LRESULT on_finger_server_write(HWND, UINT, WPARAM wParam, LPARAM lParam) {
  finger_server_send(wParam, lParam);
  return 0;
}

LRESULT on_firewall_connect(HWND, UINT, WPARAM wParam, LPARAM lParam) {
  // In the firewall, socket and script-socket handlers wParam carries the socket and lParam the
  // select words.
  firewall_on_connect(static_cast<SOCKET>(wParam), lParam);
  return 0;
}

LRESULT on_firewall_read(HWND, UINT, WPARAM wParam, LPARAM lParam) {
  firewall_on_read(static_cast<SOCKET>(wParam), lParam);
  return 0;
}

LRESULT on_dcc_server_start(HWND, UINT, WPARAM, LPARAM) {
  dcc_server_listen(1);
  return 0;
}

LRESULT on_dcc_server_accept(HWND, UINT, WPARAM, LPARAM lParam) {
  dcc_server_accept(lParam);
  return 0;
}

LRESULT on_dcc_server_read(HWND, UINT, WPARAM, LPARAM lParam) {
  dcc_server_read(lParam);
  return 0;
}

LRESULT on_sock_accept(HWND, UINT, WPARAM wParam, LPARAM lParam) {
  sock_on_accept(static_cast<SOCKET>(wParam), lParam);
  return 0;
}

// Reads and closes go to the read side; writes to the write side.
LRESULT on_sock_select(HWND, UINT, WPARAM wParam, LPARAM lParam) {
  // Events other than read, close and write are ignored here; accepts and connects arrive as their
  // own messages.
  int event = WSAGETSELECTEVENT(lParam);
  if (event == FD_READ || event == FD_CLOSE)
    sock_on_read(static_cast<SOCKET>(wParam), lParam);
  else if (event == FD_WRITE)
    sock_on_write(static_cast<SOCKET>(wParam), lParam);
  return 0;
}

LRESULT on_sock_connect(HWND, UINT, WPARAM wParam, LPARAM lParam) {
  sock_on_connect(static_cast<SOCKET>(wParam), lParam);
  return 0;
}

LRESULT on_sock_written(HWND, UINT, WPARAM, LPARAM lParam) {
  // The script socket's record travels as a pointer in lParam.
  sock_on_posted_write(reinterpret_cast<script_socket_rec*>(lParam));
  return 0;
}

LRESULT on_chanmodes_open(HWND, UINT, WPARAM, LPARAM lParam) {
  // lParam carries the window handle the channel modes dialog is opened for.
  chanmodes_open(reinterpret_cast<HWND>(lParam));
  return 0;
}

LRESULT on_perform_connect(HWND, UINT, WPARAM, LPARAM) {
  perform_on_connect();
  return 0;
}

LRESULT on_colour_popup_close(HWND, UINT, WPARAM, LPARAM) {
  colour_popup_close();
  return 0;
}

LRESULT on_tray_notify(HWND, UINT, WPARAM, LPARAM lParam) {
  tray_notify(lParam);
  return 0;
}

// The lock dialog belongs to the active window when there is one; a minimised frame is
// restored once the password was given.
LRESULT on_lock_dialog(HWND frame, UINT, WPARAM, LPARAM) {
  lock_restore(frame, active_window ? active_window : frame);
  return 0;
}

LRESULT on_popup_main_area(HWND, UINT, WPARAM, LPARAM lParam) {
  popup_menu_main_area(lParam);
  return 0;
}

LRESULT on_tray_mode(HWND, UINT, WPARAM wParam, LPARAM) {
  // The mode travels in wParam; the tray-mode timer below posts 2 through this route.
  tray_mode_set(static_cast<int>(wParam));
  return 0;
}

// The flag travels in wParam: nonzero syncs the agent's visibility, 0 is the installation
// check of the start-up.
LRESULT on_frame_agent(HWND, UINT, WPARAM wParam, LPARAM) {
  // Nothing happens at all unless new_shell is set, whatever the flag.
  if (new_shell) {
    if (wParam)
      agent_sync_visibility();
    else
      agent_check_installed();
  }
  return 0;
}

LRESULT on_scripts_loaded(HWND, UINT, WPARAM, LPARAM) {
  // Every newly loaded script gets its LOAD event through this one message.
  script_init_events_run(EVENT_LOAD);
  return 0;
}

LRESULT on_timer_mm(HWND, UINT, WPARAM, LPARAM) {
  // TIMER_MM_MESSAGE is a message, not a frame timer id, so it is routed with the messages rather
  // than the timers.
  timer_mm_dispatch();
  return 0;
}

// Both queues move on: the server's send queue and the flood queue.
LRESULT on_send_queue(HWND, UINT, WPARAM, LPARAM) {
  // Each queue is touched only when it holds something, the same check as the FD_WRITE path of the
  // server socket.
  if (server_connection.send_queue) server_send_line(nullptr, 0);
  if (flood_queue) flood_queue_flush();
  return 0;
}

// The Link dialog's choice is carried out here with the request's values as data: a
// connection to its server (its channel joined after the message of the day), or /join of
// its channel on the current server.
LRESULT on_server_error_prompt(HWND, UINT, WPARAM, LPARAM) {
  server_error_prompt_run();
  return 0;
}

LRESULT on_link_dialog(HWND, UINT, WPARAM, LPARAM) {
  // The target starts zeroed, so target.channel[0] is 0 unless the dialog filled a channel in.
  link_target target = {};
  int choice = link_dialog_run(&target);
  // Any other return of link_dialog_run does nothing; a join also needs a non-empty channel and a
  // Status window.
  if (choice == LINK_CHANGE_SERVER) {
    server_connect_target(&target);
  } else if (choice == LINK_JOIN_HERE && target.channel[0] && status_window) {
    // The join command of the Status window, as if typed there (a join alias sees it, the
    // lock says why it refuses); the channel is its parameter, so nothing in it is evaluated.
    command_run_line(status_window, "/join $1-", target.channel, COMMAND_MODE_COMMAND, nullptr,
                     nullptr);
  }
  return 0;
}

LRESULT on_script_changed(HWND, UINT, WPARAM, LPARAM) {
  script_changed_check();
  return 0;
}

// A request of another program: it runs in the Status window.
LRESULT on_shared_memory(HWND, UINT message, WPARAM wParam, LPARAM) {
  // Both WM_FRAME_RUN_COMMAND and WM_FRAME_EVALUATE land here; the message number tells
  // shared_memory_command which is meant, and its result is the reply.
  return shared_memory_command(status_window, message, wParam);
}

// ---- frame timers

void on_timer_tick(HWND, UINT_PTR) { timer_tick(); }
void on_timer_beep(HWND, UINT_PTR) { main_timer_beep_tick(); }
void on_timer_play(HWND, UINT_PTR) { play_timer_tick(); }
void on_timer_dde(HWND, UINT_PTR) { dde_request_timer(); }
// Both connection timers start a connection with no target of their own; only the mode differs,
// CONNECT_RECONNECT here and CONNECT_RETRY on the next line.
void on_timer_reconnect(HWND, UINT_PTR) { server_connect_begin(nullptr, CONNECT_RECONNECT); }
void on_timer_connect(HWND, UINT_PTR) { server_connect_begin(nullptr, CONNECT_RETRY); }

// The popup menus are destroyed once, a while after the menu loop ended.
void on_timer_popup_destroy(HWND frame, UINT_PTR) {
  // The timer is killed before the menus go, so it fires once however long the destruction takes.
  KillTimer(frame, TIMER_POPUP_DESTROY);
  popup_menu_destroy();
}

void on_timer_msgflash(HWND, UINT_PTR) { msgflash_tick(); }
void on_timer_dcc_pace(HWND, UINT_PTR) { dcc_send_pace_timer(); }
void on_timer_mouse(HWND, UINT_PTR) { window_from_cursor(); }
// The two tray flag timers and the tray animation timer share this function; the id is passed on
// so tray_timer can tell them apart.
void on_timer_tray(HWND, UINT_PTR id) { tray_timer(static_cast<int>(id)); }
void on_timer_dcc_kick(HWND, UINT_PTR) { dcc_send_kick(); }
// Two agent timers, each routed with its own index, 0 or 1.
void on_timer_agent0(HWND, UINT_PTR) { agent_timer(0); }
void on_timer_agent1(HWND, UINT_PTR) { agent_timer(1); }

// The tray icon goes back to its restored picture, once.
void on_timer_tray_mode(HWND frame, UINT_PTR) {
  // Killing the timer first makes it one-shot; the posted WM_TRAY_MODE with wParam 2 reaches
  // on_tray_mode later from the message queue, not from within the timer.
  KillTimer(frame, TIMER_TRAY_MODE);
  PostMessageA(frame, WM_TRAY_MODE, 2, 0);
}

void on_timer_activation(HWND, UINT_PTR) { app_activation_update(0, 1); }
void on_timer_button_flash(HWND, UINT_PTR) { button_flash_tick(); }

// ---- frame menu commands

// The first record of a window type, or NULL.
window_rec* window_of_type(int type) {
  // Records whose hwnd is null are passed over, so a type whose window is gone gives NULL even
  // while its record is still listed.
  for (window_rec* rec = window_list; rec; rec = rec->next)
    if (rec->type == type && rec->hwnd) return rec;
  return nullptr;
}

// Connect while idle; otherwise the connection (or the attempt) is closed.
void on_connect(HWND, int, LPARAM) {
  // Any one of the four counts as busy: a socket still open with no flag set still leads to
  // server_close_connection, and only with all four clear does a new connection start.
  if (server_connection.local_lookup_pending || server_connection.connecting ||
      server_connection.connected || server_connection.socket != INVALID_SOCKET)
    server_close_connection();
  else
    server_connect_begin(nullptr, CONNECT_NEW);
}

// The options dialog, on its Connect page for CMD_OPTIONS_CONNECT; lParam places it.
void on_options(HWND, int id, LPARAM lParam) {
  // The Connect-page flag is set even when the dialog is already open, in which case no second
  // dialog opens and lParam is unused.
  if (id == CMD_OPTIONS_CONNECT) options_connect_page = 1;
  if (!options_dialog_is_open()) options_dialog_open(static_cast<int>(lParam));
}

// WM_CLOSE is posted rather than sent, so the frame's close handling runs after this command
// returns.
void on_exit(HWND frame, int, LPARAM) { PostMessageA(frame, WM_CLOSE, 0, 0); }
void on_channels_folder(HWND, int, LPARAM) { chanfolder_open(); }
void on_channels_list(HWND, int, LPARAM) { chanlist_dialog_open(); }
// The one editor opens with index 0 for aliases, 1 for popups and 2 for remote.
void on_aliases(HWND, int, LPARAM) { editor_open(0); }
void on_popups(HWND, int, LPARAM) { editor_open(1); }
void on_remote(HWND, int, LPARAM) { editor_open(2); }

// A running finger is cancelled; otherwise the finger dialog opens.
void on_finger(HWND, int, LPARAM) {
  if (finger_state)
    finger_cancel();
  else
    finger_dialog_run();
}

void on_online_timer(HWND, int, LPARAM) { online_timer_dialog_open(); }
void on_font(HWND, int, LPARAM) { font_dialog_for_window(active_window); }
void on_colours(HWND, int, LPARAM) { colours_dialog_open(); }
// The address book reaches the server code, the DCC chats and the shell through these.
int address_book_message_words(irc_message* message, const char* const** words, int* count,
                               int* trailing) {
  // With no message or no tokens the out-parameters are left untouched and 0 is returned.
  if (!message || !message->tokens) return 0;
  *words = message->tokens;
  *count = message->last + 1;
  *trailing = message->trailing;
  return 1;
}
void address_book_dcc_chat(const char* nick) {
  // As "/dcc chat" typed with the nick, so that an alias of the user's named dcc has it too.
  command_run_line(status_window, "/dcc chat $1", nick, COMMAND_MODE_COMMAND, nullptr, nullptr);
}
void address_book_server_connect(const char* server) {
  // As "/server" typed with the name: a connection in use is left first.
  command_run_line(status_window, "/server $1", server, COMMAND_MODE_COMMAND, nullptr, nullptr);
}
// Each notify entry becomes one line of tab-separated fields: nick, 1 or 0 for the whois flag,
// note and sound; bob with the whois flag, note hi and no sound reads "bob", "1", "hi", "" joined
// by tabs.
line_list* address_book_notify_read() {
  line_list* lines = nullptr;
  for (const notify_entry* e = notify_list; e; e = e->next) {
    std::string text = std::string(e->nick) + "\t" + ((e->flags & NOTIFY_WHOIS) ? "1" : "0") +
                       "\t" + e->note + "\t" + e->sound;
    // line_list_insert returns the list's head, which is kept so the lines stay in notify_list's
    // order.
    lines = line_list_insert(lines, text.c_str(), LINE_APPEND, 0);
  }
  return lines;
}
void address_book_notify_store(const line_list* lines) {
  // The whole notify list is rebuilt from the lines; nothing of the old one survives.
  notify_list_free();
  for (const line_list* node = lines; node; node = node->next) {
    std::string text = node->text;
    // A line without a tab is all nick, and its fields are split from an empty string.
    size_t tab = text.find('\t');
    std::string nick = text.substr(0, tab);
    abook_notify_fields fields =
        abook_notify_fields_split(tab == std::string::npos ? std::string() : text.substr(tab + 1));
    // Fields whois "1", note "hi" and sound "ding.wav" give the entry "+bob NOTE:hi
    // WAVE:ding.wav"; a whois of "0" drops the plus, and a sound file that does not exist drops
    // the WAVE part.
    std::string entry = (atoi(fields.whois.c_str()) ? "+" : "") + nick;
    if (!fields.note.empty()) entry += " NOTE:" + fields.note;
    if (!fields.sound.empty() && file_exists(fields.sound.c_str(), FILE_PLAIN))
      entry += " WAVE:" + fields.sound;
    notify_add(entry.c_str());
  }
  // Only after the rebuild is the list saved, the notify state reset and the watch list sent to
  // the server.
  notify_list_save();
  notify_reset();
  notify_send_watch_list(1);
}
// The auto-op, auto-voice and protect lists by the address book's list numbers.
const mask_list_kind* address_book_mask_kind(int list) {
  // Any other list number gives NULL, which the read side takes as the ignore list and the store
  // side checks against ABOOK_LIST_IGNORE.
  switch (list) {
    case ABOOK_LIST_OP: return &autoop_kind;
    case ABOOK_LIST_VOICE: return &autovoice_kind;
    case ABOOK_LIST_PROTECT: return &protect_kind;
  }
  return nullptr;
}
line_list* address_book_control_read(int list, int* enabled) {
  const mask_list_kind* kind = address_book_mask_kind(list);
  const line_list* source = kind ? *kind->list : ignore_list;
  *enabled = kind ? mask_list_enabled(*kind) : !option_get(OPT_IGNORE_OFF);
  line_list* copy = nullptr;
  for (const line_list* node = source; node; node = node->next) {
    // Nodes without text are skipped, and a NULL head from line_list_insert keeps the copy built
    // so far.
    if (!node->text) continue;
    line_list* head = line_list_insert(copy, node->text, LINE_APPEND, 0);
    if (head) copy = head;
  }
  return copy;
}
void address_book_control_store(int list, const line_list* entries, int enabled) {
  const mask_list_kind* kind = address_book_mask_kind(list);
  if (kind) {
    // The mask kinds are replaced wholesale: the old list is freed and each entry appended afresh.
    line_list_free(*kind->list);
    *kind->list = nullptr;
    for (const line_list* node = entries; node; node = node->next) {
      line_list* head = line_list_insert(*kind->list, node->text, LINE_APPEND, 0);
      // As in the read side, a NULL head from an insert leaves the list as it was.
      if (head) *kind->list = head;
    }
    mask_list_enable(*kind, enabled);
    mask_list_save(*kind);
  } else if (list == ABOOK_LIST_IGNORE) {
    // Masks that went lose their entry and their timer; the others keep their timers.
    std::vector<std::string> gone;
    // Masks are compared by the text before the first comma, ignoring case: "*!*@host,3" in the
    // list and "*!*@HOST,1" in the entries count as the same mask, which stays.
    for (const line_list* node = ignore_list; node; node = node->next) {
      std::string mask = std::string(node->text).substr(0, std::string(node->text).find(','));
      int kept = 0;
      for (const line_list* entry = entries; entry && !kept; entry = entry->next)
        kept = !_stricmp(std::string(entry->text).substr(0, std::string(entry->text).find(','))
                             .c_str(), mask.c_str());
      if (!kept) gone.push_back(mask);
    }
    // Only removed masks go through ignore_remove, quietly; the list is then freed and rebuilt
    // from the entries, the text after the comma going to ignore_add.
    for (const std::string& mask : gone) ignore_remove(nullptr, IGNORE_QUIET, mask.c_str());
    line_list_free(ignore_list);
    ignore_list = nullptr;
    for (const line_list* entry = entries; entry; entry = entry->next) {
      std::string text = entry->text;
      size_t comma = text.find(',');
      std::string mask = text.substr(0, comma);
      if (!ignore_add(mask.c_str(), comma == std::string::npos ? "" : text.c_str() + comma + 1))
        continue;
      // An entry with a tag of 0 or less gets no timer, though a timer its mask already has stays
      // in ignore_timed_list.
      if (entry->tag <= 0) continue;
      int timed = 0;
      // A mask already timed is not added again; the tag is the new timer's value.
      for (const line_list* timer = ignore_timed_list; timer && !timed; timer = timer->next)
        timed = !_stricmp(timer->text, mask.c_str());
      line_list* head = timed ? nullptr
                              : line_list_insert(ignore_timed_list, mask.c_str(), LINE_APPEND,
                                                 entry->tag);
      if (head) {
        ignore_timed_list = head;
        head->prev->w2 = 1;  // its removal is announced
      }
    }
    // The enabled flag is stored inverted, as OPT_IGNORE_OFF.
    option_set(OPT_IGNORE_OFF, enabled ? 0 : 1);
    ignore_list_save();
  }
  // Nick colours are recomputed after every store, even for a list number no branch handles.
  cnick_recolour_all();
}
// The functions are taken by position, so their order must match the fields of
// address_book_services.
const address_book_services address_book_links = {
    address_book_message_words, address_book_dcc_chat, address_book_server_connect,
    mail_address_open, address_book_notify_read, address_book_notify_store,
    address_book_control_read, address_book_control_store};
void on_address_book(HWND, int, LPARAM lParam) {
  // lParam 1 to ABOOK_PAGES picks a page counted from 0 (lParam 1 gives 0); 0, negatives and
  // larger values give -1.
  int page = lParam > 0 && lParam <= ABOOK_PAGES ? static_cast<int>(lParam) - 1 : -1;
  address_book_open(&address_book_links, page);
}
void on_dcc_send(HWND, int, LPARAM) { dcc_send_pick(); }
void on_dcc_chat(HWND, int, LPARAM) { dcc_chat_pick(); }

// The URL list toggles: closed when it is the active window, else shown.
void on_url_list(HWND, int, LPARAM) {
  window_rec* rec = window_of_type(WINDOW_URL_LIST);
  // Only the active URL list is closed; one that is open but not active is shown instead.
  if (rec && rec->hwnd == active_window)
    PostMessageA(rec->hwnd, WM_CLOSE, 0, 0);
  else
    url_list_window_show();
}

// The notify list toggles: closed when it is active or on top, else opened.
void on_notify_list(HWND, int, LPARAM) {
  window_rec* rec = window_of_type(WINDOW_NOTIFY);
  // GetWindow with GW_CHILD gives the MDI client's topmost child, so a notify list on top closes
  // even when it is not the active window.
  HWND top = mdi_client ? GetWindow(mdi_client, GW_CHILD) : nullptr;
  if (rec && (rec->hwnd == active_window || rec->hwnd == top))
    PostMessageA(rec->hwnd, WM_CLOSE, 0, 0);
  else
    notify_window_open();
}

void on_arrange(HWND frame, int id, LPARAM) { frame_arrange_command(frame, id); }
void on_close_window(HWND, int, LPARAM lParam) { frame_close_window(lParam); }
void on_view_toggle(HWND, int id, LPARAM) { frame_view_toggle(id); }
void on_help(HWND, int, LPARAM) { help_show(nullptr); }

// The About dialog shown at start-up holds the connection request back until it closes.
void on_about(HWND, int, LPARAM) {
  about_dialog_run();
  // The flag is cleared before the request, so a later About opened from the menu does not connect
  // again.
  if (about_shown_at_startup) {
    about_shown_at_startup = 0;
    connect_request();
  }
}

}  // namespace

// The same table the address book command uses.
const address_book_services* route_address_book_services() { return &address_book_links; }

// route_message_find returns the first matching row, so a message listed twice would only ever
// reach its first handler.
const route_message route_messages[] = {
    {WM_SERVER_LOCAL_LOOKUP, on_local_host_lookup},
    {WM_DNS_LOOKUP, on_dns_lookup},
    {WM_SERVER_LOOKUP, on_server_lookup},
    {WM_SERVER_CONNECT, on_server_connect},
    {WM_SERVER_SOCKET, on_server_socket},
    {WM_DCC_GET_CONNECT, on_dcc_get_socket},
    {WM_DCC_GET_PENDING, on_dcc_get_pending},
    {WM_DCC_GET_ACCEPT, on_dcc_get_socket},
    {WM_DCC_GET_SOCKET, on_dcc_get_socket},
    {WM_DCC_SEND_CONNECT, on_dcc_send_socket},
    {WM_DCC_SEND_ACCEPT, on_dcc_send_socket},
    {WM_DCC_SEND_SOCKET, on_dcc_send_socket},
    {WM_DCC_CHAT_CONNECT, on_dcc_chat_socket},
    {WM_DCC_CHAT_SOCKET, on_dcc_chat_socket},
    {WM_DCC_CHAT_ACCEPT, on_dcc_chat_socket},
    {WM_DCC_CHAT_PENDING, on_dcc_chat_pending},
    {WM_FINGER_LOOKUP, on_finger_lookup},
    {WM_FINGER_CONNECT, on_finger_connect},
    {WM_FINGER_READ, on_finger_read},
    {WM_IDENTD_START, on_identd_start},
    {WM_IDENTD_ACCEPT, on_identd_accept},
    {WM_IDENTD_READ, on_identd_read},
    {WM_IDENTD_WRITE, on_identd_write},
    {WM_FINGER_SERVER_START, on_finger_server_start},
    {WM_FINGER_SERVER_ACCEPT, on_finger_server_accept},
    {WM_FINGER_SERVER_READ, on_finger_server_read},
    {WM_FINGER_SERVER_WRITE, on_finger_server_write},
    {WM_FIREWALL_CONNECT, on_firewall_connect},
    {WM_FIREWALL_READ, on_firewall_read},
    {WM_DCC_SERVER_START, on_dcc_server_start},
    {WM_DCC_SERVER_ACCEPT, on_dcc_server_accept},
    {WM_DCC_SERVER_READ, on_dcc_server_read},
    {SOCK_MSG_ACCEPT, on_sock_accept},
    {SOCK_MSG_SELECT, on_sock_select},
    {SOCK_MSG_CONNECT, on_sock_connect},
    {SOCK_MSG_WRITTEN, on_sock_written},
    {WM_CHANMODES_OPEN, on_chanmodes_open},
    {WM_PERFORM_CONNECT, on_perform_connect},
    {WM_COLOUR_POPUP_CLOSE, on_colour_popup_close},
    {WM_TRAY_NOTIFY, on_tray_notify},
    {WM_LOCK_DIALOG, on_lock_dialog},
    {WM_POPUP_MAIN_AREA, on_popup_main_area},
    {WM_TRAY_MODE, on_tray_mode},
    {WM_FRAME_AGENT, on_frame_agent},
    {WM_FRAME_SCRIPTS_LOADED, on_scripts_loaded},
    {TIMER_MM_MESSAGE, on_timer_mm},
    {WM_SEND_QUEUE, on_send_queue},
    {WM_LINK_DIALOG, on_link_dialog},
    {WM_SCRIPT_CHANGED, on_script_changed},
    {WM_SERVER_ERROR_PROMPT, on_server_error_prompt},
    {WM_FRAME_RUN_COMMAND, on_shared_memory},
    {WM_FRAME_EVALUATE, on_shared_memory},
};
// The count follows the array's size, so rows added to the table are counted without further
// change.
const size_t route_message_count = sizeof route_messages / sizeof route_messages[0];

// Timers 135 and 136 have no row: they do nothing.
const route_timer route_timers[] = {
    {TIMER_TICK, on_timer_tick},
    {TIMER_BEEP, on_timer_beep},
    {TIMER_PLAY, on_timer_play},
    {TIMER_DDE, on_timer_dde},
    {TIMER_RECONNECT, on_timer_reconnect},
    {TIMER_CONNECT, on_timer_connect},
    {TIMER_POPUP_DESTROY, on_timer_popup_destroy},
    {TIMER_MSGFLASH, on_timer_msgflash},
    {TIMER_DCC_PACE, on_timer_dcc_pace},
    {TIMER_MOUSE, on_timer_mouse},
    {TIMER_TRAY_FLAG1, on_timer_tray},
    {TIMER_TRAY_FLAG2, on_timer_tray},
    {TIMER_TRAY_ANIMATE, on_timer_tray},
    {TIMER_DCC_KICK, on_timer_dcc_kick},
    {TIMER_AGENT0, on_timer_agent0},
    {TIMER_AGENT1, on_timer_agent1},
    {TIMER_TRAY_MODE, on_timer_tray_mode},
    {TIMER_ACTIVATION, on_timer_activation},
    {TIMER_BUTTON_FLASH, on_timer_button_flash},
};
// Counted from the array as for the messages; the three tray ids each need their own row.
const size_t route_timer_count = sizeof route_timers / sizeof route_timers[0];

const route_command route_commands[] = {
    {CMD_CONNECT, on_connect},
    {CMD_OPTIONS, on_options},
    {CMD_OPTIONS_CONNECT, on_options},
    {CMD_OPTIONS_PLACED, on_options},
    {CMD_EXIT, on_exit},
    {CMD_CHANNELS_FOLDER, on_channels_folder},
    {CMD_CHANNELS_LIST, on_channels_list},
    {CMD_ALIASES, on_aliases},
    {CMD_POPUPS, on_popups},
    {CMD_REMOTE, on_remote},
    {CMD_FINGER, on_finger},
    {CMD_ONLINE_TIMER, on_online_timer},
    {CMD_FONT, on_font},
    {CMD_COLOURS, on_colours},
    {CMD_ADDRESS_BOOK, on_address_book},
    {CMD_DCC_SEND, on_dcc_send},
    {CMD_DCC_CHAT, on_dcc_chat},
    {CMD_URL_LIST, on_url_list},
    {CMD_NOTIFY_LIST, on_notify_list},
    {CMD_TILE, on_arrange},
    {CMD_CASCADE, on_arrange},
    {CMD_ARRANGE, on_arrange},
    {CMD_CLOSE_WINDOW, on_close_window},
    {CMD_VIEW_TILE, on_view_toggle},
    {CMD_VIEW_ARRANGE, on_view_toggle},
    {CMD_VIEW_CASCADE, on_view_toggle},
    {CMD_HELP_CONTENTS, on_help},
    {CMD_HELP_INDEX, on_help},
    {CMD_ABOUT, on_about},
};
const size_t route_command_count = sizeof route_commands / sizeof route_commands[0];

// A linear scan over the table; NULL when the message has no row.
const route_message* route_message_find(UINT message) {
  for (size_t i = 0; i < route_message_count; i++)
    if (route_messages[i].message == message) return &route_messages[i];
  return nullptr;
}

// NULL for a timer id with no row, as for the two ids the table leaves out.
const route_timer* route_timer_find(UINT_PTR id) {
  for (size_t i = 0; i < route_timer_count; i++)
    if (route_timers[i].id == id) return &route_timers[i];
  return nullptr;
}

// Commands are matched by their int id; several ids share handlers that read the id themselves,
// such as on_options and on_arrange.
const route_command* route_command_find(int id) {
  for (size_t i = 0; i < route_command_count; i++)
    if (route_commands[i].id == id) return &route_commands[i];
  return nullptr;
}
