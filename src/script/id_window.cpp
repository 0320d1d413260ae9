// Window, channel, nick and connection identifiers.
#include "script/id_window.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/browser.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/wildcard.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "irc/links.h"
#include "remote/script_files.h"
#include "script/alias.h"
#include "script/command.h"
#include "script/id_state.h"
#include "script/id_text.h"
#include "ui/lock.h"
#include "ui/tray.h"
#include "ui/url_list.h"
#include "ui/window.h"

// $lock(feature): "$true" when the lock switches the feature off; a channel name asks
// whether joining that channel is refused.
int id_lock(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  const char* feature = identifier_param_text(word, 1);
  static const struct {
    const char* name;
    int flag;
  } features[] = {{"send", LOCK_DCC_SEND}, {"get", LOCK_DCC_GET}, {"fserve", LOCK_FSERVE},
                  {"chat", LOCK_CHATS},    {"run", LOCK_RUN},     {"dll", LOCK_DLL}};
  int locked = 0;
  int known = 0;
  for (const auto& f : features) {
    if (_stricmp(feature, f.name)) continue;
    known = 1;
    locked = lock_disabled(f.flag);
  }
  if (!known) {
    // The limit holds (joins of other channels are refused) whether or not a password is set.
    if (!_stricmp(feature, "channels"))
      locked = (lock_flags & LOCK_LIMIT_CHANNELS) != 0;
    else if (*feature)
      locked = lock_channel_refused(feature);
  }
  return id_finish(first, word, id_result_truth(result, locked));
}

// ---------------------------------------------------------------- windows by name

window_rec* id_window_named(const char* name) {
  if (!name || !*name) return nullptr;
  if (name[0] == '=' && name[1]) {
    // "=nick": the DCC chat window with that nick, whether its record carries the "=" or
    // the chat window's own "Chat nick" name.
    std::string chat_name = std::string("Chat ") + (name + 1);
    for (window_rec* rec = window_list; rec; rec = rec->next) {
      if (rec->type != WINDOW_QUERY || rec->subtype != QUERY_CHAT) continue;
      if (_stricmp(rec->name, name) == 0 || _stricmp(rec->name, chat_name.c_str()) == 0)
        return rec;
    }
    return nullptr;
  }
  return window_find_by_name(name);
}

// ---------------------------------------------------------------- $line and $fline

namespace {

// The lines of a window: the printed lines of its text buffer (the wrapped pieces of one
// line joined again, so that nothing depends on the window's width), or (list 1) the items
// of its list box.
struct window_lines {
  window_rec* rec;
  int use_list;
  const line_list* node;   // text buffer: the node of line `index`
  int index;               // 1-based number of `node`; 0 before the first
};

void window_lines_begin(window_lines* lines, window_rec* rec, int use_list) {
  lines->rec = rec;
  lines->use_list = use_list;
  lines->node = nullptr;
  lines->index = 0;
}

int window_lines_count(const window_lines* lines) {
  if (lines->use_list) {
    if (!lines->rec->listbox || !IsWindow(lines->rec->listbox)) return 0;
    LRESULT count = SendMessageA(lines->rec->listbox, LB_GETCOUNT, 0, 0);
    return count > 0 ? static_cast<int>(count) : 0;
  }
  // Printed lines: a long line wrapped into pieces counts once.
  int count = 0;
  for (const line_list* node = lines->rec->lines; node; node = node->next)
    if (!window_line_continues(node)) count++;
  return count;
}

// The text of line n (1-based), at most IDENTIFIER_VALUE_MAX characters, into out
// (IDENTIFIER_VALUE_MAX + 1 bytes). 0 when there is no such line. Text-buffer lines are
// walked forward from the last one read, so a scan costs one pass.
int window_lines_get(window_lines* lines, int n, char* out) {
  out[0] = 0;
  if (n < 1) return 0;
  if (lines->use_list) {
    HWND box = lines->rec->listbox;
    if (!box || !IsWindow(box)) return 0;
    LRESULT count = SendMessageA(box, LB_GETCOUNT, 0, 0);
    if (count <= 0 || n > count) return 0;
    LRESULT length = SendMessageA(box, LB_GETTEXTLEN, static_cast<WPARAM>(n - 1), 0);
    if (length == LB_ERR || length < 0) return 0;
    // The item may be longer than a value: read it whole, keep what fits.
    std::string item(static_cast<size_t>(length) + 1, '\0');
    LRESULT got = SendMessageA(box, LB_GETTEXT, static_cast<WPARAM>(n - 1),
                               reinterpret_cast<LPARAM>(&item[0]));
    if (got == LB_ERR || got < 0) return 0;
    size_t keep = static_cast<size_t>(got) < item.size() ? static_cast<size_t>(got) : item.size() - 1;
    if (keep > static_cast<size_t>(IDENTIFIER_VALUE_MAX)) keep = IDENTIFIER_VALUE_MAX;
    memcpy(out, item.data(), keep);
    out[keep] = 0;
    return 1;
  }
  if (!lines->node || lines->index > n) {
    lines->node = lines->rec->lines;
    lines->index = lines->node ? 1 : 0;
  }
  while (lines->node && lines->index < n) {
    lines->node = lines->node->next;
    while (lines->node && window_line_continues(lines->node)) lines->node = lines->node->next;
    lines->index++;
  }
  if (!lines->node) return 0;
  window_logical_line(const_cast<line_list*>(lines->node), out, IDENTIFIER_VALUE_MAX + 1);
  return 1;
}

int finish_line(line_list* first, line_list* word, int r) {
  if (r == 2) identifier_params_drop(first, word);
  return r;
}

}  // namespace

