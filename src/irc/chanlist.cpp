#include "irc/chanlist.h"

#include <commdlg.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/app.h"
#include "core/dialog.h"
#include "core/ids.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "irc/chanfolder.h"
#include "irc/parser.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "irc/text_convert.h"
#include "ui/child_window.h"
#include "ui/colours.h"
#include "ui/lock.h"
#include "ui/url_list.h"
#include "ui/list_windows.h"
#include "ui/switchbar.h"
#include "resource.h"
#include "ui/window.h"

chanlist_criteria chanlist_options;
chanlist_state chanlist_status;
HWND channels_list_window;
int chanlist_receiving;
int chanlist_sort_key;
std::vector<std::string> chanlist_lines;

namespace {

constexpr char SECTION[] = "channelslist";
constexpr char WINDOW_NAME[] = "Channels List";
constexpr char DEFAULT_FILE[] = "channels.txt";
constexpr int TITLE_EVERY = 50;
constexpr DWORD TITLE_MS = 100;
// Setting the title repaints the window's caption at once (about a millisecond under Wine):
// after the first update of a listing, the count of replies updates it at most this often.
constexpr DWORD TITLE_MIN_MS = 25;
constexpr int MAX_USERS = 9999;

std::string header;   // the list's server and time
int title_updated;    // the title was updated in this listing

bool matches(const std::string& mask, const char* text) {
  if (list_hooks.match) return list_hooks.match(mask.c_str(), text, 0) != 0;
  return _stricmp(mask.c_str(), text) == 0;
}

bool safe_base_name(const std::string& name) {
  if (name.empty() || name.size() > 50) return false;
  for (unsigned char c : name)
    if (!isalnum(c) && c != '-' && c != '_') return false;
  return true;
}

void remember_file(const std::string& file) {
  char key[16], value[TEXT_MAX];
  for (int i = 0; i < 100; i++) {
    snprintf(key, sizeof key, "n%d", i);
    GetPrivateProfileStringA("channelfiles", key, "", value, sizeof value, ini_path);
    if (!value[0]) {
      WritePrivateProfileStringA("channelfiles", key, file.c_str(), ini_path);
      return;
    }
    if (!_stricmp(value, file.c_str())) return;
  }
}

// The list file's lines are gathered here and written in large pieces: a formatted write
// for each of tens of thousands of replies cost more than all the rest of a reply.
std::string file_pending;
constexpr size_t FILE_PIECE = 64 * 1024;

void file_pending_write() {
  if (chanlist_status.file && !file_pending.empty())
    fwrite(file_pending.data(), 1, file_pending.size(), chanlist_status.file);
  file_pending.clear();
}

void list_file_close() {
  file_pending_write();
  if (chanlist_status.file) fclose(chanlist_status.file);
  chanlist_status.file = nullptr;
}

// One line of the list file: "channel users topic", or "channel users" without a topic.
void file_line_add(const char* channel, const char* users, const char* topic) {
  file_pending += channel;
  file_pending += ' ';
  file_pending += users;
  if (topic[0]) {
    file_pending += ' ';
    file_pending += topic;
  }
  file_pending += '\n';
  if (file_pending.size() >= FILE_PIECE) file_pending_write();
}

window_rec* list_record() {
  if (!channels_list_window) return nullptr;
  window_rec* rec = window_find_by_hwnd(channels_list_window);
  if (!rec) channels_list_window = nullptr;
  return rec;
}

void title_set(int with_header) {
  window_rec* rec = list_record();
  if (!rec) return;
  char title[TEXT_MAX];
  int n = snprintf(title, sizeof title, "%d/%d Channels", chanlist_status.shown, chanlist_status.total);
  if (with_header && !header.empty() && n > 0 && static_cast<size_t>(n) < sizeof title)
    snprintf(title + n, sizeof title - static_cast<size_t>(n), " on %s", header.c_str());
  SetWindowTextA(rec->hwnd, title);
}

std::string window_line(const char* channel, const char* users, const char* topic) {
  size_t channel_length = strlen(channel), users_length = strlen(users);
  size_t topic_length = topic ? strlen(topic) : 0;
  std::string line;
  line.reserve(channel_length + users_length + topic_length + 3);
  line += ' ';
  line.append(channel, channel_length);
  line += '\t';
  line.append(users, users_length);
  if (topic_length) {
    line += '\t';
    line.append(topic, topic_length);
  }
  return line;
}

// A refill of the list box lets the window messages through every so often, so the frame
// keeps answering while tens of thousands of rows go in; a newer refill or a clear (which
// bump the generation) ends an older one that was interrupted.
unsigned fill_generation;
constexpr DWORD FILL_SLICE_MS = 25;
constexpr int FILL_PUMP_MAX = 500;   // messages let through at one time
// The server reader lets the window messages through once this many lines were printed in
// its current read; a long listing prints nothing, so it raises the count itself.
constexpr int READER_PUMPS_AFTER = 20;
DWORD listing_slice_tick;

// Dispatches the waiting window messages, as the main loop would, up to the next server
// notification (the server's lines are read by the main loop, not in the middle of a refill).
void messages_let_through() {
  MSG message;
  for (int n = 0; n < FILL_PUMP_MAX && PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE); n++) {
    if (message.message == WM_QUIT || message.message == WM_SERVER_SOCKET) break;
    if (!PeekMessageA(&message, message.hwnd, message.message, message.message, PM_REMOVE)) break;
    message_pump_dispatch(&message);
  }
}

