// The wiring of the hooks: a lower floor never calls a function whose body lives above it;
// it calls through a hook declared in its own floor, and here each hook is given its owner.
#include "app/hooks.h"

#include "app/frame.h"
#include "app/startup.h"
#include "core/speech_hooks.h"
#include "core/app.h"
#include "core/browser.h"
#include "core/connect_request.h"
#include "core/dialog.h"
#include "core/layout.h"
#include "core/script_events.h"
#include "core/script_service.h"
#include "core/line_list.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "commands/connection.h"
#include "commands/ctcp.h"
#include "commands/message_commands.h"
#include "commands/window_commands.h"
#include "dcc/chat.h"
#include "dcc/dragdrop.h"
#include "dcc/get.h"
#include "dcc/send.h"
#include "dcc/send_dialog.h"
#include "dcc/small_dialogs.h"
#include "dcc/transfer_window.h"
#include "irc/chanlist.h"
#include "irc/chanmodes.h"
#include "irc/dns.h"
#include "irc/finger.h"
#include "irc/ial.h"
#include "irc/ignore.h"
#include "irc/links.h"
#include "irc/messages.h"
#include "irc/notify.h"
#include "irc/parser.h"
#include "irc/ports.h"
#include "irc/proxy.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "irc/user_hooks.h"
#include "remote/agent_speech.h"
#include "remote/custom_window.h"
#include "remote/dde.h"
#include "remote/editbox_input.h"
#include "remote/events.h"
#include "remote/picture.h"
#include "remote/play.h"
#include "remote/shell.h"
#include "remote/popup_files.h"
#include "remote/script_files.h"
#include "remote/sockets.h"
#include "remote/voice.h"
#include "script/alias.h"
#include "script/autoop.h"
#include "script/autovoice.h"
#include "script/command.h"
#include "script/identifier.h"
#include "script/list_files.h"
#include "script/protect.h"
#include "script/timer.h"
#include "script/userhost.h"
#include "ui/background.h"
#include "ui/child_window.h"
#include "ui/completion.h"
#include "ui/file_dialog.h"
#include "ui/hotlink.h"
#include "ui/marker.h"
#include "ui/nick_colours.h"
#include "ui/popup_menu.h"
#include "ui/sound.h"
#include "ui/text_mark.h"
#include "ui/toolbar.h"
#include "ui/window.h"