// $line(window,N[,1]): the N-th line of the window's text buffer, or with 1 the N-th item
// of its list box; N = 0 their number. No window or no such line: empty.
int id_line(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 3, 2, 3);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  window_rec* rec = id_window_named(identifier_param_text(word, 1));
  if (rec) {
    long n = id_read_long(identifier_param_text(word, 2));
    int use_list = word->w2 >= 3 && id_read_long(identifier_param_text(word, 3)) == 1;
    window_lines lines;
    window_lines_begin(&lines, rec, use_list);
    if (n == 0)
      snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%d", window_lines_count(&lines));
    else if (n > 0 && n <= INT_MAX)
      window_lines_get(&lines, static_cast<int>(n), result);
  }
  return finish_line(first, word, 2);
}

// $fline(window,mask,N[,1]): the number of the N-th line (list box item with 1) that
// matches the wildcard mask once its control codes are removed; N = 0 the number of
// matching lines. No window or fewer matches: empty.
int id_fline(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 4, 3, 4);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  window_rec* rec = id_window_named(identifier_param_text(word, 1));
  long n = id_read_long(identifier_param_text(word, 3));
  if (!rec || n < 0) return finish_line(first, word, 2);
  const char* mask = identifier_param_text(word, 2);
  int use_list = word->w2 >= 4 && id_read_long(identifier_param_text(word, 4)) == 1;
  window_lines lines;
  window_lines_begin(&lines, rec, use_list);
  int total = window_lines_count(&lines);
  int matches = 0;
  char text[IDENTIFIER_VALUE_MAX + 1];
  for (int i = 1; i <= total; i++) {
    if (!window_lines_get(&lines, i, text)) break;
    text_strip_codes(text, STRIP_BOLD | STRIP_UNDERLINE | STRIP_REVERSE | STRIP_COLOUR);
    if (!wildcard_match(mask, text, 0)) continue;
    matches++;
    if (n > 0 && matches == n) {
      snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%d", i);
      return finish_line(first, word, 2);
    }
  }
  if (n == 0) snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%d", matches);
  return finish_line(first, word, 2);
}

// ---------------------------------------------------------------- $window

