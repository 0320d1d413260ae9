/*
 * Reads, picks and edits server list entries of the form
 * "DescriptionSERVER:host:ports:passwordGROUP:group", in which every part but the host is
 * optional. server_entry_split cuts an entry into its parts, and server_entry_parse and
 * server_list_pick turn one entry into the connection's host, port and password, drawing at random
 * among several ports. server_rotation holds one group's saved entries, which server_list_next
 * steps through with tag 1 marking the current one. server_entries is the list the dialog's combos
 * show and edit, filtered by server_filter.
 */
#include "irc/server_list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/settings.h"
#include "core/util.h"
#include "irc/server.h"

// Set by server_entry_parse from the current entry; each is 90 bytes.
char server_description[90];
char server_group[90];
char server_password[90];
// Used whenever an entry's port is missing or not valid.
unsigned short server_default_port = 6667;
// One group's entries, with the current one tagged 1.
line_list* server_rotation;
// The entries the dialog shows, edits and sorts.
line_list* server_entries;
char server_filter[90];

namespace {

// Copies at most `length` characters of `text` into `out` (size bytes), always terminated.
void copy_part(char* out, size_t size, const char* text, size_t length) {
  // size must be at least 1; longer text is cut to size - 1 characters.
  if (length >= size) length = size - 1;
  std::memcpy(out, text, length);
  out[length] = 0;
}

// A port number from text: 1-65535, anything else gives 0.
unsigned short port_number(const char* text, size_t length) {
  // Skips leading blanks and stops at the first non-digit, so " 6667x" gives 6667. No digits, 0,
  // or a value over 65535 gives 0; the early return also keeps value from growing further.
  long value = 0;
  size_t i = 0;
  while (i < length && text[i] == ' ') i++;
  size_t digits = 0;
  for (; i < length && text[i] >= '0' && text[i] <= '9'; i++, digits++) {
    value = value * 10 + (text[i] - '0');
    if (value > 65535) return 0;
  }
  if (!digits) return 0;
  return static_cast<unsigned short>(value);
}

// 0 stands for no usable port, so the default takes its place.
unsigned short port_or_default(unsigned short port) {
  return port ? port : server_default_port;
}

// The items of a comma-separated port text (at most 64 of them).
struct port_items {
  const char* start[64];
  size_t length[64];
  int count;
};

// Items point into text and are not terminated. An empty text still gives one empty item, so count
// is always at least 1, which the rand() % count callers rely on; items past the 64th are dropped.
void port_items_split(const char* text, port_items* out) {
  out->count = 0;
  const char* p = text;
  while (out->count < 64) {
    const char* comma = std::strchr(p, ',');
    size_t length = comma ? static_cast<size_t>(comma - p) : std::strlen(p);
    out->start[out->count] = p;
    out->length[out->count] = length;
    out->count++;
    if (!comma) break;
    p = comma + 1;
  }
}

// The description of an entry with trailing blanks removed.
void entry_description(const char* entry, char* out, size_t size) {
  server_entry_parts parts;
  if (!server_entry_split(entry, &parts)) {
    out[0] = 0;
    return;
  }
  str_copy(out, parts.description, size);
  str_trim_right(out);
}

// Both sides are trimmed on the right and compared without case, so "Foo " matches "foo".
int same_description(const char* entry, const char* description) {
  char mine[90], wanted[90];
  entry_description(entry, mine, sizeof mine);
  str_copy(wanted, description, sizeof wanted);
  str_trim_right(wanted);
  return _stricmp(mine, wanted) == 0;
}

// Null, empty and "All" all mean no filter.
int filter_is_all(const char* filter) {
  return !filter || !filter[0] || _stricmp(filter, "All") == 0;
}

}  // namespace

