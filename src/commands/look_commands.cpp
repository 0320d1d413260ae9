// How text looks and is kept: /font, /colour, /cnick and /log.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands/command_common.h"
#include "commands/window_commands.h"
#include "core/app.h"
#include "core/argv.h"
#include "core/script_service.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "script/command.h"
#include "script/id_window.h"
#include "ui/colours.h"
#include "ui/fonts.h"
#include "ui/logging.h"
#include "ui/nick_colours.h"
#include "script/file_access.h"

namespace {

// String-table ids of /cnick (res/strings_colours.rc).
enum {
  STR_CNICK_ADDED = 21001,     // "* Added '%s' to the nick colors list"
  STR_CNICK_CHANGED = 21002,   // "* Changed '%s' in the nick colors list"
  STR_CNICK_REMOVED = 21003,   // "* Removed '%s' from the nick colors list"
};

// A window given by name; NULL with the error set when there is none.
window_rec* named_window(char* const* argv, const char* name) {
  window_rec* rec = id_window_named(name);
  if (!rec || !rec->hwnd) script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_WINDOW);
  return rec && rec->hwnd ? rec : nullptr;
}

}  // namespace

// /font [-aslunkgmbd] [window] [size] [name]: without a size or name the font dialog.
int cmd_font(HWND window, char** argv, char* a, int) {
  // Reads the optional switch word first, so a window name or size is looked for only after it;
  // without switches every letter test below fails on the empty string.
  int index = 1;
  const char* switches = "";
  if (argv[index] && argv_is_switch(argv[index])) switches = argv_word(argv[index++]);
  static const struct {
    char letter;
    const char* name;
  } letters[] = {{'s', STATUS_WINDOW_NAME}, {'l', "Channels List"}, {'u', "URL List"},
                 {'n', "Notify List"},     {'k', "Links List"},    {'g', "Finger Window"},
                 {'m', MESSAGE_WINDOW_NAME}};
  window_rec* rec = nullptr;
  bool chosen = false;
  // Picks the window in a fixed priority: -a (the active window) beats any letter in the table,
  // the table is tried in its own order so "-sm" picks the status window, then a first word that
  // is not an integer is taken as a window name, and only then the window the command ran in.
  if (argv_switch_has(switches, 'a')) {
    rec = window_find_by_hwnd(active_window);
    chosen = true;
  }
  for (const auto& letter : letters)
    if (!chosen && argv_switch_has(switches, letter.letter)) {
      rec = window_find_by_name(letter.name);
      chosen = true;
    }
  // The integer test keeps "/font 12 Arial" from treating 12 as a window name.
  if (!chosen && argv[index] && !is_integer(argv_word(argv[index]))) {
    rec = id_window_named(argv_word(argv[index++]));
    chosen = true;
  }
  if (!chosen) rec = window_find_by_hwnd(window);
  if (!rec || !rec->hwnd) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_WINDOW);
  // With only a window and no size, the font dialog opens for that window and nothing is saved.
  if (!argv[index]) {
    font_dialog_for_window(rec->hwnd);
    return 1;
  }
  const char* size = argv_word(argv[index++]);
  // A size that is not an integer becomes 0, so it fails the 1 to 99 range check just like "0" or
  // "150".
  long points = is_integer(size) ? strtol(size, nullptr, 10) : 0;
  if (points < 1 || points > 99) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
  font_setting font = {};
  // The face starts as the window's current font, or "FixedSys" when it has none, so "/font 10"
  // changes only the size.
  str_copy(font.face, rec->font_name[0] ? rec->font_name : "FixedSys", sizeof font.face);
  a[0] = 0;
  // Every remaining word is the face name: "/font -s 10 "Courier New"" joins, unquotes and keeps
  // "Courier New"; an empty result keeps the face already set.
  if (argv[index]) {
    argv_join(index, a, argv, COMMAND_BUFFER_CLEARED);
    str_unquote(a);
    const char* face = argv_word(a);
    if (*face) str_copy(font.face, face, sizeof font.face);
  }
  str_trim_right(font.face);
  font.size = static_cast<int>(points);
  // Weight is rewritten on every call, so leaving out -b sets a bold font back to normal.
  font.weight = argv_switch_has(switches, 'b') ? FW_BOLD : FW_NORMAL;
  // A charset the window has not set (zero or less) falls back to DEFAULT_CHARSET.
  font.charset = rec->font_charset > 0 ? rec->font_charset : DEFAULT_CHARSET;
  // The -d switch is passed on to window_fonts_save as its third argument.
  window_fonts_save(rec, &font, argv_switch_has(switches, 'd'));
  return 1;
}