namespace {

// The windows scripts see: every record with a name, in creation order.
int window_listed(const window_rec* rec) { return rec->name[0] != 0; }

window_rec* window_number(long n) {
  for (window_rec* rec = window_list; rec; rec = rec->next)
    if (window_listed(rec) && --n == 0) return rec;
  return nullptr;
}

int window_count() {
  int count = 0;
  for (window_rec* rec = window_list; rec; rec = rec->next)
    if (window_listed(rec)) count++;
  return count;
}

// The m-th window whose script name matches the mask (m 0: their number into *count).
window_rec* window_matching(const char* mask, long m, int* count) {
  int matches = 0;
  char name[WINDOW_NAME_SIZE + 2];
  // A name too long for a window also matches in its cut form, the name the window was
  // given when it was made with it.
  char cut[WINDOW_NAME_SIZE];
  const char* cut_mask = window_name_cut(mask, cut);
  for (window_rec* rec = window_list; rec; rec = rec->next) {
    if (!window_listed(rec)) continue;
    id_window_script_name(rec, name, sizeof name);
    if (!wildcard_match(mask, name, 0) && (cut_mask == mask || !wildcard_match(cut_mask, name, 0)))
      continue;
    if (++matches == m) return rec;
  }
  *count = matches;
  return nullptr;
}

// A rectangle's part by the first letter of a property: x, y, w or h.
int rect_part(const RECT& rect, char part, char* result) {
  switch (part) {
    case 'x':
      return id_result_long(result, rect.left);
    case 'y':
      return id_result_long(result, rect.top);
    case 'w':
      return id_result_long(result, rect.right - rect.left);
    case 'h':
      return id_result_long(result, rect.bottom - rect.top);
    default:
      return 2;
  }
}

// The placement properties every window has: .x .y .w .h (in `parent`'s client area, the
// desktop for none), .dx .dy .dw .dh (on the desktop), .bw .bh (client size), .hwnd and
// .state. 0 when the property is none of them.
int placement_property(HWND window, HWND parent, const char* property, char* result) {
  if (!property || !window || !IsWindow(window)) return 0;
  char p[8];
  str_copy(p, property, sizeof p);
  CharLowerA(p);
  RECT rect = {};
  if (!strcmp(p, "x") || !strcmp(p, "y") || !strcmp(p, "w") || !strcmp(p, "h")) {
    GetWindowRect(window, &rect);
    if (parent) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect_part(rect, p[0], result);
  }
  if (p[0] == 'd' && p[1] && strchr("xywh", p[1]) && !p[2]) {
    GetWindowRect(window, &rect);
    return rect_part(rect, p[1], result);
  }
  if (p[0] == 'b' && (p[1] == 'w' || p[1] == 'h') && !p[2]) {
    GetClientRect(window, &rect);
    return rect_part(rect, p[1], result);
  }
  if (!strcmp(p, "hwnd"))
    return id_result_long(result, static_cast<long long>(reinterpret_cast<uintptr_t>(window)));
  if (!strcmp(p, "state")) return id_result_cut(result, id_window_state(window));
  return 0;
}

// $window(-1) the desktop, -2 the main window, -3 the MDI client area.
int special_window_property(long which, const char* property, char* result) {
  result[0] = 0;
  if (which == -1) {
    HWND desktop = GetDesktopWindow();
    if (property && !_stricmp(property, "state")) return 2;
    placement_property(desktop, nullptr, property, result);
  } else if (which == -2) {
    // .icon: whether the tray icon is shown.
    if (property && !_stricmp(property, "icon"))
      return id_result_cut(result, main_window && tray_icon_added() ? "on" : "off");
    placement_property(main_window, nullptr, property, result);
  } else if (which == -3) {
    if (property && !_stricmp(property, "state")) return 2;
    placement_property(mdi_client, main_window, property, result);
  }
  return 2;
}

int ontop_of(HWND window) {
  // The window's system menu carries the check mark of "On top" (item 161).
  UINT state = GetMenuState(GetSystemMenu(window, FALSE), 161, MF_BYCOMMAND);
  if (state != static_cast<UINT>(-1) && (state & MF_CHECKED)) return 1;
  return (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) ? 1 : 0;
}

int window_property(const window_rec* rec, const line_list* word, char* result) {
  const char* property = identifier_property(word);
  HWND window = rec->hwnd && IsWindow(rec->hwnd) ? rec->hwnd : nullptr;
  if (!property) {
    char name[WINDOW_NAME_SIZE + 2];
    id_window_script_name(rec, name, sizeof name);
    return id_result_cut(result, name);
  }
  HWND parent = window && window_is_mdi_child(window) ? mdi_client : nullptr;
  if (placement_property(window, parent, property, result)) return 2;
  if (!_stricmp(property, "type"))
    return id_result_cut(result, window_class_name(rec->type, rec->subtype));
  if (!_stricmp(property, "mdi")) return id_result_truth(result, window_is_mdi_child(window));
  if (!_stricmp(property, "icon")) return id_result_cut(result, rec->icon ? "on" : "off");
  if (!_stricmp(property, "font")) return id_result_cut(result, rec->font_name);
  if (!_stricmp(property, "fontbold")) return id_result_truth(result, rec->font_weight >= FW_BOLD);
  if (!_stricmp(property, "fontsize")) return id_result_long(result, rec->font_size);
  if (!_stricmp(property, "logfile")) return id_result_cut(result, rec->log_name);
  if (!_stricmp(property, "stamp")) return id_result_truth(result, id_window_stamp(rec));
  if (!_stricmp(property, "ontop")) return id_result_truth(result, window && ontop_of(window));
  if (!_stricmp(property, "title")) {
    if (window) GetWindowTextA(window, result, IDENTIFIER_VALUE_MAX + 1);
    return 2;
  }
  // Other properties: the plain result.
  char name[WINDOW_NAME_SIZE + 2];
  id_window_script_name(rec, name, sizeof name);
  return id_result_cut(result, name);
}

}  // namespace

