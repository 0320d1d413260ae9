/*
 * Runs the Options dialog. The page templates are copied into one dialog in merge order, and a
 * paged category list, driven by options_page_table (which runs in step with options_page_rows),
 * shows one page at a time. Most controls are bound through a table built by make_bindings to an
 * option field or a global variable. options_pages_load fills them at opening and
 * options_pages_save reads them back on OK. Pages that need more (strip codes, desktop windows,
 * highlight list, lock) are recognised by one of their controls, and registered hooks get load,
 * check, save and command calls after them. OK then writes the settings and applies the display
 * changes to the open windows.
 */
#include "ui/options.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/dialog.h"
#include "core/layout.h"
#include "core/options_irc.h"
#include "core/registry.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "resource.h"
#include "ui/clicks.h"
#include "ui/colours.h"
#include "ui/highlight.h"
#include "ui/lock.h"
#include "ui/logging.h"
#include "ui/marker.h"
#include "ui/switchbar.h"
#include "ui/titles.h"
#include "ui/tray.h"
#include "ui/window.h"

// When nonzero, the next opening starts on the Connect page, and the flag is then cleared.
int options_connect_page;
// The agents page is merged only when this is set and returns nonzero.
int (*options_agents_available)() = nullptr;
// The row of the page shown. It outlives the dialog, so the next opening returns to the same page
// unless told otherwise.
int options_current_page = 0;