// /colour name index|rgb: an item by its name to a palette index, or to the index nearest to
// a colour value ("r,g,b", or a number above 15 as $rgb gives it).
int cmd_colour(char** argv, char* b) {
  // Finds the last argument, which is the colour; every word before it is the item name, so names
  // with spaces work.
  int last = 1;
  while (argv[last] && argv[last + 1]) last++;
  if (last < 2) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  b[0] = 0;
  // The colour word is hidden for a moment so argv_join copies only the name words, then put back;
  // for "/colour action text 5" last is 3 and b gets "action text".
  char* value = argv[last];
  argv[last] = nullptr;
  argv_join(1, b, argv, COMMAND_BUFFER_CLEARED);
  argv[last] = value;
  int slot = colour_item_position(argv_word(b));
  // An item name that colour_item_position does not know is rejected before the colour is parsed.
  if (slot < 0) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
  const char* word = argv_word(value);
  int index;
  // A number in 0 to PALETTE_COLOURS - 1 is a palette index and is used as it stands.
  if (is_integer(word) && strtol(word, nullptr, 10) >= 0 && strtol(word, nullptr, 10) < PALETTE_COLOURS) {
    index = static_cast<int>(strtol(word, nullptr, 10));
  } else if (is_integer(word) && strtol(word, nullptr, 10) >= PALETTE_COLOURS) {
    // A larger number is treated as a colour value: only its low 24 bits are kept, and the nearest
    // palette entry is chosen.
    index = colour_nearest_index(static_cast<COLORREF>(strtoul(word, nullptr, 10) & 0xFFFFFF));
  } else {
    int red = 0, green = 0, blue = 0;
    char extra = 0;
    // The trailing %c makes sscanf return 4 when text follows the third number, so "10,20,30x" is
    // refused; "10,20,30" returns 3 and each part must lie in 0 to 255.
    if (sscanf(word, "%d,%d,%d%c", &red, &green, &blue, &extra) != 3 || red < 0 || red > 255 ||
        green < 0 || green > 255 || blue < 0 || blue > 255)
      return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
    index = colour_nearest_index(RGB(red, green, blue));
  }
  // The table entry is changed first, then the change is applied and saved, so what is saved
  // matches what is shown.
  colour_item_table[slot].index = index;
  colours_changed();
  colours_save();
  return 1;
}

// /log on|off [window] [-f file]; /log [window] tells whether the window logs.
int cmd_log(HWND window, char** argv, char* l, char*, char* b) {
  int index = 1;
  // -1 means only report the state; 0 and 1 come from an on or off first word.
  int setting = -1;
  if (argv[index] && (word_is_on(argv_word(argv[index])) || word_is_off(argv_word(argv[index]))))
    setting = word_is_on(argv_word(argv[index++])) ? 1 : 0;
  window_rec* rec = nullptr;
  b[0] = 0;
  // The -f switch takes the next token, quoted or not, as the file name; argv_quoted_token returns
  // the index of the last word it used, so the loop's increment moves past it.
  for (; argv[index]; index++) {
    const char* word = argv_word(argv[index]);
    if (argv_is_switch(word) && argv_switch_has(word, 'f')) {
      index = argv_quoted_token(argv, index + 1, b, COMMAND_BUFFER_CLEARED, 0);
      if (index < 0 || !b[0]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
      continue;
    }
    // Only the first word that is not a switch names the window; later words are skipped, and an
    // unknown name stops the command after named_window has reported it.
    if (rec) continue;
    rec = named_window(argv, word);
    if (!rec) return 0;
  }
  // Without a window name, the window the command ran in is used, then the status window.
  if (!rec) rec = window_find_by_hwnd(window);
  if (!rec) rec = window_find_by_hwnd(status_window);
  if (!rec || !rec->hwnd) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_WINDOW);

  char format[TEXT_MAX];
  if (setting == 0) {
    log_window_set(rec->hwnd, 0);
    return 1;
  }
  if (setting == 1) {
    if (!b[0]) {
      log_window_set(rec->hwnd, 1);
      return 1;
    }
    // A file of its own: a window that logs elsewhere moves to it.
    if (script_file_refused("/log", b)) return 0;
    // A window that already logs is switched off before the new file starts, so it never writes to
    // two files at once.
    if (rec->log_name[0]) log_window_set(rec->hwnd, 0);
    log_window_start(rec, b, 1);
    return 1;
  }
  // With no on or off word, the reply says on or off by whether the window has a log file name.
  snprintf(l, COMMAND_BUFFER_CLEARED,
           string_table_get(rec->log_name[0] ? STR_LOG_IS_ON : STR_LOG_IS_OFF, format), rec->name);
  command_info_print(rec->hwnd, l);
  return 1;
}