// $window(N|mask[,M]): the N-th window in creation order (0 their number), or the M-th
// window whose name matches the mask (M 0 their number); -1, -2 and -3 the desktop, the
// main window and the MDI client area.
int id_window(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 2, 1, 2);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  const char* which = identifier_param_text(word, 1);
  long n = 0;
  window_rec* rec = nullptr;
  if (id_list_number(which, &n)) {
    if (n < 0)
      return id_finish(first, word, special_window_property(n, identifier_property(word), result));
    if (n == 0) return id_finish(first, word, id_result_long(result, window_count()));
    rec = window_number(n);
  } else {
    long m = word->w2 >= 2 ? id_read_long(identifier_param_text(word, 2)) : 1;
    if (m < 0) return id_finish(first, word, 2);
    int count = 0;
    rec = window_matching(which, m, &count);
    if (m == 0) return id_finish(first, word, id_result_long(result, count));
  }
  if (!rec) return id_finish(first, word, 2);
  return id_finish(first, word, window_property(rec, word, result));
}

// ---------------------------------------------------------------- $active, $lactive, $leftwin

namespace {

// The MDI child activated before `window`: the next child below it in the MDI order (the
// activated child comes to the top). NULL when there is none.
window_rec* window_below(HWND window) {
  if (!window || !IsWindow(window) || !window_is_mdi_child(window)) return nullptr;
  for (HWND other = GetWindow(window, GW_HWNDNEXT); other; other = GetWindow(other, GW_HWNDNEXT)) {
    window_rec* rec = window_find_by_hwnd(other);
    if (rec && window_listed(rec)) return rec;
  }
  return nullptr;
}

}  // namespace

// $active: the active window; $lactive and $leftwin: the window that was active before it.
int id_active(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 0, 0);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  window_rec* active = window_find_by_hwnd(active_window);
  window_rec* rec =
      id_name_is(word, "active") ? active : window_below(active ? active->hwnd : nullptr);
  if (rec) id_window_script_name(rec, result, IDENTIFIER_VALUE_MAX + 1);
  return id_finish(first, word, 2);
}

// ---------------------------------------------------------------- $mouse