// Rows the list box has room for: a listing reserves room as the rows come, doubling it, so
// that the list box does not grow its row array a few rows at a time (each growth copying
// every row before it).
size_t listbox_reserved;
constexpr size_t LISTBOX_RESERVE_FIRST = 1024;
constexpr LPARAM LISTBOX_ROW_BYTES = 64;

// While a listing runs the list box is not redrawn for every row: its redrawing is held and
// let go again by a timer once the rows stop coming for a moment (and at the end of the list),
// so that the box is painted while the list comes in and whatever the server does not send.
constexpr UINT_PTR REDRAW_TIMER = 0x4C52;
constexpr UINT REDRAW_HOLD_MS = 100;
HWND redraw_held;   // the list box whose redrawing is held

void redraw_release() {
  HWND box = redraw_held;
  if (!box) return;
  redraw_held = nullptr;
  if (!IsWindow(box)) return;
  KillTimer(box, REDRAW_TIMER);
  SendMessageA(box, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(box, nullptr, TRUE);
}

void CALLBACK redraw_timer(HWND, UINT, UINT_PTR, DWORD) { redraw_release(); }

void redraw_hold(HWND box) {
  if (redraw_held == box) return;
  redraw_release();
  SendMessageA(box, WM_SETREDRAW, FALSE, 0);
  redraw_held = box;
  SetTimer(box, REDRAW_TIMER, REDRAW_HOLD_MS, redraw_timer);
}

// The longest channel name shown: the columns of the window are as wide as it needs.
size_t column_name_length;

void columns_fit(size_t name_length) {
  if (name_length <= column_name_length) return;
  column_name_length = name_length;
  window_rec* rec = list_record();
  if (!rec) return;
  chanlist_tab_stops(name_length, rec->tab_stops, WINDOW_TAB_STOPS);
  if (rec->listbox && rec->listbox != redraw_held) InvalidateRect(rec->listbox, nullptr, TRUE);
}

void listbox_add(const std::string& line) {
  window_rec* rec = list_record();
  if (!rec || !rec->listbox) return;
  redraw_hold(rec->listbox);
  size_t rows = chanlist_lines.size();
  if (rows >= listbox_reserved) {
    size_t more = rows < LISTBOX_RESERVE_FIRST ? LISTBOX_RESERVE_FIRST : rows;
    SendMessageA(rec->listbox, LB_INITSTORAGE, more, static_cast<LPARAM>(more) * LISTBOX_ROW_BYTES);
    listbox_reserved = rows + more;
  }
  LRESULT index = SendMessageA(rec->listbox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  if (index == 0) SendMessageA(rec->listbox, LB_SETSEL, TRUE, 0);
}

// One channel: shown when kept, written when saved.
void add_channel(const char* channel, const char* users_text, const char* topic_in, bool to_file) {
  char topic[TEXT_MAX];
  str_copy(topic, topic_in ? topic_in : "", sizeof topic);
  for (char* p = topic; *p; p++)
    if (*p == '\t' || *p == '\r' || *p == '\n') *p = ' ';
  int users = atoi(users_text);
  chanlist_verdict verdict = chanlist_filter(channel, users, topic, chanlist_options);
  if (verdict.valid) {
    char users_clean[16];
    snprintf(users_clean, sizeof users_clean, "%d", users);
    std::string line = window_line(channel, users_clean, topic);
    if (verdict.keep) {
      columns_fit(strlen(channel));
      // A listing shows each row as it comes; the saved list is sorted and shown at once.
      if (to_file) listbox_add(line);
      chanlist_lines.push_back(std::move(line));
      chanlist_status.shown++;
    }
    if (verdict.save && to_file && chanlist_status.file) {
      file_line_add(channel, users_clean, topic);
    }
  }
  chanlist_status.total++;
  chanlist_status.since_title++;
  if (!to_file) return;   // the saved list's title is set once it is shown
  DWORD now = GetTickCount();
  chanlist_reader_pump_ask(now);
  if (chanlist_title_due(chanlist_status.since_title, now - chanlist_status.title_tick, title_updated)) {
    title_set(0);
    title_updated = 1;
    chanlist_status.since_title = 0;
    chanlist_status.title_tick = now;
  }
}

void window_open() {
  if (list_record()) return;
  HWND window = window_create(WINDOW_NAME, WINDOW_CHANNELS_LIST, 0, 0);
  if (window) channels_list_window = window;
}

void list_reset() {
  chanlist_status.shown = chanlist_status.total = chanlist_status.since_title = 0;
  title_updated = 0;
  chanlist_status.title_tick = GetTickCount();
  chanlist_window_clear();
}

std::string path_of(const std::string& file) { return std::string(program_folder) + file; }

void highlight_when_hidden() {
  window_rec* rec = list_record();
  if (!rec) return;
  if (IsIconic(rec->hwnd) ||
      (rec->hwnd != active_window && option_get(OPT_SWITCHBAR_ALWAYS_HIGHLIGHT))) {
    rec->activity = 3;
    switchbar_refresh(rec->hwnd);
  }
}

}  // namespace

void chanlist_messages_let_through() { messages_let_through(); }

void chanlist_reader_pump_ask(DWORD now) {
  // Replies that arrive in one long read: the reader is asked to let the window messages
  // through every slice.
  if (in_read_loop && now - listing_slice_tick >= FILL_SLICE_MS) {
    listing_slice_tick = now;
    if (server_read_lines < READER_PUMPS_AFTER) server_read_lines = READER_PUMPS_AFTER;
  }
}

// ---------------------------------------------------------------- criteria and settings

void chanlist_tab_stops(size_t name_length, int* stops, int count) {
  if (name_length > 50) name_length = 50;
  // The name with its leading blank, a quarter more for wide letters, and a gap.
  int name_stop = static_cast<int>(name_length + 1 + (name_length + 3) / 4 + 2);
  if (name_stop < 10) name_stop = 10;
  for (int i = 0; i < count; i++) stops[i] = i == 0 ? name_stop : name_stop + 7 + (i - 1) * 8;
}

int chanlist_name_valid(const char* channel) {
  if (!channel) return 0;
  size_t length = strlen(channel);
  if (length < 2 || length > 50 || !is_channel_name(channel)) return 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(channel); *p; p++)
    if (*p <= ' ' || *p == ',' || *p == 7) return 0;
  return 1;
}

