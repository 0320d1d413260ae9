// The frame's chrome: /background, /dqwindow and /tray.
#include <cstdio>
#include <cstring>

#include "commands/command_common.h"
#include "commands/window_commands.h"
#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "script/command.h"
#include "ui/background.h"
#include "ui/tray.h"
#include "ui/window.h"

namespace {

// String-table ids for this file's messages; background_failure and cmd_dqwindow fetch their text
// with string_table_get.
enum {
  STR_BACKGROUND_NO_NICK = 22001,     // "* /background: no such nick"
  STR_BACKGROUND_UNABLE = 22002,      // "* /background: unable to load '%s'"
  STR_DQWINDOW_ON = 22003,            // "* Dedicated query window is ON"
  STR_DQWINDOW_OFF = 22004,           // "* Dedicated query window is OFF"
};

// Builds an error text from a string-table entry and passes it to script_error as finished text,
// so the running command fails with that message. It returns whatever script_error returns.
int background_failure(int id, const char* detail) {
  char format[TEXT_MAX], text[TEXT_MAX];
  string_table_get(id, format);
  // The text may come from a language module: a detail goes only into one "%s".
  const char* percent = strchr(format, '%');
  // Example: "unable to load '%s'" with detail "a.bmp" is formatted. A text with no "%s", with
  // "%d", or with a second percent sign is copied unchanged and the detail is dropped.
  if (detail && percent && percent[1] == 's' && !strchr(percent + 2, '%'))
    snprintf(text, sizeof text, format, detail);
  else
    str_copy(text, format, sizeof text);
  return script_error(nullptr, text, nullptr, SCRIPT_ERROR_TEXT);
}

// The style letters c, f, n, r, t, p: styles 0 to 5; -1 when the group has none.
int style_of(const char* group) {
  static const char letters[] = "cfnrtp";
  int style = -1;
  if (!group) return style;
  // The last letter found wins, so the group "-cr" gives style 3 (r), not 0 (c).
  for (int i = 0; letters[i]; i++)
    if (argv_switch_has(group, letters[i])) style = i;
  return style;
}

// What a /background names besides a window.
enum { TARGET_WINDOW, TARGET_MAIN, TARGET_TOOLBAR, TARGET_BUTTONS, TARGET_SWITCHBAR };

window_rec* message_window() { return window_find_by_name(MESSAGE_WINDOW_NAME); }

}  // namespace

// Reads an optional switch group, then picks a target: the main frame, one of three bars, or a
// window record. It then removes the background (x) or applies a file and style. The e switch sets
// mode 1, which is passed to background_window_apply and, on removal, selects
// background_default_remove.
int cmd_background(HWND window, char** argv, char*, char*) {
  int index = 1;
  const char* group = nullptr;
  // Only the first word can be a switch group; the words after it are a window name and the file.
  if (argv[index] && argv_is_switch(argv[index])) group = argv[index++];
  auto has = [group](char letter) { return group && argv_switch_has(group, letter); };
  int style = style_of(group);
  int remove = has('x');
  int mode = has('e') ? 1 : 0;

  int target = TARGET_WINDOW;
  window_rec* rec = nullptr;
  // The target letters are tested in this order, so the first match in the chain wins: "-ma"
  // targets the main frame, not the active window.
  if (has('m')) {
    target = TARGET_MAIN;
  } else if (has('l')) {
    target = TARGET_TOOLBAR;
  } else if (has('u')) {
    target = TARGET_BUTTONS;
  } else if (has('h')) {
    target = TARGET_SWITCHBAR;
  } else if (has('a')) {
    rec = window_find_by_hwnd(active_window);
  } else if (has('s')) {
    rec = window_find_by_hwnd(status_window);
  } else if (has('g')) {
    // The first finger window in window_list is used. When there is none, rec stays null and the
    // window check below fails the command.
    for (window_rec* r = window_list; r && !rec; r = r->next)
      if (r->type == WINDOW_FINGER) rec = r;
  } else if (has('d')) {
    rec = message_window();
  } else if (argv[index]) {
    // A word that names a window is the window; otherwise the file is for this window.
    const char* name = argv_word(argv[index]);
    window_rec* named = window_find_by_name(name);
    // A name starting with "=" must name an open chat query window. Otherwise the command fails
    // with the no-such-nick text before any file is read.
    if (name[0] == '=') {
      if (!named || !(named->type == WINDOW_QUERY && named->subtype == QUERY_CHAT))
        return background_failure(STR_BACKGROUND_NO_NICK, nullptr);
      rec = named;
      index++;
    } else if (named) {
      rec = named;
      index++;
    } else {
      // The word is not consumed (index stays), so it is read again below as the file name.
      rec = window_find_by_hwnd(window);
    }
  } else {
    rec = window_find_by_hwnd(window);
  }

  char file[MAX_PATH] = "";
  // A failed token read (a negative result) empties the file name, so it counts as no file.
  if (argv[index] && argv_quoted_token(argv, index, file, sizeof file, 0) < 0) file[0] = 0;
  // Without x, either a file or a style letter is required. "-c" alone passes, while a bare
  // /background fails.
  if (!remove && !file[0] && style < 0)
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);

  switch (target) {
    case TARGET_MAIN:
      if (remove) {
        background_main_clear();
        return 1;
      }
      // Styles above BACKGROUND_TILE are passed to the main frame as 0. A failed apply with no
      // file still counts as done; only a named file reports the load error.
      if (!background_main_apply(file[0] ? file : nullptr, style > BACKGROUND_TILE ? 0 : style))
        return file[0] ? background_failure(STR_BACKGROUND_UNABLE, file) : 1;
      return 1;
    case TARGET_TOOLBAR:
    case TARGET_BUTTONS:
    case TARGET_SWITCHBAR: {
      int bar = target == TARGET_TOOLBAR ? BAR_TOOLBAR
                : target == TARGET_BUTTONS ? BAR_TOOLBUTTONS
                                           : BAR_SWITCHBAR;
      if (remove) {
        bar_background_clear(bar);
        return 1;
      }
      // Bars take no style, so a file is required unless removing.
      if (!file[0]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
      if (!bar_background_set(bar, file)) return background_failure(STR_BACKGROUND_UNABLE, file);
      return 1;
    }
  }

  // Only status, channel, query and finger windows, and custom windows with a scrollbar, accept a
  // background. A record with no window handle also fails.
  if (!rec || !rec->hwnd || !(rec->type == WINDOW_STATUS || rec->type == WINDOW_CHANNEL ||
                              rec->type == WINDOW_QUERY || rec->type == WINDOW_FINGER ||
                              (rec->type == WINDOW_CUSTOM && rec->scrollbar)))
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_WINDOW);
  if (remove) {
    if (mode == 1) {
      background_default_remove(rec);
    } else {
      background_clear(rec->hwnd);
    }
    return 1;
  }
  if (!background_window_apply(rec, file[0] ? file : nullptr, style, mode))
    return file[0] ? background_failure(STR_BACKGROUND_UNABLE, file) : 1;
  return 1;
}