void app_hooks_install() {
  // The frame and the main pump (core/app.h).
  app_hooks.message_pump_dispatch = app_message_dispatch;
  app_hooks.connect_request = app_connect_request;
  app_hooks.activation_update = frame_activation_update;
  app_hooks.shared_memory_command = frame_shared_memory_command;

  // The interpreter for the floors below it (core/script_service.h).
  script_service.run_line = command_run_plain;
  script_service.run_block = command_run_block;
  script_service.evaluate_text = identifier_evaluate_text;
  script_service.evaluate_with_words = identifier_evaluate_words;
  script_service.error = script_error;
  script_service.alias_exists = alias_is_loaded;
  // What a proxy attempt for a DCC record tells it (irc/proxy.h).
  firewall_dcc_owners[FIREWALL_OWNER_SEND] = [](void* record, const firewall_dcc_report& report) {
    dcc_send_on_firewall(static_cast<dcc_send_rec*>(record), report);
  };
  firewall_dcc_owners[FIREWALL_OWNER_GET] = [](void* record, const firewall_dcc_report& report) {
    dcc_get_on_firewall(static_cast<dcc_get_rec*>(record), report);
  };
  firewall_dcc_owners[FIREWALL_OWNER_CHAT] = [](void* record, const firewall_dcc_report& report) {
    dcc_chat_on_firewall(static_cast<dcc_chat_rec*>(record), report);
  };

  // What a child window's editbox hands to its owner, and its activation (ui/child_window.h).
  editbox_hooks.enter = editbox_enter;
  editbox_hooks.is_multiline = editbox_is_multiline;
  editbox_hooks.insert_code = editbox_key;
  editbox_hooks.away_cancel = editbox_away_cancel;
  child_window_activated = [] { vcmd_menu_activate(1); };

  // The script event engine and the user list (core/script_events.h).
  script_event_hooks.trigger = event_engine_trigger;
  script_event_hooks.frame_halt = event_engine_frame_halt;
  script_event_hooks.event_context = event_engine_context;
  script_event_hooks.user_level_of = users_level_of;
  script_event_hooks.user_line_match = users_line_match;

  // The agent's speech of events (core/speech_hooks.h).
  agent_speech_hooks.event_field = agent_field_on;
  agent_speech_hooks.event_enabled = agent_group_on;
  agent_speech_hooks.window_speaks = agent_window_on;
  agent_speech_hooks.speak_event = agent_say_event;
  agent_speech_hooks.speak_window_event = agent_say_window_event;
  agent_speech_hooks.speak_group_event = agent_say_group_event;
  agent_speech_hooks.speak_mode = agent_say_mode;

  // The start of a connection (core/connect_request.h).
  connection_hooks.begin = connection_begin;
  connection_hooks.to_target = connection_to_target;

  // The answers to CTCP requests (irc/messages.h), and the sound requests of DCC chats
  // (dcc/chat.h).
  messages_ctcp_request = ctcp_incoming;
  dcc_chat_sound_request = ctcp_sound_request;

  // The server connection as the windows reach it (ui/window.h).
  window_server_connected = server_is_connected;
  window_server_send = server_send_line;
  window_server_parse = irc_parse_server_line;

  // The message commands that /play sends its lines with (remote/play.h).
  play_senders.notice = cmd_notice;
  play_senders.msg = cmd_msg;
  play_senders.echo = cmd_echo;

  // What the end of a connection stops above it (irc/server.h).
  server_close_hooks.play_stop = play_stop_server;
  server_close_hooks.userhost_cancel = userhost_cancel_all;
  server_close_hooks.timers_stop = timer_stop;
  server_close_hooks.failure_prompt = server_error_prompt;

  // The records that hold local ports (irc/ports.h).
  ports_holder_add(dcc_chat_port_in_use);
  ports_holder_add(dcc_send_port_in_use);
  ports_holder_add(dcc_get_port_in_use);
  ports_holder_add(sock_port_in_use);

  // The web browser through DDE (core/browser.h).
  browser_hooks.open = dde_browser_open;
  browser_hooks.current_page = dde_browser_current_page;
  browser_hooks.mail_open = mail_address_open;
  browser_hooks.find_default = browser_default_command;

  // The window system (core/dialog.h, core/layout.h).
  dialog_palettes_realise = background_realise_palettes;
  window_pos_ontop_set = window_ontop_set;

  // What is painted with a window's text (core/window_text.h).
  window_paint_layers.whole = draw_window_paint;
  window_picture_release = draw_window_bitmap_release;   // ui/window.h
  window_paint_layers.background = background_text_area_draw;
  window_paint_layers.marker = marker_draw;
  window_paint_layers.marked_text = text_mark_draw;

  // What the owners of each kind of window do at the window system's steps (ui/window.h).
  window_kind_rec& channel = window_kinds[WINDOW_CHANNEL];
  channel.closing = [](HWND window, window_rec*) {
    chanmodes_close_for(window);
    return 1;
  };
  channel.sysmenu = [](HWND window, int id) {
    if (id == 182) chanmodes_open(window);
    else if (id == 183) events_dialog_run(window);
    else return 0;
    return 1;
  };
  window_kind_rec& query = window_kinds[WINDOW_QUERY];
  query.created = [](window_rec* rec) {
    if (rec->subtype == QUERY_PRIVATE) query_print_opening(rec->hwnd);
  };
  query.closing = dcc_chat_window_closing;   // chat and file-server windows only
  query.moved = dcc_chat_window_moved;
  window_kind_rec& transfer = window_kinds[WINDOW_DCC];
  transfer.created = [](window_rec* rec) {
    dcc_window_create(rec->hwnd, nullptr, rec->subtype == DCC_SEND);
  };
  transfer.closing = [](HWND window, window_rec*) {
    dcc_window_close(window);
    return 1;
  };
  transfer.moved = dcc_window_moved;
  transfer.command = [](HWND window, int id) {
    dcc_window_command(window, id);
    return 1;
  };
  window_kind_rec& channels = window_kinds[WINDOW_CHANNELS_LIST];
  channels.created = [](window_rec* rec) { channels_list_window = rec->hwnd; };
  channels.closing = [](HWND, window_rec*) {
    if (chanlist_receiving && !closing) {   // not while the list is coming in
      sound_beep(0);
      return 0;
    }
    channels_list_window = nullptr;
    return 1;
  };
  channels.destroyed = [](HWND window) {
    if (channels_list_window == window) channels_list_window = nullptr;
  };
  channels.compare = [](const char* a, const char* b) {
    return channels_list_compare(a, b, chanlist_sort_key);
  };
  window_kinds[WINDOW_FINGER].closing = [](HWND, window_rec*) {
    finger_close("");
    return 1;
  };
  // The Links List made again (on the desktop or back in the frame) keeps the display of
  // its tree: as text or in its list box.
  window_kinds[WINDOW_LINKS].moved = [](HWND, HWND to) {
    links_display_apply(window_find_by_hwnd(to), 0);
  };
  window_kind_rec& custom = window_kinds[WINDOW_CUSTOM];
  custom.created = custom_window_setup;
  custom.resized = custom_window_resize;
  custom.sysmenu = [](HWND window, int id) {
    if (id != 175) return 0;
    picture_save_dialog(window);
    return 1;
  };
  for (window_kind_rec& kind : window_kinds) kind.dropped = dragdrop_on_drop;

  // What the DCC Send file dialog shows and keeps of the transfers' settings
  // (ui/file_dialog.h).
  file_dialog_send_hooks.fill = dcc_send_dialog_fill;
  file_dialog_send_hooks.store = dcc_send_dialog_store;
  file_dialog_send_hooks.chosen = dcc_send_dialog_chosen;

  // The lists the nick colours' rules ask about (ui/nick_colours.h).
  nick_sources.address_of = ial_get_address;
  nick_sources.ignored = [](const char* address, const char*) { return ignore_match(address, nullptr); };
  nick_sources.auto_op = [](const char* address, const char* channel) {
    return autoop_match(address, channel) ? 1 : 0;
  };
  nick_sources.auto_voice = [](const char* address, const char* channel) {
    return autovoice_match(address, channel) ? 1 : 0;
  };
  nick_sources.protected_user = [](const char* address, const char* channel) {
    return protect_match(address, channel) ? 1 : 0;
  };
  nick_sources.notify_listed = [](const char* nick) { return notify_find(nick) ? 1 : 0; };
  nick_sources.notify_online = [](const char* nick) -> const char* {
    for (notify_entry* entry = notify_list; entry; entry = entry->next)
      if (entry->state == NOTIFY_ON_IRC && !_stricmp(entry->nick, nick)) return entry->nick;
    return nullptr;
  };
  // Tab completion walks the notify list's nicks by index (ui/completion.h).
  completion_notify_nick = [](int index) -> const char* {
    notify_entry* entry = notify_list;
    for (int i = 0; entry && i < index; i++) entry = entry->next;
    return entry ? entry->nick : nullptr;
  };
  hotlink_tokenize = irc_message_tokenize;   // ui/hotlink.h
  toolbar_finger_busy = [] { return finger_state ? 1 : 0; };   // ui/toolbar.h
  sound_offer_file = dcc_send_offer;                              // ui/sound.h

  // What the server's handlers ask of the user lists and actions above them (irc/user_hooks.h),
  // and the script sockets' host lookups (irc/dns.h).
  irc_user_hooks.protected_user = protect_applies;
  irc_user_hooks.userhost_reply = userhost_reply;
  irc_user_hooks.finger_address = [](const char* nick, HWND window, int host_form) {
    int kind = host_form ? USERHOST_FINGER_HOST : USERHOST_FINGER;
    return userhost_request(nick, "", "", 0, window, 1, 0, 0, 0, kind, 0) ? 1 : 0;
  };
  irc_user_hooks.play_stop_nick = play_stop_nick;
  dns_handler_set(DNS_KIND_SOCKET, [](const dns_request_rec* r) { sock_on_lookup(r->owner, r->result); });

  // The lines popups are built from (ui/popup_menu.h).
  popup_sources.file_lines = popup_file_lines;
  popup_sources.window_file_lines = [](const char* path) {
    return list_file_load(path, popup_file_section(POPUP_FILE_WINDOW), LIST_LOAD_SKIP_EMPTY);
  };
  popup_sources.script_menu_next = [](const void** cursor) -> line_list* {
    auto* node = static_cast<const event_index_node*>(*cursor);
    for (node = node ? node->next : event_index_table[0]; node; node = node->next) {
      if (!node->enabled || !node->line) continue;
      *cursor = node;
      return node->line;
    }
    *cursor = nullptr;
    return nullptr;
  };

  // The token sorts order nick prefixes as the server ranks them (core/line_list.h).
  line_list_prefix_symbols = server_features.prefix_symbols;
}