int chanlist_title_due(int since_title, DWORD elapsed_ms, int updated_in_listing) {
  if (elapsed_ms > TITLE_MS) return 1;
  if (since_title < TITLE_EVERY) return 0;
  return !updated_in_listing || elapsed_ms >= TITLE_MIN_MS;
}

chanlist_verdict chanlist_filter(const char* channel, int users, const char* topic,
                                 const chanlist_criteria& criteria) {
  chanlist_verdict verdict = {0, 0, 0};
  if (!chanlist_name_valid(channel)) return verdict;
  verdict.valid = verdict.keep = verdict.save = 1;
  int max = criteria.max_users < criteria.min_users ? criteria.min_users : criteria.max_users;
  if (max > MAX_USERS) max = MAX_USERS;
  if (users < criteria.min_users || users > max) verdict.keep = 0;
  // The test text is only made when there is a text to test it against.
  bool hide = criteria.hide_enabled && !criteria.hide_text.empty();
  if (verdict.keep && (hide || !criteria.match_text.empty())) {
    std::string test = channel;
    if (criteria.match_topics && topic && *topic) test += std::string(" ") + topic;
    std::vector<char> plain(test.begin(), test.end());
    plain.push_back(0);
    text_strip_codes(plain.data(), 15);
    if (hide && matches(criteria.hide_text, plain.data()))
      verdict.keep = verdict.save = 0;
    else if (!criteria.match_text.empty())
      verdict.keep = matches(criteria.match_text, plain.data()) ? 1 : 0;
  }
  if (criteria.hide_nonalnum && !isalnum(static_cast<unsigned char>(channel[1])))
    verdict.keep = verdict.save = 0;
  return verdict;
}

void chanlist_load_settings() {
  char value[TEXT_MAX];
  chanlist_options = chanlist_criteria();
  chanlist_options.lock = GetPrivateProfileIntA(SECTION, "lock", 0, ini_path) ? 1 : 0;
  if (!chanlist_options.lock) return;
  GetPrivateProfileStringA(SECTION, "match", "", value, sizeof value, ini_path);
  chanlist_options.match_text = value;
  // "pass": min,max,match in topics.
  GetPrivateProfileStringA(SECTION, "pass", "", value, sizeof value, ini_path);
  if (value[0]) {
    int min = 0, max = MAX_USERS, topics = 0;
    sscanf(value, "%d,%d,%d", &min, &max, &topics);
    chanlist_options.min_users = std::max(0, std::min(min, MAX_USERS));
    chanlist_options.max_users = std::max(chanlist_options.min_users, std::min(max, MAX_USERS));
    chanlist_options.match_topics = topics ? 1 : 0;
  }
  // "hide": on,non-alphanumeric,text.
  GetPrivateProfileStringA(SECTION, "hide", "", value, sizeof value, ini_path);
  if (value[0]) {
    chanlist_options.hide_enabled = atoi(value) ? 1 : 0;
    const char* second = strchr(value, ',');
    if (second) {
      chanlist_options.hide_nonalnum = atoi(second + 1) ? 1 : 0;
      const char* third = strchr(second + 1, ',');
      if (third) chanlist_options.hide_text = third + 1;
    }
  }
}