namespace {

// The window of the program under a screen point: its record, or NULL.
window_rec* window_at(POINT point) {
  for (HWND hwnd = WindowFromPoint(point); hwnd; hwnd = GetParent(hwnd)) {
    window_rec* rec = window_find_by_hwnd(hwnd);
    if (rec) return rec;
  }
  return nullptr;
}

}  // namespace

// $mouse.x .y (client area of the window concerned), .mx .my (the main window's), .dx .dy
// (desktop), .win (the window under the mouse), .lb (over a list box), .key (1 left button,
// 2 Ctrl, 4 Shift).
int id_mouse(ID_HANDLER_ARGS) {
  (void)first, (void)work_a, (void)work_b, (void)run;
  result[0] = 0;
  POINT screen = {};
  GetCursorPos(&screen);
  const char* property = identifier_property(word);
  if (!property) return 2;
  POINT point = screen;
  if (!_stricmp(property, "x") || !_stricmp(property, "y")) {
    HWND concerned = window && IsWindow(window) ? window : active_window;
    if (concerned) ScreenToClient(concerned, &point);
    return id_result_long(result, _stricmp(property, "x") == 0 ? point.x : point.y);
  }
  if (!_stricmp(property, "mx") || !_stricmp(property, "my")) {
    if (main_window) ScreenToClient(main_window, &point);
    return id_result_long(result, _stricmp(property, "mx") == 0 ? point.x : point.y);
  }
  if (!_stricmp(property, "dx")) return id_result_long(result, screen.x);
  if (!_stricmp(property, "dy")) return id_result_long(result, screen.y);
  if (!_stricmp(property, "win")) {
    window_rec* rec = window_at(screen);
    if (rec) id_window_script_name(rec, result, IDENTIFIER_VALUE_MAX + 1);
    return 2;
  }
  if (!_stricmp(property, "lb")) {
    char name[32] = "";
    HWND under = WindowFromPoint(screen);
    if (under) GetClassNameA(under, name, sizeof name);
    return id_result_truth(result, _stricmp(name, "ListBox") == 0);
  }
  if (!_stricmp(property, "key")) {
    int key = 0;
    if (GetAsyncKeyState(GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON) & 0x8000)
      key |= 1;
    if (GetKeyState(VK_CONTROL) & 0x8000) key |= 2;
    if (GetKeyState(VK_SHIFT) & 0x8000) key |= 4;
    return id_result_long(result, key);
  }
  return 2;
}

// ---------------------------------------------------------------- $sline

// $sline(window,N): the N-th selected item of a window's list box (N 0 their number); .ln
// its line number.
int id_sline(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 2, 2, 2);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  window_rec* rec = id_window_named(identifier_param_text(word, 1));
  long n = id_read_long(identifier_param_text(word, 2));
  HWND box = rec ? rec->listbox : nullptr;
  if (!box || !IsWindow(box) || n < 0) return id_finish(first, word, 2);
  std::vector<int> selected = id_listbox_selection(box);
  if (n == 0)
    return id_finish(first, word, id_result_long(result, static_cast<long long>(selected.size())));
  if (n > static_cast<long>(selected.size())) return id_finish(first, word, 2);
  int item = selected[static_cast<size_t>(n - 1)];
  if (id_property_is(word, "ln")) return id_finish(first, word, id_result_long(result, item + 1));
  LRESULT length = SendMessageA(box, LB_GETTEXTLEN, static_cast<WPARAM>(item), 0);
  if (length == LB_ERR || length < 0) return id_finish(first, word, 2);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendMessageA(box, LB_GETTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&text[0]));
  return id_finish(first, word, id_result_cut(result, text.c_str()));
}

// ---------------------------------------------------------------- $script, $alias, $isalias

namespace {

// The loaded script files ($script) or alias files ($alias), in load order.
script_file_rec* script_file_next(script_file_rec* file, int aliases) {
  file = file ? file->next : (aliases ? alias_files : remote_files);
  while (file && !aliases && file->kind != SCRIPT_FILE_SCRIPT) file = file->next;
  return file;
}

// The file name part of a path.
const char* file_name_of(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; p++)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  return name;
}

