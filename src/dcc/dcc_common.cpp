/*
 * Holds the DCC settings and the helpers that sends, gets and chats share. The settings are one
 * comma-separated line of numbers under [dcc] "n0". dcc_settings_load parses that line into the
 * global record through a fixed field order, putting defaults in place of missing or bad fields
 * and clamping ranges; dcc_settings_save writes the record back in the same order. The other
 * helpers convert dotted addresses, reduce file names and nicks from peers to forms fit for the
 * disk, and assemble 4-byte acknowledgement totals. They also apply the file-type ignore list and
 * wrap the socket calls that route notifications to the main window.
 */
#include "dcc/dcc_common.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/wildcard.h"
#include "core/window_text.h"
#include "dcc/dcc_strings.h"
#include "dcc/send.h"
#include "dcc/transfer_window.h"
#include "ui/colours.h"
#include "ui/lock.h"
#include "ui/switchbar.h"

// Filled by dcc_settings_load at start-up and written back by dcc_settings_save; the port range is
// also copied into dcc_port_first and dcc_port_last when loaded.
dcc_settings_rec dcc_settings;

namespace {

// Defaults by field index, in the same order as settings_field and the "n0" text, e.g. index 0
// packet_size 8192, index 20 port_first 1024, index 21 port_last 5000.
const int settings_defaults[DCC_SETTINGS_FIELDS] = {
    8192, 0, 0, 8192, 0, 20, 120, 60, 120, 0, 0, 0, 0, 0, 0, 0, 0, 2, 5, 2, 1024, 5000};

// Maps an index to its field of the record, so parse and format can walk the fields as an array; i
// must be below DCC_SETTINGS_FIELDS.
int* settings_field(dcc_settings_rec* s, int i) {
  int* fields[DCC_SETTINGS_FIELDS] = {
      &s->packet_size, &s->fill_spaces, &s->minimise_send, &s->total_max_cps, &s->max_cps,
      &s->max_remote_sends, &s->transfer_timeout, &s->dialog_timeout, &s->fserve_timeout,
      &s->beep_send, &s->beep_get, &s->beep_chat, &s->close_send, &s->close_get,
      &s->close_chat, &s->exists_action, &s->ignore_on, &s->ignore_mode, &s->max_fileservers,
      &s->max_gets_per_user, &s->port_first, &s->port_last};
  return fields[i];
}

int clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

}  // namespace

// Example: "4096,,x" gives packet_size 4096, while fill_spaces (empty) and minimise_send (not a
// number) keep their defaults, and every later field is missing and so also takes its default.
void dcc_settings_parse(const char* text, dcc_settings_rec* out) {
  const char* p = text ? text : "";
  for (int i = 0; i < DCC_SETTINGS_FIELDS; i++) {
    int value = settings_defaults[i];
    // When there is no comma, the rest of the text is the field. Once the text runs out, p stays
    // on its terminator and each later field is empty.
    const char* comma = strchr(p, ',');
    size_t length = comma ? static_cast<size_t>(comma - p) : strlen(p);
    // A field of 12 characters or more does not fit the buffer, so it is treated as bad and keeps
    // its default.
    if (length > 0 && length < 12) {
      char field[12];
      memcpy(field, p, length);
      field[length] = 0;
      char* end = nullptr;
      long number = strtol(field, &end, 10);
      // Only a field that is wholly a number counts, so "12ab" is rejected rather than read as 12.
      if (end && !*end) value = static_cast<int>(number);
    }
    *settings_field(out, i) = value;
    p = comma ? comma + 1 : p + length;
  }
  out->packet_size = clamp(out->packet_size, 0, 65536);
  // A nonzero total rate below 128 is raised to 128, e.g. 50 becomes 128; 0 stays 0, which means
  // off.
  if (out->total_max_cps > 0 && out->total_max_cps < 128) out->total_max_cps = 128;
  if (out->max_cps < 0) out->max_cps = 0;
  if (out->max_remote_sends < 0) out->max_remote_sends = 0;
  if (out->transfer_timeout < 10) out->transfer_timeout = 10;
  if (out->dialog_timeout < 5) out->dialog_timeout = 5;
  if (out->fserve_timeout < 10) out->fserve_timeout = 10;
  out->exists_action = clamp(out->exists_action, 0, 2);
  out->ignore_mode = clamp(out->ignore_mode, 1, 2);
  out->max_fileservers = clamp(out->max_fileservers, 0, 100);
  out->max_gets_per_user = clamp(out->max_gets_per_user, 1, 20);
  out->port_first = clamp(out->port_first, 1, 65535);
  // The last port is clamped after the first one is, so the range is never inverted: first 5000
  // with last 1024 gives last 5000.
  out->port_last = clamp(out->port_last, out->port_first, 65535);
}