// Returns 0 only for a null or empty entry; without "SERVER:" the text before "GROUP:" is taken as
// host and ports. Example: "DescSERVER:h1:6667,7000GROUP:g" gives description "Desc", host "h1",
// ports "6667,7000" and group "g".
int server_entry_split(const char* entry, server_entry_parts* out) {
  std::memset(out, 0, sizeof *out);
  if (!entry || !entry[0]) return 0;
  const char* rest = entry;
  const char* marker = std::strstr(entry, "SERVER:");
  if (marker) {
    copy_part(out->description, sizeof out->description, entry,
              static_cast<size_t>(marker - entry));
    rest = marker + 7;
  }
  const char* group = std::strstr(rest, "GROUP:");
  size_t rest_length = group ? static_cast<size_t>(group - rest) : std::strlen(rest);
  if (group) str_copy(out->group, group + 6, sizeof out->group);
  // The host ends at the first ":" before "GROUP:", so everything after it, the password included,
  // stays in ports.
  const char* colon = static_cast<const char*>(std::memchr(rest, ':', rest_length));
  size_t host_length = colon ? static_cast<size_t>(colon - rest) : rest_length;
  copy_part(out->host, sizeof out->host, rest, host_length);
  if (colon)
    copy_part(out->ports, sizeof out->ports, colon + 1,
              rest_length - host_length - 1);
  // A missing description takes the host.
  if (!out->description[0]) str_copy(out->description, out->host, sizeof out->description);
  return 1;
}

void server_entry_parse(const char* entry) {
  // Clears the globals first, so an empty entry leaves no description, group, host or password
  // from the entry before.
  server_description[0] = 0;
  server_group[0] = 0;
  server_connection.server_name[0] = 0;
  server_connection.server_host[0] = 0;
  server_password[0] = 0;
  if (!entry || !entry[0]) return;
  // Remembered so that an entry with several ports can avoid the port just used.
  unsigned short previous = server_connection.server_port;
  server_connection.server_port = server_default_port;
  server_entry_parts parts;
  server_entry_split(entry, &parts);
  const char* marker = std::strstr(entry, "SERVER:");
  const char* rest = marker ? marker + 7 : entry;
  if (marker) {
    // The description as written (a missing one is filled from the host below).
    copy_part(server_description, sizeof server_description, entry,
              static_cast<size_t>(marker - entry));
  }
  if (!rest[0]) return;
  str_copy(server_group, parts.group, sizeof server_group);
  // The password follows the first ":" of the port text, whichever port is chosen.
  char ports[300];
  str_copy(ports, parts.ports, sizeof ports);
  char* password = std::strchr(ports, ':');
  if (password) *password++ = 0;
  port_items items;
  port_items_split(ports, &items);
  int chosen = 0;
  if (items.count > 1) {
    // Up to 15 draws look for a port other than the previous one, and the last draw stays when all
    // of them match. The draw is rand() % 15, then % count, so with more than 15 items only the
    // first 15 can be chosen.
    for (int draw = 0; draw < 15; draw++) {
      int k = std::rand() % 15;
      chosen = k % items.count;
      if (port_number(items.start[chosen], items.length[chosen]) != previous) break;
    }
  }
  str_copy(server_connection.server_name, parts.host, 90);
  str_copy(server_connection.server_host, parts.host, 90);
  if (!server_description[0]) str_copy(server_description, parts.host, sizeof server_description);
  // A range item such as "6667-7000" gives its first number here, because port_number stops at
  // "-".
  server_connection.server_port =
      port_or_default(port_number(items.start[chosen], items.length[chosen]));
  if (password && password[0]) str_copy(server_password, password, sizeof server_password);
}

const char* server_list_file() { return path_absolute(servers_file); }

line_list* server_list_load(const char* file) {
  return ini_read_list("servers", "n", nullptr, file, INI_LIST_SERVERS);
}

void server_list_save(const line_list* list, const char* file) {
  ini_write_list("servers", "n", list, file);
}