// With no word, or with on/off, the word sets the single-message-window option and the state is
// printed only when show is nonzero. "open" creates the message window only when none exists.
// show/close/hide/min act on an existing message window. Any other word fails as invalid.
int cmd_dqwindow(HWND window, char** argv, char*, int show) {
  const char* word = argv[1] ? argv_word(argv[1]) : "";
  window_rec* rec = message_window();
  char text[TEXT_MAX];
  if (!*word || word_is_on(word) || word_is_off(word)) {
    if (*word) option_set(OPT_SINGLE_MESSAGE_WINDOW, word_is_on(word) ? 1 : 0);
    if (!show) return 1;
    string_table_get(option_get(OPT_SINGLE_MESSAGE_WINDOW) ? STR_DQWINDOW_ON : STR_DQWINDOW_OFF,
                     text);
    command_info_print(window, text);
    return 1;
  }
  if (_stricmp(word, "open") == 0) {
    if (!rec) window_create(MESSAGE_WINDOW_NAME, WINDOW_QUERY, QUERY_PRIVATE, 1);
    return 1;
  }
  if (_stricmp(word, "show") != 0 && _stricmp(word, "close") != 0 &&
      _stricmp(word, "hide") != 0 && _stricmp(word, "min") != 0)
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
  // For the four window words, a missing message window or handle is not an error; the command
  // simply succeeds.
  if (!rec || !rec->hwnd) return 1;
  if (_stricmp(word, "show") == 0) {
    if (!IsWindowVisible(rec->hwnd)) ShowWindow(rec->hwnd, SW_SHOW);
    window_activate(rec->hwnd, active_window);
  } else if (_stricmp(word, "close") == 0) {
    // The close request is posted, so the window closes after this command has returned.
    PostMessageA(rec->hwnd, WM_CLOSE, 0, 0);
  } else if (_stricmp(word, "hide") == 0) {
    ShowWindow(rec->hwnd, SW_HIDE);
    // Hiding the active window clears active_window, so a hidden window is not left marked as
    // active.
    if (active_window == rec->hwnd) active_window = nullptr;
  } else {
    ShowWindow(rec->hwnd, SW_MINIMIZE);
  }
  return 1;
}

// An -i switch must be followed by an existing file. The name is stored in tray_icon_file and in
// the "files"/"trayicon" ini entry, and the icon is refreshed if it is already in the tray. A
// following on/off word then sets tray_always_show.
int cmd_tray(char** argv) {
  int index = 1;
  if (argv[index] && argv_is_switch(argv[index])) {
    const char* group = argv[index++];
    if (argv_switch_has(group, 'i')) {
      char file[MAX_PATH] = "";
      int last = argv[index] ? argv_quoted_token(argv, index, file, sizeof file, 0) : -1;
      if (last < 0 || !file[0]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
      // The next word after the tokens the file name used.
      index = last + 1;
      if (!file_exists(path_absolute(file), FILE_PLAIN))
        return script_error(nullptr, argv[0], file, SCRIPT_ERROR_NO_FILE);
      str_copy(tray_icon_file, file, sizeof tray_icon_file);
      ini_write("files", "trayicon", tray_icon_file, ini_path);
      if (tray_icon_added()) tray_icon(1);
    }
  }
  const char* word = argv[index] ? argv_word(argv[index]) : "";
  if (word_is_on(word)) {
    tray_always_show = 1;
    tray_icon(1);
  } else if (word_is_off(word)) {
    tray_always_show = 0;
    // A frame hidden in the tray keeps the icon that brings it back.
    if (!tray_frame_hidden()) tray_icon(2);
  } else if (*word) {
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
  } else if (index == 1) {
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  }
  return 1;
}
