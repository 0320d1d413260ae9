#include "commands/window_commands.h"

#include <cstdlib>
#include <cstring>

#include "commands/handlers.h"
#include "core/app.h"
#include "core/window.h"
#include "core/window_text.h"
#include "script/command.h"
#include "ui/colours.h"

void (*echo_print)(HWND window, const char* text, int colour) = window_add_text;

int echo_parse(char* const* argv, int index, echo_options* options) {
  std::memset(options, 0, sizeof *options);
  options->colour = -1;
  options->indent = -1;
  auto colour_word = [&]() {
    if (argv[index] && is_integer(argv_word(argv[index]))) {
      long colour = std::atol(argv_word(argv[index]));
      // A negative number stands for the "Normal text" colour.
      int size = colour_palette_size > 0 ? colour_palette_size : PALETTE_COLOURS;
      options->colour = colour < 0 ? colour_misc_b : static_cast<int>(colour % size);
      index++;
    }
  };
  colour_word();
  if (argv[index] && argv_is_switch(argv[index])) {
    const char* group = argv[index];
    options->status = argv_switch_has(group, 's');
    options->active = argv_switch_has(group, 'a');
    options->message = argv_switch_has(group, 'd');
    options->separator = argv_switch_has(group, 'e');
    options->quiet = argv_switch_has(group, 'q');
    options->line_ids = argv_switch_has(group, 'h');
    options->timestamp = argv_switch_has(group, 't');
    options->highlight = argv_switch_has(group, 'l');
    options->no_activity = argv_switch_has(group, 'n');
    options->from_message = argv_switch_has(group, 'm');
    options->beep = argv_switch_has(group, 'b');
    options->flash = argv_switch_has(group, 'f');
    long indent = argv_switch_number(group, 'i', 2);
    if (indent >= 0) options->indent = indent > 50 ? 50 : static_cast<int>(indent);
    index++;
    colour_word();
  }
  return index;
}

namespace {

int printable(const window_rec* rec) {
  return rec && (rec->type == WINDOW_STATUS || rec->type == WINDOW_CHANNEL ||
                 rec->type == WINDOW_QUERY || rec->type == WINDOW_CUSTOM);
}

// The window a name names: "=nick" a DCC chat window, any other name any window.
window_rec* echo_window_named(const char* name) {
  window_rec* rec = window_find_by_name(name);
  if (rec && name[0] == '=' && !(rec->type == WINDOW_QUERY && rec->subtype == QUERY_CHAT))
    return nullptr;
  return rec;
}

}  // namespace

int cmd_echo(HWND window, char** argv, char* a, int show) {
  echo_options options;
  int index = echo_parse(argv, 1, &options);
  HWND target = window;
  if (options.status) {
    target = status_window;
  } else if (options.active) {
    target = active_window;
  } else if (options.message) {
    window_rec* rec = window_find_by_name(MESSAGE_WINDOW_NAME);
    target = rec ? rec->hwnd : window_create(MESSAGE_WINDOW_NAME, WINDOW_QUERY, QUERY_PRIVATE, 0);
  } else {
    if (!argv[index]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
    window_rec* rec = echo_window_named(argv_word(argv[index]));
    if (!rec) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_WINDOW);
    target = rec->hwnd;
    index++;
  }
  a[0] = 0;
  if (argv[index]) argv_join(index, a, argv, COMMAND_BUFFER_CLEARED);
  if (!a[0]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  if (options.quiet && !show) return 1;
  if (!printable(window_find_by_hwnd(target))) target = status_window;
  int colour = options.colour >= 0 ? options.colour : colour_misc_b;

  if (options.separator) window_pending_line_flush(target, colour);
  next_line_flag = options.line_ids ? -1 : 0;
  print_indent = options.indent >= 0 ? options.indent : 0;
  print_timestamp = options.timestamp;
  print_highlight = options.highlight ? 2 : 0;
  print_activity = options.no_activity ? 0 : 1;
  line_from_message = options.from_message;
  print_beep = options.beep;
  print_flash = options.flash;
  echo_print(target, a, colour);
  if (options.separator) window_pending_line_flush(target, colour);
  return 1;
}

// Not yet available: each reports itself through script_error and fails.
int cmd_clear(HWND window, char** argv, char*, int) { return cmd_not_available(window, argv); }
int cmd_close(char** argv) { return cmd_not_available(nullptr, argv); }
int cmd_closemsg(char** argv) { return cmd_not_available(nullptr, argv); }
int cmd_window(HWND window, char** argv, char*, char*, script_file_rec*) {
  return cmd_not_available(window, argv);
}
int cmd_aline(HWND window, char** argv, char*, char*, int) {
  return cmd_not_available(window, argv);
}
int cmd_renwin(char** argv, char*, char*) { return cmd_not_available(nullptr, argv); }
int cmd_linesep(HWND window, char** argv) { return cmd_not_available(window, argv); }
int cmd_loadbuf(char** argv, char*, char*, int, script_file_rec*) {
  return cmd_not_available(nullptr, argv);
}
int cmd_savebuf(char** argv, char*) { return cmd_not_available(nullptr, argv); }
int cmd_background(HWND window, char** argv, char*, char*) {
  return cmd_not_available(window, argv);
}
int cmd_font(HWND window, char** argv, char*, int) { return cmd_not_available(window, argv); }
int cmd_colour(char** argv, char*) { return cmd_not_available(nullptr, argv); }
int cmd_titlebar(char** argv, char*, char*) { return cmd_not_available(nullptr, argv); }
int cmd_flash(char** argv, char*) { return cmd_not_available(nullptr, argv); }
int cmd_mdi(char** argv) { return cmd_not_available(nullptr, argv); }
int cmd_dqwindow(HWND window, char** argv, char*) { return cmd_not_available(window, argv); }
int cmd_showvarn(char** argv) { return cmd_not_available(nullptr, argv); }
int cmd_setlayer(HWND window, char** argv, char*) { return cmd_not_available(window, argv); }
int cmd_tray(char** argv) { return cmd_not_available(nullptr, argv); }
int cmd_timestamp(HWND window, char** argv, char*, char*, int) {
  return cmd_not_available(window, argv);
}
int cmd_strip(HWND window, char** argv, char*) { return cmd_not_available(window, argv); }
int cmd_findtext(char** argv, char*) { return cmd_not_available(nullptr, argv); }
int cmd_clipboard(char** argv, char*) { return cmd_not_available(nullptr, argv); }
int cmd_log(HWND window, char** argv, char*, char*, char*) {
  return cmd_not_available(window, argv);
}