// The running line's file and line number (from 1): the line is looked for in the loaded
// files; the run's own file otherwise.
script_file_rec* running_file(const identifier_run* run, int* number) {
  script_file_rec* file = nullptr;
  *number = 0;
  if (run && run->error_line) script_line_locate(run->error_line, &file, number);
  if (!file && run && run->file && script_file_is_loaded(run->file)) file = run->file;
  return file;
}

}  // namespace

// $script(N|name), $alias(N|name): the N-th loaded script (alias) file (0 their number); a
// name gives the path of the loaded file of that path or file name. $script, $scriptline,
// $scriptdir: the file of the running line, its line number and its folder (the folder of
// the configuration file when the line comes from no file).
int id_script(ID_HANDLER_ARGS) {
  int r = id_params_step(window, first, word, work_a, work_b, 1, 0, 1);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  if (!strchr(word->text, '(')) {
    int number = 0;
    script_file_rec* file = running_file(run, &number);
    const char* rest = word->text + 1 + 6;  // after "$script"
    if (!_strnicmp(rest, "line", 4)) {
      if (file && number > 0) id_result_long(result, number);
    } else if (!_strnicmp(rest, "dir", 3)) {
      const char* path = file ? file->path : ini_path;
      size_t folder = static_cast<size_t>(file_name_of(path) - path);
      id_result_cut(result, std::string(path, folder).c_str());
    } else if (file) {
      id_result_cut(result, file->path);
    }
    return 2;
  }
  if (word->w2 != 1) return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
  int aliases = id_name_is(word, "alias");
  const char* which = identifier_param_text(word, 1);
  long n = 0;
  if (id_list_number(which, &n)) {
    long count = 0;
    for (script_file_rec* file = script_file_next(nullptr, aliases); file;
         file = script_file_next(file, aliases)) {
      if (++count == n) return id_finish(first, word, id_result_cut(result, file->path));
    }
    if (n == 0) id_result_long(result, count);
    return id_finish(first, word, 2);
  }
  for (script_file_rec* file = script_file_next(nullptr, aliases); file;
       file = script_file_next(file, aliases)) {
    if (!_stricmp(file->path, which) || !_stricmp(file_name_of(file->path), which))
      return id_finish(first, word, id_result_cut(result, file->path));
  }
  return id_finish(first, word, 2);
}

// $isalias(name): "$true" when an alias of that name exists; .fname its file, .alias its
// definition line.
int id_isalias(ID_HANDLER_ARGS) {
  int r = id_params_step(window, first, word, work_a, work_b, 1, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  const char* name = identifier_param_text(word, 1);
  line_list* definition = *name ? alias_find(name, nullptr, run ? run->file : nullptr) : nullptr;
  if (id_property_is(word, "fname")) {
    const script_file_rec* file =
        definition ? reinterpret_cast<const script_file_rec*>(definition->w10) : nullptr;
    if (file && script_file_is_loaded(file)) id_result_cut(result, file->path);
    return id_finish(first, word, 2);
  }
  if (id_property_is(word, "alias")) {
    if (definition && definition->text) id_result_cut(result, definition->text);
    return id_finish(first, word, 2);
  }
  return id_finish(first, word, id_result_truth(result, definition != nullptr));
}

// ---------------------------------------------------------------- $url

// $url(N): the N-th entry of the URL list (0 their number): its address; .desc its
// description, .group its marker. $url, the browser's page, is asked over DDE, which is not
// built yet.
int id_url(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 0, 1);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  if (!word->w2) {
    // The page the web browser shows, asked over DDE: .desc its title, else its address.
    std::string address, title;
    browser_dde_current_page(&address, &title);
    id_result_cut(result, id_property_is(word, "desc") ? title.c_str() : address.c_str());
    return id_finish(first, word, 2);
  }
  long n = id_read_long(identifier_param_text(word, 1));
  long counted = 0;
  for (const line_list* entry = urls; entry; entry = entry->next) {
    // "%c:%sURL:%s": the marker, the description and the address.
    if (!entry->text || ++counted != n) continue;
    const char* text = entry->text;
    const char* address = strstr(text, "URL:");
    const char* description = text[0] && text[1] == ':' ? text + 2 : text;
    if (id_property_is(word, "group")) {
      result[0] = text[0];
      result[1] = 0;
    } else if (id_property_is(word, "desc")) {
      size_t length = address && address >= description ? static_cast<size_t>(address - description)
                                                        : strlen(description);
      id_result_cut(result, std::string(description, length).c_str());
    } else if (address) {
      id_result_cut(result, address + 4);
    }
    return id_finish(first, word, 2);
  }
  if (n == 0) id_result_long(result, counted);
  return id_finish(first, word, 2);
}

