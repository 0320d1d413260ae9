/*
 * Helpers that the identifier handlers share: they match an identifier word's name or property,
 * write a result in a fixed form, and drop the parameter words once a result is ready. They also
 * read list positions and report a window's script name, show state, timestamp switch and list-box
 * selection. Each result writer returns 2, which id_finish treats as a ready result. Only
 * id_result_text reports an over-long text as an error; id_result_cut trims it instead.
 */
#include "script/id_state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "script/command_args.h"
#include "ui/tray.h"

int id_name_is(const line_list* word, const char* name) {
  // A null word, a word without text or one not starting with "$" never matches.
  if (!word || !word->text || word->text[0] != '$') return 0;
  const char* text = word->text + 1;
  size_t n = strlen(name);
  if (_strnicmp(text, name, n) != 0) return 0;
  char next = text[n];
  // The name must end there, so "ial" does not match "$ialchan" and "$ial.prop" still matches
  // "ial".
  return next == 0 || next == '(' || next == '.';
}

int id_property_is(const line_list* word, const char* name) {
  const char* property = identifier_property(word);
  return property && _stricmp(property, name) == 0;
}

int id_has_property(const line_list* word) { return identifier_property(word) != nullptr; }

int id_finish(line_list* first, line_list* word, int r) {
  if (r == 2) identifier_params_drop(first, word);
  return r;
}

int id_result_text(char* result, const char* text, const line_list* word) {
  if (!text) text = "";
  // strnlen stops at one past the limit, so an over-long text is caught without measuring all of
  // it; the result is then left empty.
  size_t length = strnlen(text, IDENTIFIER_VALUE_MAX + 1);
  if (length > static_cast<size_t>(IDENTIFIER_VALUE_MAX)) {
    result[0] = 0;
    return identifier_error(IDERR_TOO_LONG, word->text);
  }
  // memmove, not memcpy, so a text that already lies inside the result buffer is still copied
  // correctly.
  memmove(result, text, length);
  result[length] = 0;
  return 2;
}

int id_result_cut(char* result, const char* text) {
  str_copy(result, text ? text : "", IDENTIFIER_VALUE_MAX + 1);
  return 2;
}

int id_result_truth(char* result, int value) {
  strcpy(result, value ? "$true" : "$false");
  return 2;
}

int id_result_long(char* result, long long value) {
  snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%lld", value);
  return 2;
}

int id_list_number(const char* text, long* n) {
  // A non-integer text is a name, and *n is left untouched.
  if (!is_integer(text)) return 0;
  long long value = strtoll(text, nullptr, 10);
  // Clamped to plus or minus 2147483647 so it fits a 32-bit long: "99999999999" reads as
  // 2147483647.
  if (value > 0x7FFFFFFFLL) value = 0x7FFFFFFFLL;
  if (value < -0x7FFFFFFFLL) value = -0x7FFFFFFFLL;
  *n = static_cast<long>(value);
  return 1;
}

void id_window_script_name(const window_rec* rec, char* out, size_t size) {
  if (!size) return;
  out[0] = 0;
  if (!rec) return;
  // Only a chat query whose name does not already start with "=" is rewritten.
  if (rec->type == WINDOW_QUERY && rec->subtype == QUERY_CHAT && rec->name[0] != '=') {
    // A chat window named "Chat nick" is "=nick" to scripts.
    const char* nick = _strnicmp(rec->name, "Chat ", 5) == 0 ? rec->name + 5 : rec->name;
    // "Chat bob" and "bob" both become "=bob".
    snprintf(out, size, "=%s", nick);
    return;
  }
  str_copy(out, rec->name, size);
}

const char* id_window_state(HWND window) {
  // A null or destroyed window has no state and gives "".
  if (!window || !IsWindow(window)) return "";
  // The window's own state, whether or not the windows around it are shown.
  if (!(GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE))
    // A hidden frame with its tray icon shown sits in the tray.
    return window == main_window && (tray_frame_hidden() || tray_icon_added()) ? "tray" : "hidden";
  if (IsIconic(window)) return "minimized";
  if (IsZoomed(window)) return "maximized";
  return "normal";
}

int id_window_stamp(const window_rec* rec) {
  return rec->timestamp == TIMESTAMP_ON ||
         (rec->timestamp == TIMESTAMP_DEFAULT && timestamp_global);
}

std::vector<int> id_listbox_selection(HWND box) {
  std::vector<int> selected;
  if (!box || !IsWindow(box)) return selected;
  // A single-selection box answers LB_GETSELCOUNT with LB_ERR, so that value chooses the
  // LB_GETCURSEL branch.
  LRESULT count = SendMessageA(box, LB_GETSELCOUNT, 0, 0);
  if (count == LB_ERR) {
    // A single-selection list box.
    LRESULT current = SendMessageA(box, LB_GETCURSEL, 0, 0);
    if (current != LB_ERR) selected.push_back(static_cast<int>(current));
  } else if (count > 0) {
    selected.resize(static_cast<size_t>(count));
    LRESULT got = SendMessageA(box, LB_GETSELITEMS, static_cast<WPARAM>(count),
                               reinterpret_cast<LPARAM>(selected.data()));
    // Trimmed to the count LB_GETSELITEMS really wrote; an error or zero leaves the list empty.
    selected.resize(got > 0 ? static_cast<size_t>(got) : 0);
  }
  return selected;
}