// Sets only server_port from the first saved entry whose description matches; host and password
// are left as they are. Returns 0 when no entry matches.
int server_list_pick(const char* description) {
  line_list* list = server_list_load(server_list_file());
  const line_list* found = nullptr;
  for (const line_list* node = list; node && !found; node = node->next)
    if (same_description(node->text, description)) found = node;
  if (!found) {
    line_list_free(list);
    return 0;
  }
  server_entry_parts parts;
  server_entry_split(found->text, &parts);
  line_list_free(list);
  unsigned short previous = server_connection.server_port;
  server_connection.server_port = server_default_port;
  char* password = std::strchr(parts.ports, ':');
  if (password) *password = 0;
  // A single port item is used as written, or the default when it is not a valid port.
  if (!std::strchr(parts.ports, ',') && !std::strchr(parts.ports, '-')) {
    server_connection.server_port =
        port_or_default(port_number(parts.ports, std::strlen(parts.ports)));
    return 1;
  }
  port_items items;
  port_items_split(parts.ports, &items);
  // Up to 6 draws look for a port other than the previous one. A range "lo-hi" gives lo up to hi -
  // 1, and hi <= lo gives no port. When every draw repeats the previous port, the default is left.
  for (int draw = 0; draw < 6; draw++) {
    int item = std::rand() % items.count;
    const char* start = items.start[item];
    size_t length = items.length[item];
    const char* dash = static_cast<const char*>(std::memchr(start, '-', length));
    unsigned short port = 0;
    if (dash) {
      unsigned short lo = port_number(start, static_cast<size_t>(dash - start));
      unsigned short hi = port_number(dash + 1, length - static_cast<size_t>(dash - start) - 1);
      if (lo && hi > lo) port = static_cast<unsigned short>(lo + std::rand() % (hi - lo));
    } else {
      port = port_number(start, length);
    }
    server_connection.server_port = port_or_default(port);
    if (server_connection.server_port != previous) break;
    server_connection.server_port = server_default_port;
  }
  return 1;
}

// The node after the one tagged 1, or the first node when none is tagged or the tagged one is
// last, becomes the only node tagged 1. Its text is copied into out (TEXT_MAX bytes) and parsed
// into the connection globals.
int server_list_next(char* out) {
  out[0] = 0;
  if (!server_rotation) return 0;
  line_list* current = nullptr;
  for (line_list* node = server_rotation; node; node = node->next)
    if (node->tag == 1) current = node;
  line_list* next = (current && current->next) ? current->next : server_rotation;
  for (line_list* node = server_rotation; node; node = node->next) node->tag = 0;
  next->tag = 1;
  str_copy(out, next->text, TEXT_MAX);
  server_entry_parse(out);
  return 1;
}

// Rebuilds the rotation from the saved entries whose group matches without case, in file order; an
// empty or null group gives an empty rotation and 0.
int server_list_reload(const char* group) {
  line_list_free(server_rotation);
  server_rotation = nullptr;
  line_list* list = server_list_load(server_list_file());
  for (const line_list* node = list; node; node = node->next) {
    server_entry_parts parts;
    if (server_entry_split(node->text, &parts) && group && group[0] &&
        _stricmp(parts.group, group) == 0)
      server_rotation = line_list_insert(server_rotation, node->text, LINE_APPEND, 0);
  }
  line_list_free(list);
  return server_rotation != nullptr;
}

// With no group known, the group is taken from the first saved entry whose host equals the current
// host. The rotation is then reloaded for that group, and the current host's entry is tagged 1, so
// server_list_next starts after it.
void server_list_lookup_group() {
  if (!server_group[0]) {
    line_list* list = server_list_load(server_list_file());
    for (const line_list* node = list; node; node = node->next) {
      server_entry_parts parts;
      if (server_entry_split(node->text, &parts) &&
          _stricmp(parts.host, server_connection.server_host) == 0) {
        str_copy(server_group, parts.group, sizeof server_group);
        break;
      }
    }
    line_list_free(list);
  }
  if (!server_group[0] || !server_list_reload(server_group)) return;
  for (line_list* node = server_rotation; node; node = node->next) {
    server_entry_parts parts;
    server_entry_split(node->text, &parts);
    if (_stricmp(parts.host, server_connection.server_host) == 0) {
      node->tag = 1;
      break;
    }
  }
}

int server_filter_passes(const char* entry, const char* filter) {
  if (filter_is_all(filter)) return 1;
  // "Random" matches entries whose description contains "Random"; any other filter is a group name
  // compared without case.
  if (_stricmp(filter, "Random") == 0) {
    char description[90];
    entry_description(entry, description, sizeof description);
    return str_find_nocase(description, "Random") != nullptr;
  }
  server_entry_parts parts;
  return server_entry_split(entry, &parts) && _stricmp(parts.group, filter) == 0;
}