void chanlist_save_settings() {
  WritePrivateProfileStringA(SECTION, "lock", chanlist_options.lock ? "1" : "0", ini_path);
  if (!chanlist_options.lock) return;
  char value[TEXT_MAX];
  WritePrivateProfileStringA(SECTION, "match", chanlist_options.match_text.c_str(), ini_path);
  snprintf(value, sizeof value, "%d,%d,%d", chanlist_options.min_users, chanlist_options.max_users,
           chanlist_options.match_topics);
  WritePrivateProfileStringA(SECTION, "pass", value, ini_path);
  snprintf(value, sizeof value, "%d,%d,%s", chanlist_options.hide_enabled,
           chanlist_options.hide_nonalnum, chanlist_options.hide_text.c_str());
  WritePrivateProfileStringA(SECTION, "hide", value, ini_path);
}

// ---------------------------------------------------------------- files

int chanlist_file_name_valid(const char* file) {
  if (!file) return 0;
  size_t length = strlen(file);
  if (length < 5 || _stricmp(file + length - 4, ".txt")) return 0;
  return safe_base_name(std::string(file, length - 4)) ? 1 : 0;
}

std::string chanlist_network_file(const char* text) {
  if (!text || !*text) return DEFAULT_FILE;
  std::string network;
  if (str_find_nocase(text, ".undernet.")) {
    network = "undernet";
  } else if (str_find_nocase(text, ".dal.")) {
    network = "dalnet";
  } else if (const char* welcome = str_find_nocase(text, "welcome to the ")) {
    const char* word = welcome + 15;
    size_t length = strcspn(word, " ");
    network.assign(word, length);
    if (!_stricmp(network.c_str(), "internet") || !_stricmp(network.c_str(), "irc")) network.clear();
  } else if (!strchr(text, ' ')) {
    network = text;   // a network name (005 NETWORK)
  }
  if (!safe_base_name(network)) return DEFAULT_FILE;
  return network + ".txt";
}

void chanlist_welcome_text(const char* text) {
  chanlist_options.list_file = chanlist_network_file(text);
  remember_file(chanlist_options.list_file);
}

std::string chanlist_current_file() {
  if (network_name[0]) {
    std::string file = chanlist_network_file(network_name);
    if (file != DEFAULT_FILE) return file;
  }
  if (chanlist_file_name_valid(chanlist_options.list_file.c_str())) return chanlist_options.list_file;
  return DEFAULT_FILE;
}

void chanlist_file_close() {
  list_file_close();
  chanlist_receiving = 0;
  chanlist_status.listing = 0;
}

int chanlist_write_file(const char* path) {
  FILE* file = fopen(path, "w");
  if (!file) return 0;
  fprintf(file, "%s\n", header.c_str());
  for (const std::string& line : chanlist_lines) {
    // " channel\tusers\ttopic" -> "channel users topic"
    std::string text = line.substr(line[0] == ' ' ? 1 : 0);
    std::replace(text.begin(), text.end(), '\t', ' ');
    fprintf(file, "%s\n", text.c_str());
  }
  fclose(file);
  return 1;
}

std::string chanlist_line_channel(const char* line) {
  if (!line) return std::string();
  while (*line == ' ') line++;
  return std::string(line, strcspn(line, "\t "));
}

// ---------------------------------------------------------------- the request

std::string chanlist_request_line(const char* parameters, const chanlist_criteria& criteria,
                                  unsigned feature_bits) {
  if (parameters && *parameters) return std::string("LIST ") + parameters + "\n";
  int max = std::min(std::max(criteria.max_users, criteria.min_users), MAX_USERS);
  char line[TEXT_MAX];
  if (feature_bits & SERVER_FEATURE_UNDERNET) {
    int n = snprintf(line, sizeof line, "LIST >%d,<%d", criteria.min_users - 1, max + 1);
    if ((feature_bits & SERVER_FEATURE_LIST_MASK) && !criteria.match_text.empty() &&
        !criteria.match_topics && n > 0) {
      std::string word = criteria.match_text.substr(0, criteria.match_text.find(' '));
      snprintf(line + n, sizeof line - static_cast<size_t>(n), ",*%s*", word.c_str());
    }
    return std::string(line) + "\n";
  }
  if (feature_bits & SERVER_FEATURE_EXTENDED) {
    snprintf(line, sizeof line, "LISTX >%d,<%d\n", criteria.min_users - 1, max + 1);
    return line;
  }
  return "LIST\n";
}