// /cnick [-rainovpymN] nick|position [colour] [modes] [levels]
int cmd_cnick(HWND window, char** argv, char* a, char* b, int show) {
  int index = 1;
  const char* switches = "";
  if (argv[index] && argv_is_switch(argv[index])) switches = argv_word(argv[index++]);
  // A nick mask or list position is required even with -r.
  if (!argv[index]) return script_report_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  char mask[CNICK_TEXT_MAX + 1];
  const char* first = argv_word(argv[index++]);
  // The mask is cut to CNICK_TEXT_MAX; a bare "*" becomes the empty mask.
  cnick_field_copy(mask, first, strlen(first), true);
  if (strcmp(mask, "*") == 0) mask[0] = 0;

  cnick_rec* existing = nullptr;
  // An integer names an entry by its position, and there must be an entry there; any other mask
  // may match no entry, which means a new one is added.
  if (is_integer(mask)) {
    existing = cnick_at(strtol(mask, nullptr, 10));
    if (!existing) return script_report_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
  } else {
    existing = cnick_by_mask(mask);
  }
  char format[TEXT_MAX];
  // With -r the description is taken before cnick_remove so the message can name the entry after
  // it is gone.
  if (argv_switch_has(switches, 'r')) {
    if (!existing) return script_report_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
    char described[TEXT_MAX];
    cnick_describe(existing, described, sizeof described);
    cnick_remove(existing);
    snprintf(a, COMMAND_BUFFER_CLEARED, string_table_get(STR_CNICK_REMOVED, format), described);
  } else {
    // The rule is built as a copy, so an invalid argument leaves the list unchanged; an edit
    // starts from the existing entry, and a new entry starts with no colour.
    cnick_rec rule = {};
    if (existing) rule = *existing;
    else str_copy(rule.mask, mask, sizeof rule.mask);
    if (!existing) rule.colour = CNICK_NO_COLOUR;
    if (argv[index]) {
      const char* colour = argv_word(argv[index++]);
      long value = is_integer(colour) ? strtol(colour, nullptr, 10) : -1;
      // Only colours 0 to 15 are accepted; a word that is not an integer becomes -1 and is
      // rejected.
      if (value < 0 || value > 15) return script_report_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
      rule.colour = static_cast<int>(value);
    }
    // Modes and levels are cleared on every edit, so leaving them out removes the old ones while
    // the colour is kept.
    rule.modes[0] = 0;
    rule.levels[0] = 0;
    if (argv[index]) cnick_field_copy(rule.modes, argv_word(argv[index]), strlen(argv_word(argv[index])), true);
    if (argv[index]) index++;
    b[0] = 0;
    if (argv[index]) argv_join(index, b, argv, COMMAND_BUFFER_CLEARED);
    cnick_field_copy(rule.levels, argv_word(b), strlen(argv_word(b)), false);
    // Levels may be given with commas: "1,5" is stored as "1 5".
    for (char* p = rule.levels; *p; p++)
      if (*p == ',') *p = ' ';
    rule.any_mode = argv_switch_has(switches, 'a');
    // -a wins over -n, so both cannot be set at once.
    rule.no_mode = rule.any_mode ? 0 : argv_switch_has(switches, 'n');
    rule.lists = (argv_switch_has(switches, 'i') ? CNICK_IGNORE : 0) |
                 (argv_switch_has(switches, 'o') ? CNICK_OP : 0) |
                 (argv_switch_has(switches, 'v') ? CNICK_VOICE : 0) |
                 (argv_switch_has(switches, 'p') ? CNICK_PROTECT : 0) |
                 (argv_switch_has(switches, 'y') ? CNICK_NOTIFY : 0);
    long method = argv_switch_number(switches, 'm', 0);
    // An -m number outside 0 to 2 falls back to CNICK_METHOD_BOTH.
    rule.method = method >= 0 && method <= 2 ? static_cast<int>(method) : CNICK_METHOD_BOTH;
    cnick_first_set(&rule);
    // Validation happens before any allocation, so a rejected rule never appears in the list.
    if (!cnick_valid(&rule)) return script_report_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
    cnick_rec* target = existing;
    if (!target) {
      // A new entry is zeroed and appended before the rule is copied in.
      target = static_cast<cnick_rec*>(calloc(1, sizeof(cnick_rec)));
      if (!target) return script_report_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_MEMORY);
      cnick_append(target);
    }
    // The link to the next entry is saved and put back around the struct copy, so copying the rule
    // does not cut the list.
    cnick_rec* next = target->next;
    *target = rule;
    target->next = next;
    char described[TEXT_MAX];
    cnick_describe(target, described, sizeof described);
    snprintf(a, COMMAND_BUFFER_CLEARED,
             string_table_get(existing ? STR_CNICK_CHANGED : STR_CNICK_ADDED, format), described);
  }
  // Both the add or change path and the remove path save the list and recolour every nick; only
  // the message depends on show.
  if (show) command_info_print(window, a);
  cnick_save();
  cnick_recolour_all();
  return 1;
}
