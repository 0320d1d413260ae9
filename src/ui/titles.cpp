// The frame's title and the Status window's title.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "core/app.h"
#include "core/line_list.h"
#include "core/server_state.h"
#include "core/util.h"
#include "ui/titles.h"
#include "ui/tray.h"

void main_title_set(char* buffer, char* work) {
  if (!buffer || !work) return;
  // Without title text the title is just "Varn32".
  if (title_text[0])
    snprintf(buffer, TEXT_MAX, "Varn32 %s", title_text);
  else
    str_copy(buffer, "Varn32", TEXT_MAX);
  text_strip_codes(buffer, 15);
  if (!main_window) return;
  work[0] = 0;
  GetWindowTextA(main_window, work, LINE_TEXT_MAX + 1);
  // The current title is read back, and nothing changes when it is already the same;
  // SetWindowTextA and tray_icon run only on a real change.
  if (strcmp(work, buffer) == 0) return;
  SetWindowTextA(main_window, buffer);
  tray_icon(7);
}

void status_title_set(int show_nick) {
  if (!status_window) return;
  char title[TEXT_MAX];
  // While not connected, the title stays plain "Status" whatever show_nick is.
  if (!server_connection.connected) {
    SetWindowTextA(status_window, "Status");
    return;
  }
  char part[TEXT_MAX];
  snprintf(title, sizeof title, "Status: %s",
           show_nick ? server_own_nick() : string_table_get(606, part));
  size_t length = strlen(title);
  // Appends at length, and advances length only by what actually landed, so a text cut at the end
  // of the buffer keeps the count right.
  auto add = [&](const char* text) {
    int written = snprintf(title + length, sizeof title - length, "%s", text);
    if (written > 0) length += strlen(title + length);
  };
  // The network name follows with a leading space and is skipped when empty.
  if (network_name[0]) {
    snprintf(part, sizeof part, " %s", network_name);
    add(part);
  }
  if (server_connection.away) add(string_table_get(608, part));
  char format[TEXT_MAX];
  string_table_get(607, format);
  // The text of string 607 may come from a language module: use it only with one "%s".
  const char* percent = strchr(format, '%');
  if (percent && percent[1] == 's' && !strchr(percent + 2, '%'))
    snprintf(part, sizeof part, format, server_connection.server_name);
  else
    snprintf(part, sizeof part, " on %s", server_connection.server_name);
  add(part);
  snprintf(part, sizeof part, ":%d", static_cast<int>(server_connection.server_port));
  add(part);
  // The clock uses two-digit fields: 9 hours 5 minutes gives " (09:05)".
  if (title_clock_shown) {
    snprintf(part, sizeof part, " (%02d:%02d)", title_clock_hours, title_clock_minutes);
    add(part);
  }
  SetWindowTextA(status_window, title);
}