void chanlist_request(const char* parameters) {
  std::string line = chanlist_request_line(parameters, chanlist_options, server_features.feature_bits);
  server_send_line(line.c_str(), 0);
}

// ---------------------------------------------------------------- the replies

void chanlist_list_start(irc_message* message) {
  chanlist_status.listing = 2;
  chanlist_status.stop_sent = 0;
  chanlist_receiving = 1;
  window_open();
  list_reset();
  window_rec* rec = list_record();
  if (rec) ShowWindow(rec->hwnd, SW_SHOWNOACTIVATE);
  list_file_close();
  const char* host = message && message->last >= 0 && message->tokens[0] ? message->tokens[0] : "";
  if (*host == ':') host++;
  char when[64];
  time_t now = time_now();
  const char* text = ctime(&now);
  str_copy(when, text ? text : "", sizeof when);
  str_trim_right(when);
  for (char* p = when; *p; p++)
    if (*p == '\n' || *p == '\r') *p = 0;
  char host_clean[200];
  str_copy(host_clean, host, sizeof host_clean);
  for (char* p = host_clean; *p; p++)
    if (static_cast<unsigned char>(*p) < ' ') *p = '_';
  header = when[0] ? std::string(host_clean) + " " + when : std::string(host_clean);
  if (!chanlist_status.write_off) {
    std::string file = chanlist_current_file();
    chanlist_options.list_file = file;
    remember_file(file);
    chanlist_status.file = fopen(path_of(file).c_str(), "w");
    if (chanlist_status.file) fprintf(chanlist_status.file, "%s\n", header.c_str());
  }
}

void chanlist_add_reply(irc_message* m, int users_word, int topic_word) {
  if (!m) return;
  if (!chanlist_status.listing) chanlist_list_start(m);
  // The words up to the one before the topic are needed: the topic may be missing.
  if (m->last < topic_word - 1) {
    chanlist_status.total++;
    return;
  }
  const char* channel = m->tokens[3];
  const char* users = m->tokens[users_word];
  char topic[TEXT_MAX] = "";
  if (m->last >= topic_word) irc_words_join(m, topic_word, topic, sizeof topic);
  if (option_get(OPT_ANSI_CONVERT)) ansi_to_color_codes(topic, sizeof topic);
  add_channel(channel, users, topic, true);
}

void chanlist_list_end(irc_message* message) {
  if (!chanlist_status.listing) chanlist_list_start(message);
  list_file_close();
  redraw_release();
  // The list ends with an empty line.
  if (window_rec* rec = list_record())
    if (rec->listbox) SendMessageA(rec->listbox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(""));
  title_set(1);
  highlight_when_hidden();
  chanlist_status.listing = 0;
  chanlist_receiving = 0;
  sound_beep(0);
}

// ---------------------------------------------------------------- the window

void chanlist_window_clear() {
  fill_generation++;
  chanlist_lines.clear();
  listbox_reserved = 0;
  column_name_length = 0;
  window_rec* rec = list_record();
  if (rec && rec->listbox) SendMessageA(rec->listbox, LB_RESETCONTENT, 0, 0);
}

namespace {

// Compares two texts as _stricmp does in the C locale (ASCII letters without case).
int compare_without_case(const char* a, const char* b) {
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  int ca, cb;
  do {
    ca = lower(static_cast<unsigned char>(*a++));
    cb = lower(static_cast<unsigned char>(*b++));
  } while (ca && ca == cb);
  return ca - cb;
}

// The cached lines sorted by the chosen key: users from the most, then the line; the topic
// stripped of its control codes, without case, those without one last; else the line
// without case. The users and topics are taken from each line once, not at every
// comparison, and the lines are not copied.
void lines_sort(int sort_key) {
  size_t count = chanlist_lines.size();
  std::vector<long> users(sort_key == 1 ? count : 0);
  std::vector<std::string> topics(sort_key == 2 ? count : 0);
  for (size_t i = 0; i < count && sort_key != 0; i++) {
    const std::string& line = chanlist_lines[i];
    size_t first = line.find('\t');
    if (sort_key == 1) {
      users[i] = first == std::string::npos ? 0 : strtol(line.c_str() + first + 1, nullptr, 10);
      continue;
    }
    size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
    const char* topic = second == std::string::npos ? "" : line.c_str() + second + 1;
    while (*topic == ' ') topic++;
    std::vector<char> plain(topic, topic + strlen(topic) + 1);
    text_strip_codes(plain.data(), 15);
    const char* start = plain.data();
    while (*start == ' ') start++;
    topics[i] = start;
  }
  std::vector<size_t> order(count);
  for (size_t i = 0; i < count; i++) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (sort_key == 2) {
      if (topics[a].empty() != topics[b].empty()) return topics[b].empty();
      return compare_without_case(topics[a].c_str(), topics[b].c_str()) < 0;
    }
    if (sort_key == 1 && users[a] != users[b]) return users[a] > users[b];
    return compare_without_case(chanlist_lines[a].c_str(), chanlist_lines[b].c_str()) < 0;
  });
  std::vector<std::string> sorted;
  sorted.reserve(count);
  for (size_t i : order) sorted.push_back(std::move(chanlist_lines[i]));
  chanlist_lines.swap(sorted);
}