namespace {

// Nonzero while the dialog runs; options_dialog_open does nothing then.
HWND options_window = nullptr;
int options_placement = 0;
// Page expansion states are set up only once, so expanded categories stay that way across
// openings.
bool table_made = false;

// Copies of the registered hook records, called in registration order after the built-in pages.
std::vector<options_page_hooks> hooks;

// ---- bindings of controls to settings of the window system
enum bind_kind { B_CHECK, B_CHECK_NOT, B_INT, B_RADIO, B_TEXT, B_COMBO, B_COMBO_NUMBER, B_DIR, B_BIT };
// One control bound to one setting. For B_RADIO, field is the value the radio stands for and limit
// is the option field. For B_BIT, limit is the mask within field. When value is set, field is not
// used.
struct binding {
  int id;
  bind_kind kind;
  int field;       // option field, or the radio's value
  char* text;      // B_TEXT, B_DIR
  size_t size;
  int* value;      // an int setting instead of an option field
  int limit;       // EM_LIMITTEXT; 0 none; the bit of a B_BIT check
};

// A number of a B_INT binding brought within the bounds its field runs with, so that what
// is stored is what runs.
int bind_bounded(const binding& b, int v) {
  // Only the flood fields have bounds. For example, a trigger of 50 becomes 100, 1200 becomes 999,
  // and 5 flood lines become 10. Any other field passes unchanged.
  int low = INT_MIN, high = INT_MAX;
  switch (b.field) {
    case OPT_FLOOD_TRIGGER: low = 100, high = 999; break;
    case OPT_FLOOD_LINES: low = 10; break;
    case OPT_FLOOD_PER_USER: low = 3; break;
    default: break;
  }
  return v < low ? low : v > high ? high : v;
}

// A binding with a variable reads and writes that int, and never the option field, which is 0 for
// such bindings.
int bind_get(const binding& b) { return b.value ? *b.value : option_get(b.field); }
void bind_set(const binding& b, int v) {
  if (b.value)
    *b.value = v;
  else
    option_set(b.field, v);
}

// Rebuilt on each load and save. A control id missing from the merged dialog is skipped there, so
// a page that was not merged leaves its settings untouched.
std::vector<binding> make_bindings() {
  std::vector<binding> t;
  auto check = [&](int id, int field) { t.push_back({id, B_CHECK, field, nullptr, 0, nullptr, 0}); };
  auto check_not = [&](int id, int field) { t.push_back({id, B_CHECK_NOT, field, nullptr, 0, nullptr, 0}); };
  auto number = [&](int id, int field) { t.push_back({id, B_INT, field, nullptr, 0, nullptr, 0}); };
  auto text = [&](int id, char* p, size_t n, int limit) { t.push_back({id, B_TEXT, 0, p, n, nullptr, limit}); };
  auto flag = [&](int id, int* v) { t.push_back({id, B_CHECK, 0, nullptr, 0, v, 0}); };
  auto bit = [&](int id, int field, int mask) { t.push_back({id, B_BIT, field, nullptr, 0, nullptr, mask}); };
  // Connect
  text(IDC_OPT_FULL_NAME, identity_full_name, sizeof identity_full_name, 70);
  text(IDC_OPT_EMAIL, identity_email, sizeof identity_email, 70);
  text(IDC_OPT_NICK, identity_nick, sizeof identity_nick, 32);
  text(IDC_OPT_ALT_NICK, identity_alt_nick, sizeof identity_alt_nick, 32);
  check(IDC_OPT_INVISIBLE_CHECK, OPT_INVISIBLE);
  // Options (Connect)
  check(IDC_OPT_C_ON_START, OPT_CONNECT_ON_START);
  check(IDC_OPT_C_RECONNECT, OPT_RECONNECT);
  check(IDC_OPT_C_POPUP, OPT_OPTIONS_AT_START);
  check(IDC_OPT_C_TO_TOP, OPT_MOVE_SERVER_TO_TOP);
  check(IDC_OPT_C_TIMEOUT_ON, OPT_CONNECT_TIMEOUT_ON);
  number(IDC_OPT_C_TIMEOUT, OPT_CONNECT_TIMEOUT);
  check(IDC_OPT_C_RETRY, OPT_RETRY);
  number(IDC_OPT_C_RETRY_COUNT, OPT_RETRY_COUNT);
  check(IDC_OPT_C_NEXT, OPT_TRY_NEXT_SERVER);
  // Local Info
  text(IDC_OPT_LOCAL_HOST, local_host_setting, sizeof local_host_setting, 60);
  text(IDC_OPT_LOCAL_IP, local_address_setting, sizeof local_address_setting, 30);
  check(IDC_OPT_LOCAL_GET_HOST, OPT_LOCAL_ALWAYS_HOST);
  check(IDC_OPT_LOCAL_GET_IP, OPT_LOCAL_ALWAYS_IP);
  // Both radio buttons write OPT_LOCAL_BY_SERVER: the checked one stores its value, 0 or 1.
  t.push_back({IDC_OPT_LOCAL_NORMAL, B_RADIO, 0, nullptr, 0, nullptr, OPT_LOCAL_BY_SERVER});
  t.push_back({IDC_OPT_LOCAL_SERVER, B_RADIO, 1, nullptr, 0, nullptr, OPT_LOCAL_BY_SERVER});
  // IRC
  check(IDC_OPT_IRC_PREFIX_OWN, OPT_OWN_NICK);
  check(IDC_OPT_IRC_MODE_PREFIX, OPT_SHOW_MODE_PREFIX);
  check(IDC_OPT_IRC_ICONIFY_QUERY, OPT_QUERY_MINIMISED);
  check(IDC_OPT_IRC_SINGLE_MSG, OPT_SINGLE_MESSAGE_WINDOW);
  check(IDC_OPT_IRC_WHOIS_QUERY, OPT_QUERY_WHOIS);
  check(IDC_OPT_IRC_JOIN_INVITE, OPT_AUTOJOIN_INVITE);
  check(IDC_OPT_IRC_REJOIN_KICK, OPT_REJOIN_ON_KICK);
  check(IDC_OPT_IRC_KEEP_CHANNELS, OPT_KEEP_CHANNELS);
  check(IDC_OPT_IRC_SHORT_JOINS, OPT_SHORT_JOINS_PARTS);
  check(IDC_OPT_IRC_ADDRESSES, OPT_SHOW_ADDRESSES);
  check(IDC_OPT_IRC_ACT_INVITES, OPT_INVITE_ACTIVE);
  check(IDC_OPT_IRC_ACT_NOTICES, OPT_NOTICE_IN_ACTIVE);
  check(IDC_OPT_IRC_ACT_CTCPS, OPT_CTCP_IN_ACTIVE);
  check(IDC_OPT_IRC_NOTIFY_QUERY, OPT_NOTIFY_QUERY);
  // An inverted check: "copy query" checked stores 0 in OPT_MSG_ECHO_OUTSIDE_QUERY, and unchecked
  // stores 1.
  check_not(IDC_OPT_IRC_COPY_QUERY, OPT_MSG_ECHO_OUTSIDE_QUERY);
  check_not(IDC_OPT_IRC_REJOIN_CONNECT, OPT_NO_REJOIN_ON_CONNECT);
  check(IDC_OPT_IRC_HIDE_KEY, OPT_HIDE_CHANNEL_KEY);
  check_not(IDC_OPT_IRC_ACT_QUERIES, OPT_QUERY_TEXT_IN_STATUS);
  check(IDC_OPT_IRC_ACT_WHOIS, OPT_WHOIS_IN_ACTIVE);
  // Options (IRC)
  check_not(IDC_OPT_IO_HIDE_PING, OPT_SHOW_PING);
  check(IDC_OPT_IO_CONF_CHANNEL, OPT_CONFIRM_CHANNELS);
  check(IDC_OPT_IO_CONF_CONNECTED, OPT_CONFIRM_CONNECTED);
  check(IDC_OPT_IO_CONF_DCC, OPT_CONFIRM_DCC_SENDS);
  check(IDC_OPT_IO_CONF_MP3, OPT_CONFIRM_MP3);
  check(IDC_OPT_IO_CONF_QUERY, OPT_CONFIRM_QUERIES);
  check(IDC_OPT_IO_CONF_CHAT, OPT_CONFIRM_DCC_CHATS);
  check(IDC_OPT_IO_CONF_ALWAYS, OPT_CONFIRM_ALWAYS);
  check(IDC_OPT_IO_FLASH_CHANNEL, OPT_FLASH_CHANNEL);
  check(IDC_OPT_IO_FLASH_QUERY, OPT_FLASH_QUERY);
  check(IDC_OPT_IO_CANCEL_AWAY, OPT_CANCEL_AWAY_ON_KEY);
  check(IDC_OPT_IO_SKIP_MOTD, OPT_SKIP_MOTD);
  // Perform (its lines are the Perform module's)
  check(IDC_OPT_PERFORM_ON, OPT_PERFORM);
  // Highlight
  check(IDC_OPT_HL_ON, OPT_HIGHLIGHT_ON);
  // Messages
  flag(IDC_OPT_MSG_TIMESTAMP, &timestamp_global);
  text(IDC_OPT_MSG_TS_FORMAT, timestamp_format, sizeof timestamp_format, 60);
  text(IDC_OPT_MSG_FINGER, finger_reply_text, sizeof finger_reply_text, 200);
  text(IDC_OPT_MSG_QUIT, quit_message, sizeof quit_message, 200);
  flag(IDC_OPT_MSG_SJIS, &sjis_enabled);
  flag(IDC_OPT_MSG_MULTIBYTE, &multibyte_enabled);
  check(IDC_OPT_MSG_ANSI, OPT_ANSI_CONVERT);
  // Catcher (the browser and the mail program are the shell's)
  check(IDC_OPT_CA_URLS, OPT_URL_CATCH);
  check(IDC_OPT_CA_EMAILS, OPT_URL_CATCH_MAIL);
  check(IDC_OPT_CA_NEW_BROWSER, OPT_URL_NEW_BROWSER);
  check(IDC_OPT_CA_ACTIVATE, OPT_URL_ACTIVATE_BROWSER);
  check(IDC_OPT_CA_MARKED_TOP, OPT_URL_MARKED_TOP);
  check(IDC_OPT_CA_DELETE_MARKED, OPT_URL_DELETE_MARKED);
  t.push_back({IDC_OPT_CA_DCLICK_VIEW, B_RADIO, 0, nullptr, 0, nullptr, OPT_URL_DOUBLE_CLICK_EDITS});
  t.push_back({IDC_OPT_CA_DCLICK_EDIT, B_RADIO, 1, nullptr, 0, nullptr, OPT_URL_DOUBLE_CLICK_EDITS});
  // Two checks share one field, and each changes only its own bit (1 or 2), so the other bit
  // survives a save.
  bit(IDC_OPT_CA_SEND_ADDRESS, OPT_URL_SEND_FLAGS, 1);
  bit(IDC_OPT_CA_SEND_DESC, OPT_URL_SEND_FLAGS, 2);
  // Logging
  t.push_back({IDC_OPT_LOG_AUTO_LIST, B_COMBO, OPT_LOG_AUTO, nullptr, 0, nullptr, 0});
  check(IDC_OPT_LOG_STRIP_CHECK, OPT_LOG_STRIP);
  check(IDC_OPT_LOG_LOCK_CHECK, OPT_LOG_LOCK);
  check(IDC_OPT_LOG_TRIM_CHECK, OPT_LOG_TRIM);
  number(IDC_OPT_LOG_TRIM_KB_EDIT, OPT_LOG_TRIM_KB);
  check(IDC_OPT_LOG_TIMESTAMP_CHECK, OPT_LOG_TIMESTAMP);
  check(IDC_OPT_LOG_NETWORK_CHECK, OPT_LOG_NETWORK);
  check(IDC_OPT_LOG_DATED_CHECK, OPT_LOG_DATED);
  t.push_back({IDC_OPT_LOG_DATE_LIST, B_COMBO, OPT_LOG_DATE_MODE, nullptr, 0, nullptr, 0});
  check(IDC_OPT_LOG_EXCEPT_CHECK, OPT_LOG_EXCEPT_STATUS);
  // The edit limit stays below MAX_PATH, and saving adds a trailing backslash when one is missing.
  t.push_back({IDC_OPT_LOG_FOLDER, B_DIR, 0, log_dir, sizeof log_dir, nullptr, MAX_PATH - 2});
  // Flood
  check(IDC_OPT_FL_ON, OPT_FLOOD_ON);
  number(IDC_OPT_FL_TRIGGER, OPT_FLOOD_TRIGGER);
  number(IDC_OPT_FL_LINES, OPT_FLOOD_LINES);
  number(IDC_OPT_FL_PER_USER, OPT_FLOOD_PER_USER);
  number(IDC_OPT_FL_IGNORE, OPT_FLOOD_IGNORE);
  check(IDC_OPT_FL_QUEUE_OPS, OPT_FLOOD_QUEUE_OPS);
  check(IDC_OPT_FL_CTCP, OPT_FLOOD_CTCP);
  check(IDC_OPT_FL_WHOIS, OPT_FLOOD_WHOIS);
  // Sounds
  check(IDC_OPT_SND_ON, OPT_EVENT_BEEPS);
  number(IDC_OPT_SND_BEEPS, OPT_BEEP_COUNT);
  number(IDC_OPT_SND_DELAY, OPT_BEEP_INTERVAL);
  check(IDC_OPT_SND_INTERNAL, OPT_BEEP_SOUND);
  check(IDC_OPT_SND_SPEAKER, OPT_BEEP_SPEAKER);
  check(IDC_OPT_SND_BEEP_CHANNEL, OPT_BEEP_CHANNEL);
  check(IDC_OPT_SND_BEEP_QUERY, OPT_BEEP_QUERY);
  check(IDC_OPT_SND_BEEP_BUFFER, OPT_BEEP_IN_BUFFER);
  // Requests
  check(IDC_OPT_RQ_ACCEPT, OPT_SOUND_REQUESTS);
  check(IDC_OPT_RQ_WARN, OPT_SOUND_REPORT_MISSING);
  check(IDC_OPT_RQ_LISTEN, OPT_SOUND_GET_REQUESTS);
  check(IDC_OPT_RQ_PRIVATE, OPT_SOUND_PRIVATE);
  check(IDC_OPT_RQ_IGNORE_PLAYING, OPT_SOUND_IGNORE_PLAYING);
  // DCC
  t.push_back({IDC_OPT_DCC_SEND_ASK, B_RADIO, 0, nullptr, 0, nullptr, OPT_DCC_SEND_REQUEST});
  t.push_back({IDC_OPT_DCC_SEND_AUTO, B_RADIO, 1, nullptr, 0, nullptr, OPT_DCC_SEND_REQUEST});
  t.push_back({IDC_OPT_DCC_SEND_IGNORE, B_RADIO, 2, nullptr, 0, nullptr, OPT_DCC_SEND_REQUEST});
  check(IDC_OPT_DCC_SEND_MIN, OPT_DCC_SEND_MINIMISE);
  t.push_back({IDC_OPT_DCC_CHAT_ASK, B_RADIO, 0, nullptr, 0, nullptr, OPT_DCC_CHAT_REQUEST});
  t.push_back({IDC_OPT_DCC_CHAT_AUTO, B_RADIO, 1, nullptr, 0, nullptr, OPT_DCC_CHAT_REQUEST});
  t.push_back({IDC_OPT_DCC_CHAT_IGNORE, B_RADIO, 2, nullptr, 0, nullptr, OPT_DCC_CHAT_REQUEST});
  check(IDC_OPT_DCC_CHAT_MIN, OPT_DCC_CHAT_MINIMISE);
  // Display
  check(IDC_OPT_DI_TOOLBAR, OPT_SHOW_TOOLBAR);
  check(IDC_OPT_DI_TIPS, OPT_TOOLBAR_TIPS);
  check(IDC_OPT_DI_SWITCHBAR, OPT_SHOW_SWITCHBAR);
  check(IDC_OPT_DI_FILL, OPT_SWITCHBAR_FILL);
  check(IDC_OPT_DI_DCCS, OPT_SWITCHBAR_DCCS);
  check(IDC_OPT_DI_SORT, OPT_SWITCHBAR_SORT);
  check(IDC_OPT_DI_ALWAYS_HL, OPT_SWITCHBAR_ALWAYS_HIGHLIGHT);
  check(IDC_OPT_DI_MULTILINE, OPT_SWITCHBAR_MULTILINE);
  check(IDC_OPT_DI_BLINK, OPT_SWITCHBAR_BLINK);
  t.push_back({IDC_OPT_DI_POSITION, B_COMBO, OPT_SWITCHBAR_POSITION, nullptr, 0, nullptr, 0});
  // The option holds the number itself, matched by its text. For example, a height of 20 selects
  // the item "20", and a value not in the list leaves nothing selected.
  t.push_back({IDC_OPT_DI_HEIGHT, B_COMBO_NUMBER, OPT_SWITCHBAR_HEIGHT, nullptr, 0, nullptr, 0});
  t.push_back({IDC_OPT_DI_WIDTH, B_COMBO_NUMBER, OPT_SWITCHBAR_WIDTH, nullptr, 0, nullptr, 0});
  t.push_back({IDC_OPT_DI_EVENT_COLOUR, B_COMBO, OPT_SWITCHBAR_EVENT_COLOUR, nullptr, 0, nullptr, 0});
  t.push_back({IDC_OPT_DI_MESSAGE_COLOUR, B_COMBO, OPT_SWITCHBAR_MESSAGE_COLOUR, nullptr, 0, nullptr, 0});
  t.push_back({IDC_OPT_DI_HIGHLIGHT_COLOUR, B_COMBO, OPT_SWITCHBAR_HIGHLIGHT_COLOUR, nullptr, 0, nullptr, 0});
  // Options (Display)
  text(IDC_OPT_DO2_TITLE, title_text, sizeof title_text, 200);
  check(IDC_OPT_DO2_MULTILINE, OPT_MULTILINE_EDITBOX);
  check(IDC_OPT_DO2_DUAL, OPT_DUAL_MONITOR);
  t.push_back({IDC_OPT_DO2_SPACING, B_COMBO, OPT_LINE_SPACING, nullptr, 0, nullptr, 0});
  // Windows
  check(IDC_OPT_WIN_HIDE_MIN, OPT_HIDE_MINIMISED_DESKTOP);
  check(IDC_OPT_WIN_ON_TOP, OPT_FRAME_ON_TOP);
  check(IDC_OPT_WIN_EDITOR, OPT_EDITOR_DESKTOP);
  // Tray
  check(IDC_OPT_TR_ALWAYS, OPT_TRAY_ALWAYS);
  check(IDC_OPT_TR_START, OPT_TRAY_AT_START);
  check(IDC_OPT_TR_MINIMISED, OPT_TRAY_WHEN_MINIMISED);
  check(IDC_OPT_TR_ANIMATE, OPT_TRAY_ANIMATE);
  text(IDC_OPT_TR_ICON, tray_icon_file, sizeof tray_icon_file, MAX_PATH - 1);
  // General
  text(IDC_OPT_GEN_PREFIX, command_char, sizeof command_char, 1);
  number(IDC_OPT_GEN_BUFFER, OPT_BUFFER_SIZE);
  text(IDC_OPT_GEN_SEPARATOR, line_separator, sizeof line_separator, 20);
  check(IDC_OPT_GEN_ESC, OPT_ESC_MINIMISES);
  check(IDC_OPT_GEN_CTRLK, OPT_COLOUR_POPUP);
  check_not(IDC_OPT_GEN_HOTLINKS_SHIFT, OPT_HOTLINKS_ALWAYS);
  check(IDC_OPT_GEN_RCLICK, OPT_LISTBOX_RCLICK_SELECTS);
  check(IDC_OPT_GEN_TITLEBAR_SHIFT, OPT_TITLEBAR_NEEDS_SHIFT);
  // Mouse: the double-click commands
  const int mouse_edits[CLICKS_COUNT] = {IDC_OPT_MOUSE_STATUS, IDC_OPT_MOUSE_QUERY,
                                         IDC_OPT_MOUSE_CHANNEL, IDC_OPT_MOUSE_NICKLIST,
                                         IDC_OPT_MOUSE_NOTIFY};
  // Control i is bound to clicks_commands[i], so mouse_edits must list its controls in the clicks
  // order.
  for (int i = 0; i < CLICKS_COUNT; i++)
    text(mouse_edits[i], clicks_commands[i], CLICKS_COMMAND_SIZE, CLICKS_COMMAND_SIZE - 1);
  // Servers
  check(IDC_OPT_SV_FINGER_ON, OPT_FINGER_SERVER);
  check(IDC_OPT_SV_FINGER_SHOW, OPT_FINGER_SHOW);
  text(IDC_OPT_SV_FINGER_FILE, finger_file, sizeof finger_file, MAX_PATH - 1);
  return t;
}

// The Messages page's strip checks and the code bits they stand for.
const int strip_checks[][2] = {{IDC_OPT_MSG_STRIP_BOLD, STRIP_BOLD},
                               {IDC_OPT_MSG_STRIP_UNDERLINE, STRIP_UNDERLINE},
                               {IDC_OPT_MSG_STRIP_COLOR, STRIP_COLOUR},
                               {IDC_OPT_MSG_STRIP_REVERSE, STRIP_REVERSE}};

void strip_page_load(HWND dialog) {
  for (const auto& c : strip_checks)
    CheckDlgButton(dialog, c[0], strip_enabled && (strip_flags & c[1]) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_OPT_MSG_STRIP_ONLY,
                 option_get(OPT_STRIP_ONLY_OVER) ? BST_CHECKED : BST_UNCHECKED);
  // Four digits match the 9999 ceiling that the save applies.
  SendDlgItemMessageA(dialog, IDC_OPT_MSG_STRIP_COUNT, EM_LIMITTEXT, 4, 0);
  SetDlgItemInt(dialog, IDC_OPT_MSG_STRIP_COUNT, static_cast<UINT>(option_get(OPT_STRIP_THRESHOLD)), FALSE);
}

void strip_page_save(HWND dialog) {
  int flags = 0;
  for (const auto& c : strip_checks)
    if (IsDlgButtonChecked(dialog, c[0]) == BST_CHECKED) flags |= c[1];
  BOOL ok = FALSE;
  UINT count = GetDlgItemInt(dialog, IDC_OPT_MSG_STRIP_COUNT, &ok, FALSE);
  // An unreadable or too large count keeps the stored threshold.
  if (ok && count <= 9999) option_set(OPT_STRIP_THRESHOLD, static_cast<int>(count));
  option_set(OPT_STRIP_ONLY_OVER, IsDlgButtonChecked(dialog, IDC_OPT_MSG_STRIP_ONLY) == BST_CHECKED);
  option_set(OPT_STRIP_FLAGS, flags);
  strip_flags = flags;
  // Stripping is on when any code is checked. The threshold in force is the count only with "only
  // over"; otherwise it is 0, for example 300 with the check and 0 without it.
  strip_enabled = flags != 0;
  strip_threshold = option_get(OPT_STRIP_ONLY_OVER) ? option_get(OPT_STRIP_THRESHOLD) : 0;
}

// The Windows page: a kind of window opens on the desktop when the placement kept for its
// kind says so (the MDI flag of its [windows] key); a channel and a query also have the
// default key of all channels or queries.
struct desktop_check {
  // The kind's own key comes first, and unused key slots are NULL.
  int id;
  const char* keys[3];
};
const desktop_check desktop_checks[] = {
    {IDC_OPT_WIN_STATUS, {"status"}},
    {IDC_OPT_WIN_QUERY, {"wquery", "wdquery", "wmessage"}},
    {IDC_OPT_WIN_CHAT, {"wchat"}},
    {IDC_OPT_WIN_CHANNELS, {"wchannel", "wdchannel"}},
    {IDC_OPT_WIN_SENDGET, {"wdccs", "wdccg"}},
    {IDC_OPT_WIN_FSERVE, {"wserv"}},
    {IDC_OPT_WIN_FINGER, {"wfinger"}},
    {IDC_OPT_WIN_LINKS, {"wlinks"}},
    {IDC_OPT_WIN_CHANLIST, {"wlist"}},
    {IDC_OPT_WIN_URLS, {"wwwwlist"}},
    {IDC_OPT_WIN_NOTIFY, {"wnotify"}},
};

constexpr int DESKTOP_CHECKS = sizeof desktop_checks / sizeof desktop_checks[0];
// Compared at save time, so that only kinds whose check changed move their open windows.
int desktop_loaded[DESKTOP_CHECKS];   // the states shown at opening

// 1 when an open window is of the check's kind.
bool desktop_check_covers(const desktop_check& c, const window_rec* rec) {
  // Channels are matched by type alone and private queries by type and subtype. Other windows are
  // matched by their placement key against the check's keys, without regard to case. A window with
  // no key matches nothing.
  if (c.id == IDC_OPT_WIN_CHANNELS) return rec->type == WINDOW_CHANNEL;
  if (c.id == IDC_OPT_WIN_QUERY && rec->type == WINDOW_QUERY && rec->subtype == QUERY_PRIVATE)
    return true;
  const char* key = window_pos_key(rec);
  for (int k = 0; k < 3 && c.keys[k] && key; k++)
    if (!_stricmp(key, c.keys[k])) return true;
  return false;
}

void windows_page_load(HWND dialog) {
  for (int i = 0; i < DESKTOP_CHECKS; i++) {
    window_placement placement;
    // Only the kind's own key decides the check: checked when its placement is not an MDI child.
    window_placement_read(desktop_checks[i].keys[0], &placement);
    desktop_loaded[i] = placement.mdi_child == 0;
    CheckDlgButton(dialog, desktop_checks[i].id, desktop_loaded[i] ? BST_CHECKED : BST_UNCHECKED);
  }
}

void windows_page_save(HWND dialog) {
  for (int i = 0; i < DESKTOP_CHECKS; i++) {
    const desktop_check& c = desktop_checks[i];
    // Checked means a desktop window, which has an MDI flag of 0.
    int mdi = IsDlgButtonChecked(dialog, c.id) == BST_CHECKED ? 0 : 1;
    if ((mdi == 0) != (desktop_loaded[i] != 0)) {
      // The open windows of a kind whose check changed move at once; the next start would
      // otherwise keep their places as they are.
      std::vector<HWND> moving;
      // The handles are gathered first and toggled afterwards, so toggling, which may alter
      // windows, does not run during the walk over window_list. IsWindow then skips a handle that
      // is no longer a window.
      for (window_rec* rec = window_list; rec; rec = rec->next)
        if (rec->hwnd && desktop_check_covers(c, rec)) moving.push_back(rec->hwnd);
      for (HWND window : moving)
        if (IsWindow(window)) window_desktop_toggle(window, mdi ? 0 : 1);
    }
    for (int k = 0; k < 3 && c.keys[k]; k++) {
      char value[64] = "";
      // Reads the stored placement so that only its MDI flag changes and its other parts are
      // written back as read.
      GetPrivateProfileStringA("windows", c.keys[k], "", value, sizeof value, ini_path);
      // The kind's key is always written; a default key only when one is kept.
      if (k > 0 && !value[0]) continue;
      window_placement placement;
      window_placement_parse(value, &placement);
      // A key that already holds the wanted flag is not rewritten. An empty kind key is always
      // written, from the parsed defaults.
      if (placement.mdi_child == mdi && value[0]) continue;
      placement.mdi_child = mdi;
      window_placement_format(&placement, value, sizeof value);
      ini_write("windows", c.keys[k], value, ini_path);
    }
  }
}

void combo_fill(HWND dialog, int id, const char* const* items, int count) {
  HWND combo = GetDlgItem(dialog, id);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < count; i++)
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items[i]));
}