// ---------------------------------------------------------------- list windows

namespace {

// The text of a list box row ("" when there is none).
std::string listbox_row(HWND box, int index) {
  LRESULT length = SendMessageA(box, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == LB_ERR || length < 0) return std::string();
  std::string text(static_cast<size_t>(length) + 1, '\0');
  LRESULT got = SendMessageA(box, LB_GETTEXT, static_cast<WPARAM>(index),
                             reinterpret_cast<LPARAM>(&text[0]));
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

// The list box of the list window of that type and name, or 0.
HWND list_window_box(const char* name, int type) {
  window_rec* rec = window_find_by_name(name);
  return rec && rec->type == type && rec->listbox && IsWindow(rec->listbox) ? rec->listbox
                                                                              : nullptr;
}

}  // namespace

// $link(N|server): a server of the Links List window (N-th row, 0 their number; a name finds
// its row): the server's name, .addr the same, .ip its address when the name is one, .level
// its depth in the tree, .info the information after the hop count.
int id_link(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  HWND box = list_window_box("Links List", WINDOW_LINKS);
  int rows = 0;
  if (box) {
    LRESULT count = SendMessageA(box, LB_GETCOUNT, 0, 0);
    rows = count > 0 ? static_cast<int>(count) : 0;
  }
  const char* wanted = identifier_param_text(word, 1);
  long n = 0;
  int row = -1;
  if (id_list_number(wanted, &n)) {
    if (n == 0) return id_finish(first, word, id_result_long(result, rows));
    if (n > 0 && n <= rows) row = static_cast<int>(n - 1);
  } else {
    for (int i = 0; i < rows && row < 0; i++)
      if (!_stricmp(links_line_server(listbox_row(box, i).c_str()).c_str(), wanted)) row = i;
  }
  if (row < 0) return id_finish(first, word, 2);
  std::string line = listbox_row(box, row);
  std::string server = links_line_server(line.c_str());
  if (id_property_is(word, "level"))
    return id_finish(first, word, id_result_long(result, static_cast<long long>(strspn(line.c_str(), "\t"))));
  if (id_property_is(word, "ip")) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    char tail = 0;
    int dotted = sscanf(server.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) == 4 && a < 256 &&
                 b < 256 && c < 256 && d < 256;
    return id_finish(first, word, id_result_cut(result, dotted ? server.c_str() : ""));
  }
  if (id_property_is(word, "info")) {
    // "server (hops) information"
    const char* text = line.c_str() + strspn(line.c_str(), "\t");
    const char* close = strstr(text, ") ");
    return id_finish(first, word, id_result_cut(result, close ? close + 2 : ""));
  }
  return id_finish(first, word, id_result_cut(result, server.c_str()));
}

// $snotify: the nick of the row selected in the Notify List window; empty when none is.
int id_snotify(ID_HANDLER_ARGS) {
  (void)window;
  (void)first;
  (void)word;
  (void)work_a;
  (void)work_b;
  (void)run;
  result[0] = 0;
  HWND box = list_window_box("Notify List", WINDOW_NOTIFY);
  std::vector<int> selected = id_listbox_selection(box);
  if (selected.empty()) return 2;
  std::string row = listbox_row(box, selected.front());
  row.resize(strcspn(row.c_str(), " "));
  return id_result_cut(result, row.c_str());
}