// Empties the list box a slice at a time from its end, letting the window messages through
// between slices: emptying tens of thousands of rows at once keeps the program from
// answering for a tenth of a second (the list box tells its owner of every row it deletes).
// The last 16,384 rows, about a slice's worth, go at once (deleting rows one by one costs
// twice as much a row). False when a newer fill or a clear meanwhile ended this one, or the
// window closed.
constexpr LRESULT EMPTY_AT_ONCE = 16384;

bool listbox_empty_in_slices(HWND window, HWND box, unsigned generation) {
  SendMessageA(box, WM_SETREDRAW, FALSE, 0);
  DWORD slice = GetTickCount();
  auto let_through = [&]() {
    messages_let_through();
    window_rec* rec = window_find_by_hwnd(window);
    slice = GetTickCount();
    return generation == fill_generation && rec && rec->listbox == box;
  };
  for (LRESULT row = SendMessageA(box, LB_GETCOUNT, 0, 0) - 1; row >= 0; row--) {
    if (row < EMPTY_AT_ONCE) {
      if (!let_through()) return false;
      SendMessageA(box, LB_RESETCONTENT, 0, 0);
      break;
    }
    SendMessageA(box, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
    if ((row & 63) != 0 || GetTickCount() - slice < FILL_SLICE_MS) continue;
    if (!let_through()) return false;
    row = std::min(row, SendMessageA(box, LB_GETCOUNT, 0, 0));
  }
  return let_through();
}

}  // namespace

namespace {
// Set while the saved list is being read and shown: a sort asked for meanwhile (between the
// slices) starts the showing over, so that it neither shows the rows read so far nor ends
// the showing with the rows from before.
int fill_running;
}  // namespace

void chanlist_window_fill() {
  struct running_mark {
    int saved = fill_running;
    running_mark() { fill_running = 1; }
    ~running_mark() { fill_running = saved; }
  } running;
  std::string file = chanlist_current_file();
  // As bytes: a topic holding a Ctrl-Z (26) would end the list there in text mode.
  FILE* in = fopen(path_of(file).c_str(), "rb");
  if (!in) {
    sound_beep(0);
    return;
  }
  window_open();
  window_rec* rec = list_record();
  HWND window = rec ? rec->hwnd : nullptr;
  if (rec && rec->listbox && !listbox_empty_in_slices(window, rec->listbox, ++fill_generation)) {
    fclose(in);
    return;
  }
  list_reset();
  unsigned generation = fill_generation;
  messages_let_through();
  if (generation != fill_generation) {
    fclose(in);
    return;
  }
  char line[TEXT_MAX + 8];
  bool first = true;
  DWORD slice = GetTickCount();
  int read = 0;
  while (fgets(line, sizeof line, in)) {
    line[strcspn(line, "\r\n")] = 0;
    if (first) {
      header = line;
      first = false;
      continue;
    }
    char* channel = line;
    char* users = strchr(channel, ' ');
    if (!users) continue;
    *users++ = 0;
    char* topic = strchr(users, ' ');
    if (topic) *topic++ = 0;
    add_channel(channel, users, topic ? topic : "", false);
    // A long file lets the window messages through now and then; a clear or another fill
    // meanwhile (a newer generation) ends this one.
    if ((++read & 255) == 0 && GetTickCount() - slice >= FILL_SLICE_MS) {
      messages_let_through();
      if (generation != fill_generation || (window && !window_find_by_hwnd(window))) {
        fclose(in);
        return;
      }
      slice = GetTickCount();
    }
  }
  fclose(in);
  // Sorted by the chosen key and shown at once.
  lines_sort(chanlist_sort_key);
  title_set(1);
  messages_let_through();
  if (generation != fill_generation) return;
  rec = list_record();
  if (rec && rec->listbox) chanlist_listbox_refill(rec->hwnd, rec->listbox);
}

void chanlist_window_sort() {
  window_rec* rec = list_record();
  if (fill_running || chanlist_lines.empty() || !rec || !rec->listbox) {
    chanlist_window_fill();
    return;
  }
  HWND window = rec->hwnd, box = rec->listbox;
  lines_sort(chanlist_sort_key);
  messages_let_through();
  rec = list_record();
  if (!rec || rec->hwnd != window || rec->listbox != box) return;
  if (!listbox_empty_in_slices(window, box, ++fill_generation)) return;
  chanlist_listbox_refill(window, box);
}