void fill_lists(HWND dialog) {
  // The order of each list gives the option values stored through B_COMBO: for example, "Both" is
  // 3 and "Top" is 1.
  static const char* const log_auto[] = {"None", "Channels", "Chats", "Both"};
  combo_fill(dialog, IDC_OPT_LOG_AUTO_LIST, log_auto, 4);
  static const char* const log_dates[] = {"By Day", "By Week", "By Month"};
  combo_fill(dialog, IDC_OPT_LOG_DATE_LIST, log_dates, 3);
  static const char* const positions[] = {"Bottom", "Top", "Left", "Right"};
  combo_fill(dialog, IDC_OPT_DI_POSITION, positions, 4);
  static const char* const spacing[] = {"Single", "Double", "Paragraph"};
  combo_fill(dialog, IDC_OPT_DO2_SPACING, spacing, 3);
  char text[32];
  for (int id : {IDC_OPT_DI_HEIGHT, IDC_OPT_DI_WIDTH}) {
    SendMessageA(GetDlgItem(dialog, id), CB_RESETCONTENT, 0, 0);
    // Heights run 16, 18, up to 40 and widths 50, 60, up to 250. B_COMBO_NUMBER selects an item by
    // its text.
    int from = id == IDC_OPT_DI_HEIGHT ? 16 : 50, step = id == IDC_OPT_DI_HEIGHT ? 2 : 10;
    int to = id == IDC_OPT_DI_HEIGHT ? 40 : 250;
    for (int v = from; v <= to; v += step) {
      snprintf(text, sizeof text, "%d", v);
      SendMessageA(GetDlgItem(dialog, id), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
  }
  for (int id : {IDC_OPT_DI_EVENT_COLOUR, IDC_OPT_DI_MESSAGE_COLOUR, IDC_OPT_DI_HIGHLIGHT_COLOUR}) {
    HWND combo = GetDlgItem(dialog, id);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    // Item 0 is "none" and items 1 to 16 are palette colours 0 to 15. draw_colour_item relies on
    // this offset.
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("none"));
    for (int k = 0; k < 16; k++) {
      snprintf(text, sizeof text, "color %d", k);
      SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
  }
}

// The Highlight page edits a copy of the list; OK writes it back.
std::vector<std::string> highlight_copy;

void highlight_copy_show(HWND dialog, int select) {
  HWND list = GetDlgItem(dialog, IDC_OPT_HL_LIST);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (const std::string& line : highlight_copy) {
    // The stored line; the list shows its words (the part after the sixth comma).
    const char* shown = line.c_str();
    // Skips past the sixth comma. For example, "a,b,c,d,e,f,hello" shows "hello", and a line with
    // fewer commas is shown whole.
    for (int commas = 0; *shown && commas < 6; shown++)
      if (*shown == ',') commas++;
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(*shown ? shown : line.c_str()));
  }
  // -1 leaves the list without a selection.
  if (select >= 0) SendMessageA(list, LB_SETCURSEL, select, 0);
}

void highlight_page_load(HWND dialog) {
  highlight_copy.clear();
  char line[TEXT_MAX];
  for (const highlight_entry* e = highlight_entries; e; e = e->next) {
    // The page works on the stored text form of each entry, so Cancel leaves the live list as it
    // was.
    highlight_entry_text(e, line, sizeof line);
    highlight_copy.push_back(line);
  }
  highlight_copy_show(dialog, -1);
}

// Runs the highlight dialog on an item; the new stored line comes back in `line`.
int highlight_page_edit(HWND dialog, int index) {
  // The live list is set aside while a single entry is built at its head, then cleared and put
  // back, so converting between stored lines and item text never touches the real entries.
  char item[TEXT_MAX] = "";
  if (index >= 0) {
    // The dialog takes the item text of an entry: make the entry from its stored line.
    highlight_entry* saved = highlight_entries;
    highlight_entries = nullptr;
    highlight_add(highlight_copy[static_cast<size_t>(index)].c_str());
    if (highlight_entries) highlight_item_text(highlight_entries, item, sizeof item);
    highlight_clear();
    highlight_entries = saved;
  }
  // Anything but an accepted, non-empty item leaves the copy unchanged and returns 0.
  if (highlight_dialog_run(dialog, item, sizeof item) != 1 || !item[0]) return 0;
  // The dialog gives the item text back; the page keeps stored lines.
  char stored[TEXT_MAX] = "";
  highlight_line_from_item(item, stored, sizeof stored);
  // Round-trips the line through a parsed entry, so the copy holds the form that
  // highlight_entry_text writes. A line that yields no entry is dropped.
  highlight_entry* saved = highlight_entries;
  highlight_entries = nullptr;
  highlight_add(stored);
  char line[TEXT_MAX] = "";
  if (highlight_entries) highlight_entry_text(highlight_entries, line, sizeof line);
  highlight_clear();
  highlight_entries = saved;
  if (!line[0]) return 0;
  // -1 appends a new line; any other index replaces that row.
  if (index >= 0)
    highlight_copy[static_cast<size_t>(index)] = line;
  else
    highlight_copy.push_back(line);
  return 1;
}

void highlight_page_save() {
  // The bindings are saved before this page, so OPT_HIGHLIGHT_ON already holds the new check.
  highlight_enabled = option_get(OPT_HIGHLIGHT_ON);   // "Enable highlighting" holds at once
  // The live list is replaced by the copy as a whole and then written out.
  highlight_clear();
  for (const std::string& line : highlight_copy) highlight_add(line.c_str());
  highlight_save();
}

int highlight_page_command(HWND dialog, int id) {
  HWND list = GetDlgItem(dialog, IDC_OPT_HL_LIST);
  // LB_GETCURSEL gives -1 when no row is selected, which each button below treats as nothing to
  // do.
  int at = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
  int count = static_cast<int>(highlight_copy.size());
  // Every highlight button returns 1 whether or not it changed anything, so page_command stops
  // here.
  switch (id) {
    case IDC_OPT_HL_ADD:
      // The new line is the last row, whose index is the old count.
      if (highlight_page_edit(dialog, -1)) highlight_copy_show(dialog, count);
      return 1;
    case IDC_OPT_HL_EDIT:
      if (at >= 0 && at < count && highlight_page_edit(dialog, at)) highlight_copy_show(dialog, at);
      return 1;
    case IDC_OPT_HL_DELETE:
      if (at >= 0 && at < count) {
        highlight_copy.erase(highlight_copy.begin() + at);
        // The selection moves to the row that took the deleted one's place, or up one when the
        // last row went. For example, deleting row 2 of 3 selects row 1, and deleting the only row
        // selects none.
        highlight_copy_show(dialog, at < count - 1 ? at : at - 1);
      }
      return 1;
    case IDC_OPT_HL_UP:
      if (at > 0 && at < count) {
        std::swap(highlight_copy[static_cast<size_t>(at)], highlight_copy[static_cast<size_t>(at - 1)]);
        highlight_copy_show(dialog, at - 1);
      }
      return 1;
    case IDC_OPT_HL_DOWN:
      if (at >= 0 && at < count - 1) {
        std::swap(highlight_copy[static_cast<size_t>(at)], highlight_copy[static_cast<size_t>(at + 1)]);
        highlight_copy_show(dialog, at + 1);
      }
      return 1;
  }
  return 0;
}

int page_present(HWND dialog, int row) {
  // A page counts as merged when the first control of its run exists in the dialog.
  return row >= 0 && GetDlgItem(dialog, options_page_rows[row].first_id) != nullptr;
}

int page_present(HWND dialog, const char* name) { return page_present(dialog, options_page_find(name)); }

void apply_display() {
  if (!main_window) return;
  RECT r;
  GetClientRect(main_window, &r);
  // A WM_SIZE at the current client size lays the frame out again for toolbar and switchbar
  // changes.
  SendMessageA(main_window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
  // Sorting switched on puts the open windows in order at once, not at the next window.
  switchbar_sort_windows();
  switchbar_layout();
  tray_icon_settings_apply();
  if (option_get(OPT_FRAME_ON_TOP))
    SetWindowPos(main_window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  else
    SetWindowPos(main_window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // The frame's title with the titlebar text of the Options (Display) page.
  char title[TEXT_MAX], work[TEXT_MAX];
  main_title_set(title, work);
  InvalidateRect(main_window, nullptr, TRUE);
  // The line spacing may have changed: every text window draws its lines again.
  for (window_rec* rec = window_list; rec; rec = rec->next)
    if (rec->hwnd) InvalidateRect(rec->hwnd, nullptr, FALSE);
}

int focus_empty(HWND dialog, int id) {
  // Eight characters are enough to tell whether the field is empty.
  char text[8] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  if (text[0]) return 0;
  int row = options_page_find("connect");
  // The identity fields are on the Connect page, which is brought forward so that the focus lands
  // on a visible control.
  if (options_current_page != row) paged_dialog_set_page(GetDlgItem(dialog, PAGED_LIST_ID), row);
  SetFocus(GetDlgItem(dialog, id));
  MessageBeep(0);
  return 1;
}

int options_ok(HWND dialog) {
  // Locked options change nothing until the password is given on the Lock page.
  if (page_present(dialog, "general.lock") && lock_page_blocks_save()) return 1;
  // Full name, email and nick must not be empty. The first empty one gets the focus and the dialog
  // stays open.
  for (int id : {IDC_OPT_FULL_NAME, IDC_OPT_EMAIL, IDC_OPT_NICK})
    if (focus_empty(dialog, id)) return 0;
  // Any hook check that fails keeps the dialog open before anything is saved.
  for (const options_page_hooks& h : hooks)
    if (h.check && !h.check(dialog)) return 0;
  options_pages_save(dialog);
  settings_save();
  // These three settings are globals outside the option fields, so they are written to the ini
  // file here.
  ini_write("timestamp", "timestamp", timestamp_global ? "on" : "off", ini_path);
  char number[16];
  snprintf(number, sizeof number, "%d", sjis_enabled);
  ini_write("language", "sjis", number, ini_path);
  snprintf(number, sizeof number, "%d", multibyte_enabled);
  ini_write("language", "multibyte", number, ini_path);
  apply_display();
  return 1;
}

void draw_colour_item(const DRAWITEMSTRUCT* item) {
  // An itemID of -1 means an empty list or no item, and nothing is drawn.
  if (item->itemID == static_cast<UINT>(-1)) return;
  HDC dc = item->hDC;
  bool selected = (item->itemState & ODS_SELECTED) != 0;
  FillRect(dc, &item->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  RECT swatch = item->rcItem;
  InflateRect(&swatch, -2, -2);
  swatch.right = swatch.left + 16;
  // Item 0 is "none" and has no swatch. Item 5 draws palette colour 4.
  int k = static_cast<int>(item->itemID) - 1;
  if (k >= 0 && k < 16) {
    // A brush is made for each draw and deleted at once.
    HBRUSH brush = CreateSolidBrush(colour_palette[k]);
    FillRect(dc, &swatch, brush);
    DeleteObject(brush);
    FrameRect(dc, &swatch, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  char text[32] = "";
  SendMessageA(item->hwndItem, CB_GETLBTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
  RECT t = item->rcItem;
  t.left = swatch.right + 4;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  DrawTextA(dc, text, -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

int page_command(HWND dialog, int id, int notify) {
  // Handlers are tried in turn (highlight buttons, the fixed buttons, the lock page, then hooks),
  // and the first to claim the id ends the search.
  if (highlight_page_command(dialog, id)) return 1;
  switch (id) {
    case IDC_OPT_LOG_VIEW: log_viewer_open(dialog); return 1;
    case IDC_OPT_DO2_MARKER: marker_dialog_open(dialog); return 1;
    case IDC_OPT_DO2_TRANSPARENCY: run_dialog(dialog, 565, layers_dialog_proc); return 1;
  }
  if (page_present(dialog, "general.lock") && lock_page_command(dialog, id, notify)) return 1;
  for (const options_page_hooks& h : hooks)
    if (h.command && h.command(dialog, id, notify)) return 1;
  return 0;
}

INT_PTR CALLBACK options_dialog_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      options_window = dialog;
      // The order array has one slot per row. merge_order returns how many rows it placed.
      std::vector<int> order(static_cast<size_t>(options_page_count));
      int merged = options_merge_order(order.data(), options_page_count);
      for (int i = 0; i < merged; i++) {
        const options_page_row& row = options_page_rows[order[i]];
        int t = row.template_id;
        // An agents page is skipped unless the callback exists and says agents are available.
        if (row.merge == OPTIONS_MERGE_WITH_AGENT &&
            !(options_agents_available && options_agents_available()))
          continue;
        // Resource type 5 is RT_DIALOG: a page of this kind is skipped when its template is not in
        // the program.
        if (row.merge == OPTIONS_MERGE_IF_PRESENT &&
            !FindResourceA(app_instance, MAKEINTRESOURCEA(t), MAKEINTRESOURCEA(5)))
          continue;
        // Any template that cannot be copied ends the whole dialog with 0, after a beep.
        if (!dialog_copy_template(dialog, t)) {
          MessageBeep(0);
          EndDialog(dialog, 0);
          return TRUE;
        }
      }
      options_tree_build(dialog, 1);
      // The lists must be filled before the pages load, because combo bindings select their items
      // by index or by text.
      fill_lists(dialog);
      options_pages_load(dialog);
      paged_dialog_set_page(GetDlgItem(dialog, PAGED_LIST_ID), options_current_page);
      paged_dialog_show_page(dialog, 1, options_page_table, &options_current_page);
      dialog_place(dialog, options_placement);
      return TRUE;
    }
    case WM_MEASUREITEM:
      if (paged_dialog_measure_item(dialog, reinterpret_cast<MEASUREITEMSTRUCT*>(lParam))) return TRUE;
      return FALSE;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (paged_dialog_draw_item(dialog, item)) return TRUE;
      if (item->CtlID == IDC_OPT_DI_EVENT_COLOUR || item->CtlID == IDC_OPT_DI_MESSAGE_COLOUR ||
          item->CtlID == IDC_OPT_DI_HIGHLIGHT_COLOUR) {
        draw_colour_item(item);
        return TRUE;
      }
      return FALSE;
    }
    case WM_VKEYTOITEM:
      if (reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, PAGED_LIST_ID))
        return paged_dialog_key(dialog, LOWORD(wParam));
      // -1 asks for the default key handling of any other list box.
      return -1;
    case WM_CHARTOITEM:
      if (reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, PAGED_LIST_ID))
        return paged_dialog_char(dialog, LOWORD(wParam));
      return -1;
    case WM_VSCROLL:
      if (reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, PAGED_SCROLL_ID))
        paged_dialog_scroll(dialog, wParam);
      return TRUE;
    case WM_ACTIVATE:
      // The focus put on the list stays there (the dialog would restore its last one).
      if (LOWORD(wParam) != WA_INACTIVE && paged_dialog_focus_check(dialog)) return TRUE;
      return FALSE;
    case WM_COMMAND: {
      int id = LOWORD(wParam), notify = HIWORD(wParam);
      if (id == PAGED_LIST_ID) {
        if (notify == LBN_SELCHANGE)
          paged_dialog_show_page(dialog, 1, options_page_table, &options_current_page);
        return TRUE;
      }
      if (id == IDOK && notify == BN_CLICKED) {
        // options_ok returning 0 keeps the dialog open, for example on an empty identity field.
        if (options_ok(dialog)) EndDialog(dialog, 1);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      // Command 9 opens the help entry given by the current page's help_key.
      if (id == 9) {
        char key[16];
        snprintf(key, sizeof key, "%d", options_page_table[options_current_page].help_key);
        help_show(key);
        return TRUE;
      }
      if (page_command(dialog, id, notify)) return TRUE;
      return FALSE;
    }
    case WM_DESTROY:
      // Lets the lock page and the paged list release their state before the window goes.
      lock_page_close();
      paged_dialog_free(dialog);
      options_window = nullptr;
      return FALSE;
  }
  return FALSE;
}

}  // namespace

// The pages in the order of the category list. A page is added by adding its row: under its
// category (parent), with its template and the first id of its run of controls.
const options_page_row options_page_rows[] = {
    {"connect", nullptr, 4305, 190, 112, 80, OPTIONS_MERGE_ALWAYS, nullptr},
    {"connect.options", "connect", 4306, 200, 147, 90, OPTIONS_MERGE_ALWAYS, nullptr},
    {"connect.local_info", "connect", 4307, 580, 132, 100, OPTIONS_MERGE_ALWAYS, nullptr},
    {"connect.identd", "connect", 4308, 540, 167, 110, OPTIONS_MERGE_ALWAYS, nullptr},
    {"connect.firewall", "connect", 4309, 450, 182, 120, OPTIONS_MERGE_ALWAYS, nullptr},
    {"irc", nullptr, 4310, 550, 202, 130, OPTIONS_MERGE_ALWAYS, nullptr},
    {"irc.options", "irc", 4370, 551, 232, 135, OPTIONS_MERGE_ALWAYS, nullptr},
    {"irc.perform", "irc", 4311, 700, 252, 140, OPTIONS_MERGE_ALWAYS, nullptr},
    {"irc.highlight", "irc", 4312, 520, 495, 150, OPTIONS_MERGE_ALWAYS, nullptr},
    {"irc.messages", "irc", 4313, 630, 505, 160, OPTIONS_MERGE_ALWAYS, nullptr},
    {"irc.catcher", "irc", 4315, 90, 327, 180, OPTIONS_MERGE_ALWAYS, nullptr},
    {"irc.logging", "irc", 4316, 610, 367, 190, OPTIONS_MERGE_ALWAYS, nullptr},
    {"irc.flood", "irc", 4317, 460, 287, 200, OPTIONS_MERGE_ALWAYS, nullptr},
    {"sounds", nullptr, 4318, 770, 257, 210, OPTIONS_MERGE_ALWAYS, nullptr},
    {"sounds.requests", "sounds", 4319, 730, 312, 220, OPTIONS_MERGE_ALWAYS, nullptr},
    // Merged only with the agent server, and ahead of the Requests page.
    {"sounds.agents", "sounds", 4367, 80, 639, 225, OPTIONS_MERGE_WITH_AGENT, "sounds.requests"},
    {"mouse", nullptr, 4320, 640, 352, 230, OPTIONS_MERGE_ALWAYS, nullptr},
    {"mouse.drag_drop", "mouse", 4321, 300, 277, 240, OPTIONS_MERGE_ALWAYS, nullptr},
    {"dcc", nullptr, 4322, 240, 525, 250, OPTIONS_MERGE_ALWAYS, nullptr},
    {"dcc.options", "dcc", 4323, 260, 559, 250, OPTIONS_MERGE_ALWAYS, nullptr},
    // The DCC folders, file-server and lock pages come with their own templates.
    {"dcc.folders", "dcc", 4324, 470, 589, 250, OPTIONS_MERGE_IF_PRESENT, nullptr},
    {"dcc.fserve", "dcc", 4325, 490, 544, 250, OPTIONS_MERGE_IF_PRESENT, nullptr},
    {"dcc.server", "dcc", 4326, 750, 604, 250, OPTIONS_MERGE_ALWAYS, nullptr},
    {"display", nullptr, 4327, 270, 470, 260, OPTIONS_MERGE_ALWAYS, nullptr},
    {"display.options", "display", 4328, 280, 425, 265, OPTIONS_MERGE_ALWAYS, nullptr},
    {"display.windows", "display", 4329, 850, 405, 270, OPTIONS_MERGE_ALWAYS, nullptr},
    {"display.tray", "display", 4330, 790, 460, 280, OPTIONS_MERGE_ALWAYS, nullptr},
    {"general", nullptr, 4331, 500, 440, 290, OPTIONS_MERGE_ALWAYS, nullptr},
    {"general.servers", "general", 4332, 760, 387, 70, OPTIONS_MERGE_ALWAYS, nullptr},
    {"general.lock", "general", 4350, 590, 614, 295, OPTIONS_MERGE_IF_PRESENT, nullptr},
};
// The number of page rows. options_page_table has one record per row, at the same index.
const int options_page_count = sizeof options_page_rows / sizeof options_page_rows[0];
options_page_rec options_page_table[sizeof options_page_rows / sizeof options_page_rows[0]];

int options_page_find(const char* name) {
  // Exact, case-sensitive names. A NULL or unknown name gives -1.
  for (int i = 0; name && i < options_page_count; i++)
    if (strcmp(options_page_rows[i].name, name) == 0) return i;
  return -1;
}

// Each row with a merge_before is placed just ahead of the row it names. For example,
// sounds.agents is put when the loop reaches sounds.requests, then sounds.requests itself. When
// the loop reaches sounds.agents, it is skipped.
int options_merge_order(int* out, int size) {
  int n = 0;
  auto put = [&](int row) {
    // Writes only what fits in out, but counts every row placed, so the result may exceed size.
    if (n < size) out[n] = row;
    n++;
  };
  for (int i = 0; i < options_page_count; i++) {
    // Rows merged ahead of this one come first.
    for (int j = 0; j < options_page_count; j++) {
      const char* before = options_page_rows[j].merge_before;
      if (before && strcmp(before, options_page_rows[i].name) == 0) put(j);
    }
    if (!options_page_rows[i].merge_before) put(i);
  }
  return n;
}

void options_hooks_add(const options_page_hooks* h) {
  // The record is copied, so the caller's record need not outlive the call. NULL is ignored, and a
  // record added twice runs twice.
  if (h) hooks.push_back(*h);
}
void options_hooks_clear() { hooks.clear(); }

void options_tree_build(HWND dialog, int mode, int row) {
  // Mode 2 only opens or closes the row's category, leaving the table as it is.
  if (mode == 2) {
    paged_dialog_toggle(dialog, row);
    return;
  }
  if (!table_made) {
    for (int i = 0; i < options_page_count; i++)
      options_page_table[i].state = options_page_rows[i].parent ? PAGE_UNDER : PAGE_COLLAPSED;
    options_page_table[options_page_find("connect")].state = PAGE_EXPANDED;
    table_made = true;
  }
  for (int i = 0; i < options_page_count; i++) {
    const options_page_row& row = options_page_rows[i];
    options_page_rec& p = options_page_table[i];
    // The label is read from the string table at each build and kept terminated within its buffer.
    string_table_get(row.label_id, p.label);
    p.label[sizeof p.label - 1] = 0;
    p.dialog = dialog;
    // A page that was not merged, or a build without a dialog, gets first_id 0.
    p.first_id = dialog && page_present(dialog, i) ? row.first_id : 0;
    p.offset_x = p.offset_y = 0;
    p.indent = row.parent ? 1 : 0;
    p.help_key = row.help_key;
  }
  // Without a dialog only the table is refreshed. With one, the paged list is set up and filled.
  if (dialog) {
    paged_dialog_init(dialog, options_page_table, options_page_count, &options_current_page);
    paged_dialog_list_fill(dialog);
  }
}

void options_pages_load(HWND dialog) {
  for (const binding& b : make_bindings()) {
    HWND control = GetDlgItem(dialog, b.id);
    // The control is absent when its page was not merged; that setting is left as it is.
    if (!control) continue;
    switch (b.kind) {
      case B_CHECK: CheckDlgButton(dialog, b.id, bind_get(b) ? BST_CHECKED : BST_UNCHECKED); break;
      case B_CHECK_NOT: CheckDlgButton(dialog, b.id, bind_get(b) ? BST_UNCHECKED : BST_CHECKED); break;
      case B_BIT:
        CheckDlgButton(dialog, b.id, option_get(b.field) & b.limit ? BST_CHECKED : BST_UNCHECKED);
        break;
      case B_INT:
        // The number shown is already within its bounds, so OK stores what is shown.
        SetDlgItemInt(dialog, b.id, static_cast<UINT>(bind_bounded(b, option_get(b.field))), FALSE);
        break;
      case B_RADIO:
        // Each radio of a group is checked when its value equals the shared option field.
        CheckDlgButton(dialog, b.id, option_get(b.limit) == b.field ? BST_CHECKED : BST_UNCHECKED);
        break;
      case B_TEXT:
      case B_DIR:
        if (b.limit) SendMessageA(control, EM_LIMITTEXT, static_cast<WPARAM>(b.limit), 0);
        SetWindowTextA(control, b.text);
        break;
      // An option value with no matching row leaves the combo without a selection.
      case B_COMBO: SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(option_get(b.field)), 0); break;
      case B_COMBO_NUMBER: {
        char text[16];
        snprintf(text, sizeof text, "%d", option_get(b.field));
        SendMessageA(control, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
        break;
      }
    }
  }
  // Colour lists: 1 to 16 is a palette colour, anything else none.
  for (int id : {IDC_OPT_DI_EVENT_COLOUR, IDC_OPT_DI_MESSAGE_COLOUR, IDC_OPT_DI_HIGHLIGHT_COLOUR}) {
    HWND combo = GetDlgItem(dialog, id);
    // A colour list left with no selection falls back to "none" (item 0).
    if (combo && SendMessageA(combo, CB_GETCURSEL, 0, 0) == CB_ERR) SendMessageA(combo, CB_SETCURSEL, 0, 0);
  }
  // Each special page is recognised by one of its controls and handled only when merged.
  if (GetDlgItem(dialog, IDC_OPT_MSG_STRIP_BOLD)) strip_page_load(dialog);
  if (GetDlgItem(dialog, IDC_OPT_WIN_STATUS)) windows_page_load(dialog);
  if (GetDlgItem(dialog, IDC_OPT_HL_LIST)) highlight_page_load(dialog);
  if (page_present(dialog, "general.lock")) lock_page_load(dialog);
  for (const options_page_hooks& h : hooks)
    if (h.load) h.load(dialog);
}

void options_pages_save(HWND dialog) {
  char text[TEXT_MAX];
  for (const binding& b : make_bindings()) {
    HWND control = GetDlgItem(dialog, b.id);
    if (!control) continue;
    switch (b.kind) {
      case B_CHECK: bind_set(b, IsDlgButtonChecked(dialog, b.id) == BST_CHECKED); break;
      case B_CHECK_NOT: bind_set(b, IsDlgButtonChecked(dialog, b.id) != BST_CHECKED); break;
      case B_BIT: {
        int flags = option_get(b.field) & ~b.limit;
        if (IsDlgButtonChecked(dialog, b.id) == BST_CHECKED) flags |= b.limit;
        option_set(b.field, flags);
        break;
      }
      case B_INT: {
        BOOL ok = FALSE;
        UINT v = GetDlgItemInt(dialog, b.id, &ok, FALSE);
        // Unreadable text keeps the stored number. A value above INT_MAX is capped, then brought
        // within its field's bounds.
        if (ok) option_set(b.field, bind_bounded(b, v > INT_MAX ? INT_MAX : static_cast<int>(v)));
        break;
      }
      case B_RADIO:
        // Only the checked radio writes its value, so a group with none checked keeps the option.
        if (IsDlgButtonChecked(dialog, b.id) == BST_CHECKED) option_set(b.limit, b.field);
        break;
      case B_TEXT:
        GetWindowTextA(control, text, sizeof text);
        // The text is read into a TEXT_MAX buffer and cut to the size of the bound buffer.
        str_copy(b.text, text, b.size);
        break;
      case B_DIR: {
        GetWindowTextA(control, text, sizeof text);
        size_t n = strlen(text);
        if (n == 0 || n + 2 > b.size) break;   // an empty or overlong folder keeps the old one
        // Adds a backslash when the folder lacks a trailing separator: "C:\logs" becomes
        // "C:\logs\". The length test above leaves room for it.
        if (text[n - 1] != '\\' && text[n - 1] != '/') { text[n] = '\\'; text[n + 1] = 0; }
        str_copy(b.text, text, b.size);
        break;
      }
      case B_COMBO: {
        LRESULT at = SendMessageA(control, CB_GETCURSEL, 0, 0);
        if (at != CB_ERR) option_set(b.field, static_cast<int>(at));
        break;
      }
      case B_COMBO_NUMBER: {
        LRESULT at = SendMessageA(control, CB_GETCURSEL, 0, 0);
        if (at == CB_ERR) break;
        char item[16] = "";
        SendMessageA(control, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(item));
        // The stored number is the selected item's text, for example "60" for a width of 60.
        option_set(b.field, atoi(item));
        break;
      }
    }
  }
  if (!command_char[0]) str_copy(command_char, "/", sizeof command_char);
  if (GetDlgItem(dialog, IDC_OPT_MOUSE_STATUS)) {
    clicks_save();
    // Reloading after saving gives an emptied command its default again.
    clicks_load();   // an emptied command takes its default again
  }
  if (GetDlgItem(dialog, IDC_OPT_MSG_STRIP_BOLD)) strip_page_save(dialog);
  if (GetDlgItem(dialog, IDC_OPT_WIN_STATUS)) windows_page_save(dialog);
  if (GetDlgItem(dialog, IDC_OPT_HL_LIST)) highlight_page_save();
  // Hooks save last, after every built-in page.
  if (page_present(dialog, "general.lock")) lock_page_save(dialog);
  for (const options_page_hooks& h : hooks)
    if (h.save) h.save(dialog);
}

void options_dialog_open(int placement) {
  // Only one Options dialog at a time: a second open does nothing.
  if (options_window) return;
  if (options_connect_page) {
    options_current_page = options_page_find("connect");
    options_connect_page = 0;
  }
  options_placement = placement;
  // The handle is cleared once run_dialog returns, however the dialog ended.
  run_dialog(main_window, 670, options_dialog_proc);
  options_window = nullptr;
}

int options_dialog_is_open() { return options_window ? 1 : 0; }

int options_open_page(const char* name) {
  // Sets the page that the next opening shows first. An unknown name returns 0 and keeps the
  // current page.
  int row = options_page_find(name);
  if (row < 0) return 0;
  options_current_page = row;
  return 1;
}

void options_ident_userid(const char* email, const char* nick, const char* full_name, char* out,
                          size_t size) {
  // Builds a user id from the first of email, nick and full name that gives one. out stays empty
  // when none does.
  if (!out || size == 0) return;
  out[0] = 0;
  const char* sources[3] = {email, nick, full_name};
  for (int which = 0; which < 3; which++) {
    const char* source = sources[which];
    if (!source) continue;
    while (*source == ' ') source++;
    if (!*source) continue;
    // The first word, and of an address the part before "@"; cut to 10 characters.
    char word[11];
    size_t n = 0;
    // Takes the first word, stopping at "@" for the email, and at most 10 characters. For example,
    // " j.doe@host" gives "j.doe".
    while (source[n] && source[n] != ' ' && (which != 0 || source[n] != '@') && n < 10) {
      word[n] = source[n];
      n++;
    }
    word[n] = 0;
    size_t k = 0;
    for (size_t i = 0; i < n && k + 1 < size; i++) {
      unsigned char c = static_cast<unsigned char>(word[i]);
      // Keeps only letters, digits, '.', '_' and '-'. For example, a nick "[x]" gives "x".
      if (isalnum(c) || c == '.' || c == '_' || c == '-') out[k++] = static_cast<char>(c);
    }
    out[k] = 0;
    // A source that leaves nothing, such as an email "@host", passes on to the next one.
    if (k) return;   // nothing usable: the next field
  }
}

// The defaults hold the events dialog's choices (0 default, 1 in channel, 2 in Status, 3 in
// both, 4 hide); the channel window stands for "default" and "both".
int options_event_display(int kind) {
  // An out-of-range kind gives 0, the channel window.
  if (kind < 0 || kind >= WINDOW_EVENT_KINDS) return 0;
  // A choice of 2 (Status) gives 1 and 4 (hide) gives 2. Every other choice gives 0, the channel
  // window.
  switch (window_events_default[kind]) {
    case 2: return 1;
    case 4: return 2;
    default: return 0;
  }
}