void dcc_settings_format(const dcc_settings_rec* settings, char* out, size_t size) {
  size_t n = 0;
  out[0] = 0;
  // settings_field takes a non-const record, so a copy is read instead of the caller's.
  dcc_settings_rec copy = *settings;
  // The loop stops once the buffer is full; snprintf cuts the field that overflows.
  for (int i = 0; i < DCC_SETTINGS_FIELDS && n + 1 < size; i++) {
    int written = snprintf(out + n, size - n, i ? ",%d" : "%d", *settings_field(&copy, i));
    if (written < 0) break;
    n += static_cast<size_t>(written);
  }
}

void dcc_settings_load() {
  // The switchbar shows the progress of transfer windows.
  switchbar_transfer_progress = dcc_window_progress;
  char text[TEXT_MAX];
  // A missing key reads as "", and parsing that gives every default.
  GetPrivateProfileStringA("dcc", "n0", "", text, sizeof text, ini_path);
  dcc_settings_parse(text, &dcc_settings);
  dcc_port_first = dcc_settings.port_first;
  dcc_port_last = dcc_settings.port_last;
}

void dcc_settings_save() {
  char text[TEXT_MAX];
  dcc_settings_format(&dcc_settings, text, sizeof text);
  ini_write("dcc", "n0", text, ini_path);
}

// ---------------------------------------------------------------- addresses

void dcc_ip_text(unsigned long ip, char* out, size_t size) {
  snprintf(out, size, "%lu.%lu.%lu.%lu", (ip >> 24) & 255, (ip >> 16) & 255, (ip >> 8) & 255,
           ip & 255);
}

int dcc_is_host_name(const char* text) {
  if (!text || !*text) return 0;
  for (const char* p = text; *p; p++)
    if (!isdigit(static_cast<unsigned char>(*p)) && *p != '.') return 1;
  return 0;
}

unsigned long dcc_ip_number(const char* text) {
  if (!text) return 0;
  unsigned long parts[4];
  const char* p = text;
  for (int i = 0; i < 4; i++) {
    if (!isdigit(static_cast<unsigned char>(*p))) return 0;
    unsigned long value = 0;
    int digits = 0;
    while (isdigit(static_cast<unsigned char>(*p))) {
      value = value * 10 + static_cast<unsigned long>(*p++ - '0');
      if (++digits > 3 || value > 255) return 0;
    }
    parts[i] = value;
    if (i < 3 && *p++ != '.') return 0;
  }
  if (*p) return 0;
  return (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3];
}

int dcc_endpoint_allowed(unsigned long ip, unsigned port) {
  if (ip == 0 || ip == 0xFFFFFFFFul) return 0;
  return port >= 1024 && port <= 65535;
}

// ---------------------------------------------------------------- names from peers

int dcc_is_device_name(const char* name) {
  if (!name) return 0;
  char stem[16];
  size_t n = 0;
  // Only the part before the first dot or blank is compared, so "nul.txt" and "con " count as
  // devices; at most 15 characters are copied.
  while (name[n] && name[n] != '.' && name[n] != ' ' && n + 1 < sizeof stem) {
    stem[n] = name[n];
    n++;
  }
  if (name[n] && name[n] != '.' && name[n] != ' ') return 0;   // longer than any device
  stem[n] = 0;
  static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$", "CONIN$",
                                        "CONOUT$"};
  for (const char* device : devices)
    if (!_stricmp(stem, device)) return 1;
  // "COM" or "LPT" followed by one digit, e.g. "com1.txt" or "LPT9", counts as a device.
  if (n == 4 && (!_strnicmp(stem, "COM", 3) || !_strnicmp(stem, "LPT", 3)) && stem[3] >= '0' &&
      stem[3] <= '9')
    return 1;
  return 0;
}

namespace {

int char_refused(unsigned char c) { return c < 32 || c == 127 || strchr("<>\"|?*", c); }

}  // namespace

int dcc_file_name_clean(const char* offered, char* out, size_t size) {
  // out is emptied first so a refused name leaves "" behind.
  if (size) out[0] = 0;
  if (!offered || size < 2) return 0;
  const char* name = offered;
  for (const char* p = offered; *p; p++)
    if (*p == '/' || *p == '\\' || *p == ':') name = p + 1;
  size_t length = strlen(name);
  if (!length || length >= size || length >= MAX_PATH - 1) return 0;
  if (!strcmp(name, ".") || !strcmp(name, "..")) return 0;
  for (const char* p = name; *p; p++)
    if (char_refused(static_cast<unsigned char>(*p))) return 0;
  if (name[length - 1] == '.' || name[length - 1] == ' ') return 0;
  if (dcc_is_device_name(name)) return 0;
  memcpy(out, name, length + 1);
  return 1;
}

void dcc_nick_folder_clean(const char* nick, char* out, size_t size) {
  if (!size) return;
  size_t n = 0;
  // n + 2 < size keeps room for a "_" after a device name and for the terminator.
  for (const char* p = nick ? nick : ""; *p && n + 2 < size; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    // Both dots of a ".." pair are dropped while a lone dot is kept, e.g. "a..b" gives "ab". "..."
    // keeps only its last dot, which the trim below then removes, leaving "_".
    if (c == '.' && p[1] == '.') {
      p++;
      continue;
    }
    if (c == '\\' || c == '/' || c == ':' || char_refused(c)) continue;
    out[n++] = static_cast<char>(c);
  }
  while (n && (out[n - 1] == '.' || out[n - 1] == ' ')) n--;
  out[n] = 0;
  if (!n) {
    str_copy(out, "_", size);
    return;
  }
  // "con" becomes "con_" when the buffer has room; otherwise the name stays as it is.
  if (dcc_is_device_name(out) && n + 1 < size) {
    out[n] = '_';
    out[n + 1] = 0;
  }
}