void chanlist_listbox_refill(HWND window, HWND box) {
  unsigned generation = ++fill_generation;
  SendMessageA(box, WM_SETREDRAW, FALSE, 0);
  SendMessageA(box, LB_RESETCONTENT, 0, 0);
  size_t bytes = 0;
  for (const std::string& row : chanlist_lines) bytes += row.size() + 1;
  SendMessageA(box, LB_INITSTORAGE, chanlist_lines.size(), static_cast<LPARAM>(bytes));
  DWORD slice = GetTickCount();
  for (size_t i = 0; i < chanlist_lines.size(); i++) {
    SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(chanlist_lines[i].c_str()));
    if (i == 0) SendMessageA(box, LB_SETSEL, TRUE, 0);
    if ((i & 63) != 63 || GetTickCount() - slice < FILL_SLICE_MS) continue;
    messages_let_through();
    // The window closed, or the rows were cleared or refilled meanwhile: that one stands.
    window_rec* rec = window_find_by_hwnd(window);
    if (generation != fill_generation || !rec || rec->listbox != box) return;
    slice = GetTickCount();
  }
  SendMessageA(box, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(box, nullptr, TRUE);
}

// ---------------------------------------------------------------- the dialog

namespace {

HWND list_dialog;

void dialog_read(HWND dialog, chanlist_criteria* criteria) {
  char text[TEXT_MAX];
  GetDlgItemTextA(dialog, IDC_LIST_MATCH, text, sizeof text);
  criteria->match_text = text;
  criteria->match_topics = IsDlgButtonChecked(dialog, IDC_LIST_MATCH_TOPICS) == BST_CHECKED;
  criteria->min_users = std::min(static_cast<int>(GetDlgItemInt(dialog, IDC_LIST_MIN, nullptr, FALSE)), MAX_USERS);
  GetDlgItemTextA(dialog, IDC_LIST_MAX, text, sizeof text);
  int max = text[0] ? static_cast<int>(GetDlgItemInt(dialog, IDC_LIST_MAX, nullptr, FALSE)) : MAX_USERS;
  criteria->max_users = std::min(std::max(max, criteria->min_users), MAX_USERS);
  GetDlgItemTextA(dialog, IDC_LIST_HIDE_TEXT, text, sizeof text);
  criteria->hide_text = text;
  criteria->hide_enabled = IsDlgButtonChecked(dialog, IDC_LIST_HIDE) == BST_CHECKED;
  criteria->hide_nonalnum = IsDlgButtonChecked(dialog, IDC_LIST_HIDE_NONALNUM) == BST_CHECKED;
  criteria->lock = IsDlgButtonChecked(dialog, IDC_LIST_LOCK) == BST_CHECKED;
  LRESULT chosen = SendDlgItemMessageA(dialog, IDC_LIST_FILE, CB_GETCURSEL, 0, 0);
  if (chosen != CB_ERR) {
    SendDlgItemMessageA(dialog, IDC_LIST_FILE, CB_GETLBTEXT, static_cast<WPARAM>(chosen), reinterpret_cast<LPARAM>(text));
    if (chanlist_file_name_valid(text)) criteria->list_file = text;
  }
}

INT_PTR CALLBACK list_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      list_dialog = dialog;
      dialog_place(dialog, dialog_place_mode);
      const chanlist_criteria& c = chanlist_options;
      SetDlgItemTextA(dialog, IDC_LIST_MATCH, c.match_text.c_str());
      CheckDlgButton(dialog, IDC_LIST_MATCH_TOPICS, c.match_topics ? BST_CHECKED : 0);
      SetDlgItemInt(dialog, IDC_LIST_MIN, static_cast<UINT>(c.min_users), FALSE);
      SetDlgItemInt(dialog, IDC_LIST_MAX, static_cast<UINT>(c.max_users), FALSE);
      SetDlgItemTextA(dialog, IDC_LIST_HIDE_TEXT, c.hide_text.c_str());
      CheckDlgButton(dialog, IDC_LIST_HIDE, c.hide_enabled ? BST_CHECKED : 0);
      CheckDlgButton(dialog, IDC_LIST_HIDE_NONALNUM, c.hide_nonalnum ? BST_CHECKED : 0);
      CheckDlgButton(dialog, IDC_LIST_LOCK, c.lock ? BST_CHECKED : 0);
      HWND combo = GetDlgItem(dialog, IDC_LIST_FILE);
      std::string current = chanlist_current_file();
      SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(current.c_str()));
      char key[16], value[TEXT_MAX];
      for (int i = 0; i < 100; i++) {
        snprintf(key, sizeof key, "n%d", i);
        GetPrivateProfileStringA("channelfiles", key, "", value, sizeof value, ini_path);
        if (!value[0]) break;
        if (chanlist_file_name_valid(value) &&
            SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value)) == CB_ERR)
          SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(value));
      }
      SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(current.c_str()));
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_LIST_GET:
          dialog_read(dialog, &chanlist_options);
          chanlist_save_settings();
          if (!window_server_connected(0) || chanlist_receiving) {
            sound_beep(0);
            return TRUE;
          }
          EndDialog(dialog, IDOK);
          chanlist_request(nullptr);
          return TRUE;
        case IDC_LIST_APPLY:
          dialog_read(dialog, &chanlist_options);
          chanlist_save_settings();
          if (!chanlist_receiving) chanlist_window_fill();
          return TRUE;
        case IDOK:
          dialog_read(dialog, &chanlist_options);
          chanlist_save_settings();
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      break;
    case WM_DESTROY:
      list_dialog = nullptr;
      break;
  }
  return FALSE;
}

}  // namespace