line_list* server_list_sort_entries(line_list* list) {
  // A stable sort of the nodes by their descriptions (compared without regard to case).
  std::vector<std::pair<std::string, line_list*>> nodes;
  for (line_list* node = list; node; node = node->next) {
    char description[90];
    entry_description(node->text ? node->text : "", description, sizeof description);
    nodes.emplace_back(description, node);
  }
  std::stable_sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) {
    return _stricmp(a.first.c_str(), b.first.c_str()) < 0;
  });
  line_list* head = nullptr;
  for (auto& entry : nodes) {
    // Each node is cut loose (next cleared, prev pointing at itself) before line_list_splice
    // appends it; the vector keeps every node reachable while the links are rewritten.
    entry.second->next = nullptr;
    entry.second->prev = entry.second;
    head = line_list_splice(head, nullptr, entry.second);
  }
  return head;
}

// Linear search of server_entries; the first matching description wins.
line_list* server_list_find_entry(const char* description) {
  for (line_list* node = server_entries; node; node = node->next)
    if (same_description(node->text, description)) return node;
  return nullptr;
}

void server_group_combo_fill(HWND combo) {
  // "All" and "Random" come first, and each non-empty group is added once, as checked with
  // CB_FINDSTRINGEXACT.
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("All"));
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Random"));
  for (const line_list* node = server_entries; node; node = node->next) {
    server_entry_parts parts;
    if (!server_entry_split(node->text, &parts) || !parts.group[0]) continue;
    if (SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(parts.group)) == CB_ERR)
      SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(parts.group));
  }
  int matches = 0;
  for (const line_list* node = server_entries; node && !matches; node = node->next)
    matches = server_filter_passes(node->text, server_filter);
  // A filter that matches no entry falls back to "All".
  if (!matches || filter_is_all(server_filter)) str_copy(server_filter, "All", sizeof server_filter);
  LRESULT index = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                               reinterpret_cast<LPARAM>(server_filter));
  // When the filter text is not in the combo, item 0 ("All") is selected.
  SendMessageA(combo, CB_SETCURSEL, index == CB_ERR ? 0 : static_cast<WPARAM>(index), 0);
}

void server_combo_fill(HWND combo) {
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (const line_list* node = server_entries; node; node = node->next) {
    // Only entries that pass server_filter are listed, each by its description.
    if (!server_filter_passes(node->text, server_filter)) continue;
    server_entry_parts parts;
    server_entry_split(node->text, &parts);
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(parts.description));
  }
}

// Entries are matched by description, so saving an edited entry with the same description replaces
// the old one; an entry that fails to split is ignored.
void server_combo_save(const char* entry) {
  server_entry_parts parts;
  if (!server_entry_split(entry, &parts)) return;
  line_list* old = server_list_find_entry(parts.description);
  line_list* node = line_list_insert(nullptr, entry, LINE_APPEND, 0);
  if (!node) return;
  // A replaced entry keeps its place; a new one goes to the end.
  server_entries = line_list_splice(server_entries, old, node);
  // The new node is spliced in relative to old before old is removed, so old must still be linked
  // at the splice.
  if (old) server_entries = line_list_remove(server_entries, old);
}

void server_list_sort(HWND combo) {
  // Shows the wait cursor while sorting, then refills the combo in the new order.
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  server_entries = server_list_sort_entries(server_entries);
  SetCursor(previous);
  server_combo_fill(combo);
}

// Returns the index of the item whose text equals server_description, with both trimmed on the
// right and compared without case, or -1 when none does.
int server_combo_find(HWND combo) {
  LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  char wanted[90];
  str_copy(wanted, server_description, sizeof wanted);
  str_trim_right(wanted);
  for (LRESULT i = 0; i < count; i++) {
    char text[TEXT_MAX];
    // Items of TEXT_MAX characters or more are skipped because they would not fit in text.
    if (SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) >= TEXT_MAX) continue;
    SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    str_trim_right(text);
    if (_stricmp(text, wanted) == 0) return static_cast<int>(i);
  }
  return -1;
}

void server_combo_select(HWND combo) {
  int index = server_combo_find(combo);
  // The selection is left as it is when no item matches.
  if (index >= 0) SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}