int dcc_file_refused_in_program_folder(const char* name) {
  // A null name counts as refused.
  if (!name) return 1;
  char stem[_MAX_FNAME], extension[_MAX_EXT];
  _splitpath(name, nullptr, nullptr, stem, extension);
  // A stem of "script" is refused with any extension.
  if (!_stricmp(stem, "script")) return 1;
  return !_stricmp(extension, ".ini") || !_stricmp(extension, ".exe") ||
         !_stricmp(extension, ".dll");
}

int dcc_file_is_risky(const char* name) {
  static const char* const masks[] = {
      "*.exe", "*.com", "*.bat", "*.dll", "*.ini", "*.vrn", "*.vbs", "*.js",  "*.pif", "*.scr",
      "*.lnk", "*.pl",  "*.shs", "*.htm", "*.html", "*.cmd", "*.hta", "*.msi", "*.reg", "*.wsf",
      "*.vbe", "*.cpl", "*.jar", "*.ps1"};
  for (const char* mask : masks)
    if (wildcard_match(mask, name, 0)) return 1;
  return 0;
}

// ---------------------------------------------------------------- acknowledgements

int dcc_ack_feed(dcc_ack_reader* reader, const unsigned char* data, int length,
                 unsigned long* last) {
  // Bytes of an unfinished total stay in the reader between calls. Example: with count 0, six
  // bytes complete one total and leave two waiting for the next call.
  int completed = 0;
  for (int i = 0; i < length; i++) {
    reader->bytes[reader->count++] = data[i];
    if (reader->count == 4) {
      *last = (static_cast<unsigned long>(reader->bytes[0]) << 24) |
              (static_cast<unsigned long>(reader->bytes[1]) << 16) |
              (static_cast<unsigned long>(reader->bytes[2]) << 8) | reader->bytes[3];
      reader->count = 0;
      completed++;
    }
  }
  return completed;
}

// ---------------------------------------------------------------- file-type ignore

int dcc_file_type_ignored(const char* file) {
  if (!dcc_settings.ignore_on) return 0;
  int listed = 0;
  // Empty entries are skipped, and the walk stops at the first mask that matches.
  for (line_list* node = ignored_files; node && !listed; node = node->next)
    if (node->text && node->text[0] && wildcard_match(node->text, file, 0)) listed = 1;
  // Mode 1 refuses every file that is not listed; any other mode (2 after clamping) refuses only
  // listed files.
  return dcc_settings.ignore_mode == 1 ? !listed : listed;
}

// ---------------------------------------------------------------- printing

void dcc_status_print(const char* text, int highlight) {
  if (!status_window) return;
  if (highlight) print_activity = 1;
  window_print(status_window, text, highlight ? colour_info2 : colour_info);
}

void dcc_size_short(unsigned long long size, char* out, size_t size_out) {
  // Example: 1536 gives "1.50KB"; 500 gives "500B".
  if (size < 1024)
    snprintf(out, size_out, "%lluB", size);
  else if (size < 1024ull * 1024)
    snprintf(out, size_out, "%.2fKB", size / 1024.0);
  else if (size < 1024ull * 1024 * 1024)
    snprintf(out, size_out, "%.2fMB", size / (1024.0 * 1024));
  else
    snprintf(out, size_out, "%.2fGB", size / (1024.0 * 1024 * 1024));
}

// ---------------------------------------------------------------- sockets

int dcc_socket_select(UINT_PTR socket, UINT message, long events) {
  // 1 when the events were registered, 0 when the call failed.
  return WSAAsyncSelect(static_cast<SOCKET>(socket), main_window, message, events) == 0;
}

void dcc_socket_close(UINT_PTR* socket) {
  if (*socket != DCC_NO_SOCKET) {
    // Notifications are cancelled before the socket is closed so no more messages arrive for its
    // handle.
    WSAAsyncSelect(static_cast<SOCKET>(*socket), main_window, 0, 0);
    closesocket(static_cast<SOCKET>(*socket));
  }
  *socket = DCC_NO_SOCKET;
}

int dcc_locked(int flag) {
  if (!lock_disabled(flag)) return 0;
  // Any flag other than LOCK_DCC_SEND or LOCK_FSERVE is given the chat text.
  int id = flag == LOCK_DCC_SEND ? STR_DCC_SEND_LOCKED
           : flag == LOCK_FSERVE ? STR_DCC_FSERVE_LOCKED : STR_DCC_CHAT_LOCKED;
  dcc_status_print(string_table_get(id));
  return 1;
}