void chanlist_dialog_open() {
  if (list_dialog) {
    SetForegroundWindow(list_dialog);
    return;
  }
  run_dialog(main_window, IDD_LIST_CHANNELS, list_dialog_proc);
}

// ---------------------------------------------------------------- the window's menu

namespace {

constexpr int STR_CHANNELS_LOCKED = 2224;
constexpr int STR_SAVE_TITLE = 3852;

// The first selected line of the window's list box.
std::string selected_line(HWND window) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec || !rec->listbox) return std::string();
  LRESULT count = SendMessageA(rec->listbox, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; i++) {
    if (SendMessageA(rec->listbox, LB_GETSEL, static_cast<WPARAM>(i), 0) <= 0) continue;
    LRESULT length = SendMessageA(rec->listbox, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    if (length <= 0) return std::string();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    SendMessageA(rec->listbox, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(strlen(text.c_str()));
    return text;
  }
  return std::string();
}

std::string line_topic(const std::string& line) {
  size_t first = line.find('\t');
  size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
  return second == std::string::npos ? std::string() : line.substr(second + 1);
}

// The addresses of a topic, caught whether the catcher is on or not (the user asked for them).
int topic_urls(const char* topic, char* first, int mode) {
  int catching = option_get(OPT_URL_CATCH);
  option_set(OPT_URL_CATCH, 1);
  int found = catch_urls(topic, first, mode, 0);
  option_set(OPT_URL_CATCH, catching);
  return found;
}

int save_to_file() {
  if (chanlist_lines.empty()) return 0;
  char path[MAX_PATH];
  snprintf(path, sizeof path, "%snewlist.txt", program_folder);
  char title[TEXT_MAX];
  string_table_get(STR_SAVE_TITLE, title);
  OPENFILENAMEA dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = main_window;
  dialog.lpstrFilter = "Text files (*.txt)\0*.txt\0All files (*.*)\0*.*\0";
  dialog.lpstrFile = path;
  dialog.nMaxFile = sizeof path;
  dialog.lpstrTitle = title;
  dialog.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
  if (!GetSaveFileNameA(&dialog)) return 1;
  return chanlist_write_file(path);
}

}  // namespace

int chanlist_popup_command(HWND window, int id) {
  bool connected = window_server_connected(0) != 0;
  if (id == 0) {
    if (!chanlist_receiving) return 0;
    return chanlist_status.stop_sent || !connected ? 3 : 2;
  }
  switch (id) {
    case 1306:
      chanlist_dialog_open();
      return 1;
    case 1307:
    case 1308:
    case 1309:
      chanlist_sort_key = id - 1307;
      if (!chanlist_receiving) chanlist_window_sort();
      return 1;
    case 1310:
      if (!connected || !chanlist_receiving || chanlist_status.stop_sent) return 0;
      server_send_line((server_features.feature_bits & SERVER_FEATURE_LIST_MASK) ? "LIST stop\n" : "LIST\n", 0);
      chanlist_status.stop_sent = 1;
      return 1;
    case 1305:
      return save_to_file();
    default:
      break;
  }
  std::string line = selected_line(window);
  std::string channel = chanlist_line_channel(line.c_str());
  if (channel.empty()) return 0;
  std::string topic = line_topic(line);
  switch (id) {
    case 1300:
      if (lock_channel_refused(channel.c_str())) {
        char text[TEXT_MAX];
        if (status_window)
          window_print(status_window, string_table_get(STR_CHANNELS_LOCKED, text),
                       colour_item_table[COLOUR_ITEM_INFO2].index);
        return 1;
      }
      return list_hooks.run_fixed ? list_hooks.run_fixed(status_window, "/join $1", channel.c_str()) || 1 : 0;
    case 1301:
      return list_hooks.run_fixed ? list_hooks.run_fixed(status_window, "/names $1", channel.c_str()) || 1 : 0;
    case 1302: {
      char first[TEXT_MAX] = "";
      if (topic.empty() || topic_urls(topic.c_str(), first, 1) != 1 || !first[0]) return 0;
      // In the browser window last used, as any address the user opens.
      return open_url(first, 0);
    }
    case 1303:
      return !topic.empty() && topic_urls(topic.c_str(), nullptr, 0) > 0;
    case 1304:
      chanfolder_add(channel.c_str(), topic.c_str());
      return 1;
    default:
      return 0;
  }
}
