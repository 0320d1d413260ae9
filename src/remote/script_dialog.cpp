/*
 * Script-defined dialogs: a table of lines in a loaded script file is parsed into items, the items
 * build a Win32 dialog window with its controls, menus and tab pages, and the controls report
 * events back to the scripts. /dialog -m and $dialog go through dialog_create, which makes a
 * record, parses its table (script_dialog_table_parse, script_dialog_table_check,
 * script_dialog_line_parse), links it into script_dialog_list and opens the window; WM_INITDIALOG
 * then runs dialog_build, which creates the windows and frees the parsed items. Messages from the
 * window and its subclassed controls become events through script_dialog_event, which sets
 * script_dialog_current while the DIALOG event runs. A script can close the dialog during any
 * event, so callers check script_dialog_is_valid again before touching the record. /did, /didtok,
 * $did, $didwm, $didtok and $dialog read and change a shown dialog, and WM_DESTROY frees its
 * record.
 */
#include "remote/script_dialog.h"

#include <commctrl.h>
#include <shellapi.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/util.h"
#include "core/wildcard.h"
#include "remote/events.h"
#include "remote/script_files.h"
#include "script/command.h"
#include "script/command_args.h"
#include "script/filter.h"
#include "script/id_text.h"
#include "script/identifier.h"
#include "ui/pictures.h"

// Every dialog record, in creation order (dialog_create appends at the tail). Being in this list
// is what script_dialog_is_valid tests, so a freed record is never mistaken for a live one.
script_dialog_rec* script_dialog_list;
// The dialog whose event is running. script_dialog_event sets it around the trigger and puts the
// earlier one back only if that one is still in the list.
script_dialog_rec* script_dialog_current;

namespace {

// String-table ids (res/strings_script_dialogs.rc).
enum {
  STR_SD_INVALID_ID = 1651,      // "* $dialog: '%s' invalid id '%s'"
  STR_SD_DUPLICATE_ID = 1652,    // "* $dialog: '%s' duplicate id '%d'"
  STR_SD_ICON = 1653,            // "* $dialog: '%s' error loading icon '%s'"
  STR_SD_PREFIX = 1654,          // "* $dialog: '%s' invalid prefix '%s'"
  STR_SD_TABLE = 1655,           // "* $dialog: '%s' invalid table"
  STR_SD_NO_SIZE = 1656,         // ", no size specified"
  STR_SD_NAME = 1657,            // "* /dialog: '%s' invalid name"
  STR_SD_IN_USE = 1658,          // "* /dialog: '%s' name in use"
  STR_SD_NO_TABLE = 1659,        // "* /dialog: '%s' no such table"
  STR_SD_CREATION = 1660,        // "* /dialog: '%s' creation error"
  STR_DID_LOAD = 1661,           // "* /did: '%s' error loading '%s'"
  STR_DID_ID = 1662,             // "* /did: '%s' invalid id '%d'"
  STR_SDI_IN_EVENT = 1663,       // "* $dialog: can't use in an event"
  STR_SDI_NAME = 1664,           // "* $dialog: '%s' invalid name"
  STR_SDI_IN_USE = 1665,         // "* $dialog: '%s' name in use"
  STR_SDI_CREATION = 1666,       // "* $dialog: '%s' creation error"
  STR_SD_NO_OK = 1667,           // ", no ok or cancel id"
  STR_SD_IN_TABLE = 1668,        // ", in '%s'"
  STR_DID_NAME = 1669,           // "* /did: '%s' invalid name"
  STR_SDI_NO_TABLE = 1670,       // "* $dialog: '%s' no such table"
};

// The resource id of the dialog template that both the modal and the modeless windows are created
// from.
constexpr int SCRIPT_DIALOG_TEMPLATE = 230;

// Returns the first character that is not a blank or tab, which may be the terminator.
const char* skip(const char* p) {
  while (*p == ' ' || *p == '\t') p++;
  return p;
}

// 1 for an optional minus and decimal digits.
int integer_text(const char* text) {
  const char* p = text;
  if (*p == '-' || *p == '+') p++;
  if (!*p) return 0;
  for (; *p; p++)
    if (*p < '0' || *p > '9') return 0;
  return 1;
}

// Reads up to four blank-separated integers; the count read.
int numbers_read(const char* text, int* out, int max) {
  // Words are cut at 31 characters. Reading stops at the first word that is not an integer, so "10
  // 20 abc 40" gives 2. Values are clamped to -100000 ... 100000, which keeps positions and sizes
  // small before they are scaled by MulDiv.
  int n = 0;
  const char* p = skip(text);
  while (*p && n < max) {
    char word[32];
    size_t k = 0;
    while (p[k] && p[k] != ' ' && p[k] != '\t' && k + 1 < sizeof word) {
      word[k] = p[k];
      k++;
    }
    word[k] = 0;
    if (!integer_text(word)) return n;
    long v = strtol(word, nullptr, 10);
    out[n++] = v < -100000 ? -100000 : v > 100000 ? 100000 : (int)v;
    p = skip(p + k);
  }
  return n;
}

// script_dialog_line_parse compares the first word of a line against these names without regard to
// case. A line whose word is in none of them fails with SDERR_PREFIX.
struct keyword_name {
  const char* name;
  int keyword;
};
const keyword_name keywords[] = {
    {"title", SDK_TITLE}, {"icon", SDK_ICON}, {"size", SDK_SIZE}, {"option", SDK_OPTION},
    {"text", SDK_TEXT}, {"link", SDK_LINK}, {"edit", SDK_EDIT}, {"button", SDK_BUTTON},
    {"check", SDK_CHECK}, {"radio", SDK_RADIO}, {"box", SDK_BOX}, {"scroll", SDK_SCROLL},
    {"list", SDK_LIST}, {"combo", SDK_COMBO}, {"tab", SDK_TAB}, {"menu", SDK_MENU},
    {"item", SDK_ITEM},
};

struct option_name {
  const char* name;
  unsigned long long bit;
};
// Each word sets its bit in the 64-bit options of an item. "tab", "edit" and "size" are also
// keyword names, but here they are only read as options by options_read.
const option_name option_names[] = {
    {"hide", SDO_HIDE}, {"disable", SDO_DISABLE}, {"group", SDO_GROUP},
    {"result", SDO_RESULT}, {"tab", SDO_TAB}, {"center", SDO_CENTER}, {"right", SDO_RIGHT},
    {"read", SDO_READ}, {"multi", SDO_MULTI}, {"pass", SDO_PASS}, {"return", SDO_RETURN},
    {"hsbar", SDO_HSBAR}, {"vsbar", SDO_VSBAR}, {"autohs", SDO_AUTOHS},
    {"autovs", SDO_AUTOVS}, {"limit", SDO_LIMIT}, {"default", SDO_DEFAULT}, {"ok", SDO_OK},
    {"cancel", SDO_CANCEL}, {"3state", SDO_3STATE}, {"left", SDO_LEFT}, {"push", SDO_PUSH},
    {"top", SDO_TOP}, {"bottom", SDO_BOTTOM}, {"horiz", SDO_HORIZ}, {"range", SDO_RANGE},
    {"extsel", SDO_EXTSEL}, {"sort", SDO_SORT}, {"size", SDO_SIZE}, {"drop", SDO_DROP},
    {"edit", SDO_EDIT}, {"noborder", SDO_NOBORDER}, {"dbu", SDO_DBU}, {"pixels", SDO_PIXELS},
};

// Reads the option words of a text into the item (words split at blanks and commas).
void options_read(const char* text, script_dialog_item* item) {
  // Words are split at blanks, tabs and commas, so "ok, tab 2" and "ok tab 2" read the same.
  std::vector<std::string> words;
  std::string word;
  for (const char* p = text;; p++) {
    if (!*p || *p == ' ' || *p == '\t' || *p == ',') {
      if (!word.empty()) words.push_back(word);
      word.clear();
      if (!*p) break;
    } else {
      word += *p;
    }
  }
  // Every word that names an option adds its bit. The numbers that follow "tab", "limit" and
  // "range" name no option, so they add nothing. "tab 3 range 0 50" gives SDO_TAB with tab 3 and
  // SDO_RANGE with low 0 and high 50. A missing or non-integer number reads as 0.
  for (size_t i = 0; i < words.size(); i++) {
    for (const option_name& o : option_names) {
      if (_stricmp(words[i].c_str(), o.name)) continue;
      item->options |= o.bit;
      auto number = [&](size_t k) -> int {
        return k < words.size() && integer_text(words[k].c_str())
                   ? (int)strtol(words[k].c_str(), nullptr, 10)
                   : 0;
      };
      if (o.bit == SDO_TAB) item->tab = number(i + 1);
      if (o.bit == SDO_LIMIT) item->limit = number(i + 1);
      if (o.bit == SDO_RANGE) {
        item->range_low = number(i + 1);
        item->range_high = number(i + 2);
      }
    }
  }
}

// Accepts only integer text from 1 to SCRIPT_DIALOG_ID_MAX. For "0", "-3" or "x" it returns 0 and
// leaves *out untouched.
int id_valid(const char* text, int* out) {
  if (!integer_text(text)) return 0;
  long v = strtol(text, nullptr, 10);
  if (v < 1 || v > SCRIPT_DIALOG_ID_MAX) return 0;
  *out = (int)v;
  return 1;
}

}  // namespace

// ---------------------------------------------------------------- table lines

int script_dialog_field_next(const char** cursor, char* out, size_t size, int* quoted) {
  // Reads one comma-separated field and moves the cursor past its comma. A quoted field keeps
  // commas and blanks inside the quotes, and anything after the closing quote is dropped. An
  // unquoted field is trimmed at its end. Empty fields count: "a,,b" gives "a", "" and "b". The
  // return is 0 only when nothing but blanks is left. The field is cut to `size`.
  const char* p = skip(*cursor);
  if (quoted) *quoted = 0;
  if (!*p) {
    out[0] = 0;
    *cursor = p;
    return 0;
  }
  std::string field;
  if (*p == '"') {
    if (quoted) *quoted = 1;
    p++;
    while (*p && *p != '"') field += *p++;
    if (*p == '"') p++;
    p = skip(p);
    // Anything between the closing quote and the comma belongs to no field.
    while (*p && *p != ',') p++;
  } else {
    while (*p && *p != ',') field += *p++;
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.pop_back();
  }
  if (*p == ',') p++;
  str_copy(out, field.c_str(), size);
  *cursor = p;
  return 1;
}

int script_dialog_line_parse(const char* line, script_dialog_item* item) {
  // The item is zeroed, and its position is set to SCRIPT_DIALOG_NOT_GIVEN so that an unset value
  // is not confused with 0.
  memset(item, 0, sizeof *item);
  item->x = item->y = item->w = item->h = SCRIPT_DIALOG_NOT_GIVEN;
  const char* p = skip(line ? line : "");
  // Blank lines, ";" comments and brace lines give SDERR_EMPTY_LINE, which
  // script_dialog_table_check skips.
  if (!*p || *p == ';' || *p == '{' || *p == '}') return SDERR_EMPTY_LINE;
  char word[64];
  size_t k = 0;
  // The keyword ends at a blank, tab or comma and is cut at 63 characters.
  while (p[k] && p[k] != ' ' && p[k] != '\t' && p[k] != ',' && k + 1 < sizeof word) {
    word[k] = p[k];
    k++;
  }
  word[k] = 0;
  p = skip(p + k);
  for (const keyword_name& kw : keywords)
    if (!_stricmp(word, kw.name)) item->keyword = kw.keyword;
  // An unknown first word is kept in the item's text so that the error can name it.
  if (!item->keyword) {
    str_copy(item->text, word, sizeof item->text);
    return SDERR_PREFIX;
  }

  // The fields of the rest of the line.
  std::vector<std::string> fields;
  std::vector<int> quoted;
  {
    const char* cursor = p;
    char field[SCRIPT_DIALOG_TEXT_MAX + 1];
    int q = 0;
    // At most 64 fields are read, each cut at SCRIPT_DIALOG_TEXT_MAX characters.
    while (fields.size() < 64 && script_dialog_field_next(&cursor, field, sizeof field, &q)) {
      fields.push_back(field);
      quoted.push_back(q);
    }
  }
  auto field = [&](size_t i) -> const char* { return i < fields.size() ? fields[i].c_str() : ""; };
  // A position field holds four blank-separated integers in one field, such as "10 20 80 12".
  auto is_position = [&](size_t i) -> int {
    int v[4];
    return i < fields.size() && numbers_read(fields[i].c_str(), v, 4) == 4;
  };
  // With fewer than four numbers the position stays SCRIPT_DIALOG_NOT_GIVEN.
  auto position_read = [&](size_t i) {
    int v[4];
    if (numbers_read(field(i), v, 4) == 4) {
      item->x = v[0];
      item->y = v[1];
      item->w = v[2];
      item->h = v[3];
    }
  };

  switch (item->keyword) {
    case SDK_TITLE:
      str_copy(item->text, field(0), sizeof item->text);
      return SDERR_NONE;
    case SDK_SIZE: {
      int v[4];
      // The rest of the line is read first as "size -1 -1 200 100". In "size 10, 20, 200, 100" the
      // word "10," is not an integer, so the fields are joined with blanks into "10 20 200 100 "
      // and read again. A -1 in any place means that value is not given, and the window is then
      // centred or sized by default in dialog_build.
      int n = numbers_read(p, v, 4);
      if (n < 4) {
        // Also "size x, y, w, h".
        std::string joined;
        for (const std::string& f : fields) joined += f + " ";
        n = numbers_read(joined.c_str(), v, 4);
      }
      if (n == 4) {
        item->x = v[0] == -1 ? SCRIPT_DIALOG_NOT_GIVEN : v[0];
        item->y = v[1] == -1 ? SCRIPT_DIALOG_NOT_GIVEN : v[1];
        item->w = v[2] == -1 ? SCRIPT_DIALOG_NOT_GIVEN : v[2];
        item->h = v[3] == -1 ? SCRIPT_DIALOG_NOT_GIVEN : v[3];
      }
      return SDERR_NONE;
    }
    case SDK_OPTION:
      // Options read the whole rest of the line, not its fields.
      options_read(p, item);
      return SDERR_NONE;
    case SDK_MENU:
    case SDK_ITEM: {
      // The id text is kept before it is checked so that an invalid id can be reported as written.
      str_copy(item->text, field(0), sizeof item->text);
      str_copy(item->id_text, field(1), sizeof item->id_text);
      if (!id_valid(field(1), &item->id)) return SDERR_INVALID_ID;
      // The parent is set only when the third field is an integer. Otherwise it stays 0, which
      // dialog_build treats as having no parent menu.
      if (fields.size() > 2 && integer_text(field(2))) item->parent = atoi(field(2));
      return SDERR_NONE;
    }
    default: break;
  }

  // The icon of the dialog: a file and an index, with no position.
  size_t i = 0;
  // Two forms share the keyword. "icon app.ico, 0" (second field not a position) sets the dialog's
  // own icon with an index. "icon 5, 10 10 32 32" or "icon "f.ico", 5, 10 10 32 32" (a position
  // after the id) becomes an icon control and is read below like any control.
  if (item->keyword == SDK_ICON) {
    int control_form = !quoted[0] ? is_position(1) : is_position(2);
    if (!fields.empty() && !control_form) {
      str_copy(item->text, field(0), sizeof item->text);
      item->icon_index = integer_text(field(1)) ? atoi(field(1)) : 0;
      return SDERR_NONE;
    }
    item->keyword = SDK_ICON_CONTROL;
  }

  // Controls: [text,] id, x y w h[, options].
  if (!fields.empty() &&
      (quoted[0] || (!integer_text(field(0)) && fields.size() >= 3 && is_position(2)))) {
    str_copy(item->text, field(0), sizeof item->text);
    i = 1;
  }
  // The id follows the optional text, the position follows the id, and every later field is joined
  // with blanks into the options, so ", ok, tab 2" is read as "ok tab 2 ".
  str_copy(item->id_text, field(i), sizeof item->id_text);
  if (!id_valid(field(i), &item->id)) return SDERR_INVALID_ID;
  position_read(i + 1);
  std::string options;
  for (size_t k = i + 2; k < fields.size(); k++) options += fields[k] + " ";
  options_read(options.c_str(), item);
  return SDERR_NONE;
}

int script_dialog_table_check(const char* const* lines, int count, script_dialog_item** items_out,
                              int* count_out, char* detail, size_t detail_size) {
  *items_out = nullptr;
  *count_out = 0;
  detail[0] = 0;
  // One item per line is allocated. Lines that give SDERR_EMPTY_LINE parse into the same slot
  // again, because n does not advance for them.
  script_dialog_item* items =
      count > 0 ? new (std::nothrow) script_dialog_item[count] : nullptr;
  // A failed allocation returns SDERR_PREFIX with an empty detail.
  if (count > 0 && !items) return SDERR_PREFIX;
  int n = 0, have_size = 0, have_ok = 0;
  for (int i = 0; i < count; i++) {
    script_dialog_item& item = items[n];
    int r = script_dialog_line_parse(lines[i], &item);
    if (r == SDERR_EMPTY_LINE) continue;
    if (r != SDERR_NONE) {
      // The detail is the unknown keyword for SDERR_PREFIX and the id text for the other errors.
      str_copy(detail, r == SDERR_PREFIX ? item.text : item.id_text, detail_size);
      delete[] items;
      return r;
    }
    if (item.keyword == SDK_SIZE) have_size = 1;
    if (item.keyword == SDK_BUTTON && (item.options & (SDO_OK | SDO_CANCEL))) have_ok = 1;
    // Items with id 0 (title, size, option, dialog icon) are not checked. Each other id is
    // compared with every earlier item, and a repeat reports its number as the detail.
    if (item.id) {
      for (int k = 0; k < n; k++) {
        if (items[k].id == item.id) {
          snprintf(detail, detail_size, "%d", item.id);
          delete[] items;
          return SDERR_DUPLICATE_ID;
        }
      }
    }
    n++;
  }
  // A table needs a size line and a button with "ok" or "cancel". When both are missing, the
  // missing size is reported.
  if (!have_size || !have_ok) {
    delete[] items;
    return have_size ? SDERR_NO_OK_CANCEL : SDERR_NO_SIZE;
  }
  *items_out = items;
  *count_out = n;
  // On success the caller owns the array and frees it with delete[]. On every error the array has
  // already been freed and *items_out stays NULL.
  return SDERR_NONE;
}

// ---------------------------------------------------------------- records

script_dialog_rec* script_dialog_new(const char* name, const char* table) {
  // The record is not linked into script_dialog_list here: dialog_create does that once its table
  // has parsed.
  script_dialog_rec* d = new (std::nothrow) script_dialog_rec();
  if (!d) return nullptr;
  str_copy(d->name, name, sizeof d->name);
  // With no table name given, the table has the dialog's name.
  str_copy(d->table, table && *table ? table : name, sizeof d->table);
  d->x = d->y = d->w = d->h = SCRIPT_DIALOG_NOT_GIVEN;
  str_copy(d->title, "Varn", sizeof d->title);
  return d;
}

void script_dialog_free(script_dialog_rec* dialog) {
  // The record is unlinked first, so any caller still holding the pointer sees it as invalid
  // through script_dialog_is_valid.
  if (!dialog) return;
  for (script_dialog_rec** p = &script_dialog_list; *p; p = &(*p)->next) {
    if (*p == dialog) {
      *p = dialog->next;
      break;
    }
  }
  if (script_dialog_current == dialog) script_dialog_current = nullptr;
  // The control windows belong to the dialog window. Only the images a control loaded are released
  // here.
  while (dialog->controls) {
    script_dialog_control* c = dialog->controls;
    dialog->controls = c->next;
    if (c->icon) DestroyIcon(c->icon);
    if (c->picture) DeleteObject(c->picture);
    delete c;
  }
  // Menu records only hold handles: their popup menus sit inside the menu bar and are handled with
  // it below.
  while (dialog->menus) {
    script_dialog_menu* m = dialog->menus;
    dialog->menus = m->next;
    delete m;
  }
  // A menu bar still attached goes with its window; one never attached is ours to free.
  if (dialog->menu_bar && (!dialog->window || !IsWindow(dialog->window) ||
                           GetMenu(dialog->window) != dialog->menu_bar))
    DestroyMenu(dialog->menu_bar);
  if (dialog->icon) DestroyIcon(dialog->icon);
  if (dialog->link_font) DeleteObject(dialog->link_font);
  // The items are NULL once dialog_build has run, which delete[] accepts.
  delete[] dialog->items;
  delete dialog;
}

// Compares without regard to case and returns the first match. dialog_create refuses a name
// already in use, so at most one record has a given name.
script_dialog_rec* script_dialog_find(const char* name) {
  for (script_dialog_rec* d = script_dialog_list; d; d = d->next)
    if (!_stricmp(d->name, name)) return d;
  return nullptr;
}

script_dialog_rec* script_dialog_find_by_hwnd(HWND window) {
  for (script_dialog_rec* d = script_dialog_list; d; d = d->next)
    if (d->window == window) return d;
  return nullptr;
}

// Compares the pointer with each listed record; nothing is read through `dialog`, so a freed
// pointer can be tested.
int script_dialog_is_valid(const script_dialog_rec* dialog) {
  if (!dialog) return 0;
  for (script_dialog_rec* d = script_dialog_list; d; d = d->next)
    if (d == dialog) return 1;
  return 0;
}

script_dialog_control* script_dialog_control_by_hwnd(script_dialog_rec* dialog, HWND window) {
  // A NULL dialog gives NULL.
  for (script_dialog_control* c = dialog ? dialog->controls : nullptr; c; c = c->next)
    if (c->window == window) return c;
  return nullptr;
}

script_dialog_control* script_dialog_control_by_id(script_dialog_rec* dialog, int id) {
  for (script_dialog_control* c = dialog ? dialog->controls : nullptr; c; c = c->next)
    if (c->id == id) return c;
  return nullptr;
}

namespace {

// Leaves a table error in error_text: "* $dialog: 'name' ..." and ", in 'table'".
void table_error(const script_dialog_rec* d, int error, const char* detail) {
  // The message comes from the string-table formats with the dialog's name and the detail. For
  // SDERR_DUPLICATE_ID the detail is the decimal id written by script_dialog_table_check.
  char text[TEXT_MAX], suffix[TEXT_MAX];
  switch (error) {
    case SDERR_INVALID_ID:
      snprintf(text, sizeof text, string_table_get(STR_SD_INVALID_ID), d->name, detail);
      break;
    case SDERR_DUPLICATE_ID:
      snprintf(text, sizeof text, string_table_get(STR_SD_DUPLICATE_ID), d->name, atoi(detail));
      break;
    case SDERR_ICON:
      snprintf(text, sizeof text, string_table_get(STR_SD_ICON), d->name, detail);
      break;
    case SDERR_PREFIX:
      snprintf(text, sizeof text, string_table_get(STR_SD_PREFIX), d->name, detail);
      break;
    default: {
      // Errors without a detail of their own (no size, no ok or cancel) use the general "invalid
      // table" text, and the reason's text is appended to it.
      snprintf(text, sizeof text, string_table_get(STR_SD_TABLE), d->name);
      size_t n = strlen(text);
      string_table_get(error == SDERR_NO_SIZE ? STR_SD_NO_SIZE : STR_SD_NO_OK, text + n);
      break;
    }
  }
  // Every message ends with the table's name, and the whole text is cut to TEXT_MAX in error_text.
  snprintf(suffix, sizeof suffix, string_table_get(STR_SD_IN_TABLE), d->table);
  size_t n = strlen(text);
  str_copy(text + n, suffix, sizeof text - n);
  str_copy(error_text, text, TEXT_MAX);
}

// The name of a table line ("dialog name {"), cut at a blank or "{".
void table_line_name(const char* text, char* out, size_t size) {
  // Steps over the first six characters of the header line (its keyword) and the blanks after
  // them. "dialog opts {" and "dialog opts{" both give "opts". The name is cut to size - 1.
  const char* p = skip(skip(text) + 6);
  size_t n = 0;
  while (p[n] && p[n] != ' ' && p[n] != '\t' && p[n] != '{' && n + 1 < size) n++;
  memcpy(out, p, n);
  out[n] = 0;
}

}  // namespace

namespace {
// Declared ahead because the table is checked for loadable images before the window code that
// loads them.
HICON icon_load(const script_dialog_rec* d, const char* file, int index, int size);
int control_image_loadable(const script_dialog_rec* d, const char* file, int index);
}

// Returns -1 when no table has the name, 0 after a table error (the message is in error_text), and
// 1 when the dialog's items are ready.
int script_dialog_table_parse(script_dialog_rec* dialog) {
  // The first table of that name among the loaded script files.
  line_list* header = nullptr;
  for (event_index_node* node = event_index_table[EVENT_CODE_DIALOG_TABLE]; node;
       node = node->next) {
    char name[100];
    table_line_name(node->line->text ? node->line->text : "", name, sizeof name);
    // The header's name is also used as a wildcard mask against the wanted table, so a header
    // "opt*" serves the table "options". The first such header in the index wins, and its script
    // file is remembered for relative image paths.
    if (!_stricmp(name, dialog->table) || wildcard_match(name, dialog->table, 0)) {
      header = node->line;
      dialog->file = node->file;
      break;
    }
  }
  if (!header) return -1;
  std::vector<std::string> lines;
  // The header's own "{" puts the depth above 0. Lines are collected until the depth comes back to
  // 0, and the closing line is not collected. For "dialog x {", "title t", "}", only "title t" is
  // taken. A table with no brace yields no lines and so fails with no size.
  int depth = script_brace_depth(header->text ? header->text : "", 0);
  for (line_list* l = header->next; l; l = l->next) {
    const char* text = l->text ? l->text : "";
    int after = script_brace_depth(text, depth);
    if (depth == 0 && after > 0) {   // the "{" on a line of its own
      depth = after;
      continue;
    }
    if (after <= 0) break;
    depth = after;
    lines.push_back(text);
  }
  std::vector<const char*> pointers;
  for (const std::string& s : lines) pointers.push_back(s.c_str());
  char detail[SCRIPT_DIALOG_TEXT_MAX + 1];
  int r = script_dialog_table_check(pointers.data(), (int)pointers.size(), &dialog->items,
                                    &dialog->item_count, detail, sizeof detail);
  if (r != SDERR_NONE) {
    table_error(dialog, r, detail);
    return 0;
  }
  // Texts are evaluated now, before the window exists, so nothing a text runs can meet a
  // half-built dialog.
  for (int i = 0; i < dialog->item_count; i++) {
    script_dialog_item& item = dialog->items[i];
    // When evaluation fails the item keeps its text as written. error_text is cleared after each
    // text, so a failed evaluation leaves no message behind.
    if (!item.text[0] || item.keyword == SDK_OPTION) continue;
    char text[TEXT_MAX + 30];
    str_copy(text, item.text, sizeof text);
    if (identifier_evaluate_text((HWND)1, text, sizeof text, nullptr, nullptr))
      str_copy(item.text, text, sizeof item.text);
    error_text[0] = 0;
  }
  // Pictures that cannot be loaded fail the table before any window is made.
  for (int i = 0; i < dialog->item_count; i++) {
    // Only the dialog's own icon is loaded here, at 32 pixels, and released at once. An icon
    // control is tried with a throwaway control by control_image_loadable.
    const script_dialog_item& item = dialog->items[i];
    if ((item.keyword != SDK_ICON && item.keyword != SDK_ICON_CONTROL) || !item.text[0]) continue;
    HICON icon = item.keyword == SDK_ICON ? icon_load(dialog, item.text, item.icon_index, 32) : nullptr;
    int loadable = icon || (item.keyword == SDK_ICON_CONTROL &&
                            control_image_loadable(dialog, item.text, item.icon_index));
    if (!loadable) {
      table_error(dialog, SDERR_ICON, item.text);
      // The items are freed on this error so that the record holds none.
      delete[] dialog->items;
      dialog->items = nullptr;
      dialog->item_count = 0;
      return 0;
    }
    if (icon) DestroyIcon(icon);
  }
  return 1;
}

// ---------------------------------------------------------------- the window

namespace {

// Converts table values into pixels: in dialog units, x is scaled by the horizontal base unit / 4
// and y by the vertical base unit / 8. With base units 8 and 16, x(100) is 200 and y(12) is 24.
// With pixels set, values pass through unchanged.
struct units {
  int pixels;
  int bx, by;
  int x(int v) const { return pixels ? v : MulDiv(v, bx, 4); }
  int y(int v) const { return pixels ? v : MulDiv(v, by, 8); }
};

units units_of(const script_dialog_rec* d) {
  LONG base = GetDialogBaseUnits();
  return units{d->pixels, LOWORD(base), HIWORD(base)};
}

// The tab slot of a tab page id; SCRIPT_DIALOG_TABS when none.
int tab_slot_of(const script_dialog_rec* d, int id) {
  for (int i = 0; i < SCRIPT_DIALOG_TABS; i++)
    if (d->tabs[i].id && d->tabs[i].id == id) return i;
  return SCRIPT_DIALOG_TABS;
}

// Shows the controls of the selected tab page and hides those of the others.
void tabs_show(script_dialog_rec* d) {
  // Controls that are not on a tab page are left alone.
  if (!d->tab_window) return;
  int selected = TabCtrl_GetCurSel(d->tab_window);
  // With no page selected (-1), the first page counts as selected.
  d->tab_selected = selected < 0 ? 0 : selected;
  for (script_dialog_control* c = d->controls; c; c = c->next) {
    if (c->tab_slot >= SCRIPT_DIALOG_TABS) continue;
    // The visible flag keeps a control hidden with /did -h hidden when its page comes back.
    // SW_SHOWNA shows the control without activating it.
    ShowWindow(c->window, c->tab_slot == d->tab_selected && c->visible ? SW_SHOWNA : SW_HIDE);
  }
}

// The path of a file a table names: as given when absolute, else in the folder of the
// table's script file.
void image_path(const script_dialog_rec* d, const char* file, char* path, size_t size) {
  // A colon or a leading slash counts as absolute. Otherwise the file is taken in the folder of
  // the table's script file: "pic.png" with a script at "C:\s\a.ini" gives "C:\s\pic.png". Without
  // a script file the name is used as given.
  if (strchr(file, ':') || file[0] == '\\' || file[0] == '/' || !d->file) {
    str_copy(path, file, size);
  } else {
    char folder[MAX_PATH];
    str_copy(folder, d->file->path, sizeof folder);
    char* slash = strrchr(folder, '\\');
    if (slash) slash[1] = 0; else folder[0] = 0;
    snprintf(path, size, "%s%s", folder, file);
  }
}

HICON icon_load(const script_dialog_rec* d, const char* file, int index, int size) {
  char path[MAX_PATH * 2];
  if (!file[0]) return nullptr;
  image_path(d, file, path, sizeof path);
  HICON icon = nullptr;
  // An index of 0 or below is tried first as an icon file of the given size. Any other index, or a
  // failed load, takes the large icon of that index from the file through ExtractIconEx. The
  // caller owns the icon.
  if (index <= 0)
    icon = (HICON)LoadImageA(nullptr, path, IMAGE_ICON, size, size, LR_LOADFROMFILE);
  if (!icon) {
    HICON large = nullptr;
    if (ExtractIconExA(path, index, &large, nullptr, 1) == 1) icon = large;
  }
  return icon;
}

// The image of an icon control: a picture file (".bmp", ".png", ".jpg") as a bitmap, any
// other file as an icon (an icon file, or the index-th icon of a program or library). 1 when
// it loaded; it then replaces the control's image.
int control_image_load(const script_dialog_rec* d, script_dialog_control* c, const char* file,
                       int index) {
  char path[MAX_PATH * 2];
  if (!file[0]) return 0;
  image_path(d, file, path, sizeof path);
  HICON icon = nullptr;
  HBITMAP picture = nullptr;
  int w = 0, h = 0;
  if (picture_is_supported(path))
    picture = picture_load(path, d->window, &w, &h);
  else
    icon = icon_load(d, file, index, 32);
  // The old image is replaced only after a new one has loaded, so a failed load keeps what the
  // control showed.
  if (!icon && !picture) return 0;
  if (c->icon) DestroyIcon(c->icon);
  if (c->picture) DeleteObject(c->picture);
  c->icon = icon;
  c->picture = picture;
  c->picture_w = w;
  c->picture_h = h;
  if (c->window) InvalidateRect(c->window, nullptr, TRUE);
  return 1;
}

// 1 when an icon control can show the file (the table is checked before its window exists).
int control_image_loadable(const script_dialog_rec* d, const char* file, int index) {
  // The probe has no window, so nothing is invalidated; its images are released as soon as they
  // have loaded.
  script_dialog_control probe = {};
  if (!control_image_load(d, &probe, file, index)) return 0;
  if (probe.icon) DestroyIcon(probe.icon);
  if (probe.picture) DeleteObject(probe.picture);
  return 1;
}

// Draws the image of an icon control in its client area: a picture larger than the area is
// made smaller to fit; the options "left", "right", "top" and "bottom" put it against that
// side, else it is centred.
void control_image_paint(const script_dialog_control* c, HDC dc, const RECT* area) {
  FillRect(dc, area, GetSysColorBrush(COLOR_BTNFACE));
  int w = 0, h = 0, left = area->left, top = area->top;
  // A picture keeps its fitted size from picture_fit_rect. An icon is drawn at the system icon
  // size.
  if (c->picture) {
    picture_fit_rect(c->picture_w, c->picture_h, area, &left, &top, &w, &h);
  } else if (c->icon) {
    w = GetSystemMetrics(SM_CXICON);
    h = GetSystemMetrics(SM_CYICON);
  } else {
    return;
  }
  // The options override the centring on each axis separately. In a 100 x 60 area a 32 x 32 icon
  // is centred at left 34, top 14; with "right" its left is 68.
  int width = area->right - area->left, height = area->bottom - area->top;
  if (c->options & SDO_LEFT) left = area->left;
  else if (c->options & SDO_RIGHT) left = area->right - w;
  else left = area->left + (width - w) / 2;
  if (c->options & SDO_TOP) top = area->top;
  else if (c->options & SDO_BOTTOM) top = area->bottom - h;
  else top = area->top + (height - h) / 2;
  if (c->icon) {
    DrawIconEx(dc, left, top, c->icon, w, h, 0, nullptr, DI_NORMAL);
    return;
  }
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return;
  HGDIOBJ old = SelectObject(memory, c->picture);
  SetStretchBltMode(dc, COLORONCOLOR);
  // The picture is copied straight when its size is unchanged and stretched with COLORONCOLOR
  // otherwise.
  if (w == c->picture_w && h == c->picture_h)
    BitBlt(dc, left, top, w, h, memory, 0, 0, SRCCOPY);
  else
    StretchBlt(dc, left, top, w, h, memory, 0, 0, c->picture_w, c->picture_h, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
}

// A link under the mouse is drawn underlined, until the mouse leaves it.
void link_hover(HWND dialog_window, HWND control, int over) {
  script_dialog_rec* d = script_dialog_find_by_hwnd(dialog_window);
  script_dialog_control* c = d ? script_dialog_control_by_hwnd(d, control) : nullptr;
  // The font changes only when the hover state changes, so steady mouse movement does not set the
  // font again.
  if (!c || c->keyword != SDK_LINK || c->hover == over) return;
  c->hover = over;
  if (over) {
    // Asking for WM_MOUSELEAVE brings the call back with over = 0, which puts the dialog's font
    // back.
    TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, control, 0};
    TrackMouseEvent(&track);
  }
  HFONT font = (HFONT)SendMessageA(dialog_window, WM_GETFONT, 0, 0);
  // Without a link font the dialog's own font is used for both states.
  if (over && d->link_font) font = d->link_font;
  SendMessageA(control, WM_SETFONT, (WPARAM)font, TRUE);
}

void control_add(script_dialog_rec* d, const script_dialog_item& item, HWND window,
                 DWORD style) {
  // When the record cannot be allocated the control window still exists but is not in the list, so
  // no events or /did reach it.
  script_dialog_control* c = new (std::nothrow) script_dialog_control();
  if (!c) return;
  c->id = item.id;
  c->keyword = item.keyword;
  c->window = window;
  c->options = item.options;
  // `style` here is the visibility the table asked for, not the window's current state: a control
  // created hidden on another tab page still counts as visible.
  c->visible = (style & WS_VISIBLE) != 0;
  // A tab number that names no page gives SCRIPT_DIALOG_TABS, so tabs_show leaves that control
  // alone.
  c->tab_slot = (item.options & SDO_TAB) ? tab_slot_of(d, item.tab) : SCRIPT_DIALOG_TABS;
  // Appended: the order of the table is the order of the list.
  script_dialog_control** p = &d->controls;
  while (*p) p = &(*p)->next;
  *p = c;
}

// Finds the popup menu made by a menu line with that table id. Only menus from earlier lines can
// be found, since menus are made in table order. Id 0 gives NULL.
HMENU menu_of(script_dialog_rec* d, int id) {
  for (script_dialog_menu* m = d->menus; m; m = m->next)
    if (m->id == id) return m->menu;
  return nullptr;
}

// Builds the controls of the table read for the dialog.
// The mouse over a control: "mouse" as it moves, "uclick" when the left button comes up,
// "rclick" for the right button and "drop" for files dropped on it. Left clicks and double
// clicks come from the control's own notification where its class sends one; edit fields,
// boxes and scroll bars send none, so their clicks are taken from the mouse.
LRESULT CALLBACK control_mouse_proc(HWND control, UINT message, WPARAM wparam, LPARAM lparam,
                                    UINT_PTR, DWORD_PTR dialog_window) {
  // Installed by control_mouse_watch on every control. The dialog window comes as reference data,
  // and the record is looked up on each message instead of being stored, so a freed dialog is
  // simply not found.
  const char* event = nullptr;
  switch (message) {
    case WM_MOUSEMOVE:
      link_hover((HWND)dialog_window, control, 1);
      event = "mouse";
      break;
    case WM_MOUSELEAVE: link_hover((HWND)dialog_window, control, 0); break;
    case WM_PAINT: {
      script_dialog_rec* d = script_dialog_find_by_hwnd((HWND)dialog_window);
      script_dialog_control* c = d ? script_dialog_control_by_hwnd(d, control) : nullptr;
      // Only icon controls are painted here; every other class paints as usual.
      if (!c || c->keyword != SDK_ICON_CONTROL) break;
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(control, &paint);
      RECT area;
      GetClientRect(control, &area);
      control_image_paint(c, dc, &area);
      EndPaint(control, &paint);
      return 0;
    }
    case WM_LBUTTONUP: event = "uclick"; break;
    case WM_RBUTTONDOWN: event = "rclick"; break;
    case WM_DROPFILES: event = "drop"; break;
    // The other classes report clicks through WM_COMMAND notifications in script_dialog_wndproc,
    // so taking them here as well would report each click twice.
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: {
      script_dialog_rec* d = script_dialog_find_by_hwnd((HWND)dialog_window);
      script_dialog_control* c = d ? script_dialog_control_by_hwnd(d, control) : nullptr;
      if (c && (c->keyword == SDK_EDIT || c->keyword == SDK_BOX || c->keyword == SDK_SCROLL))
        event = message == WM_LBUTTONDOWN ? "sclick" : "dclick";
      break;
    }
    case WM_NCDESTROY:
      // The subclass is removed as the control goes, so that it does not outlive the window.
      RemoveWindowSubclass(control, control_mouse_proc, 0);
      break;
    default: break;
  }
  // The drop handle is released on every drop, before the event runs; the message is not passed
  // on.
  if (message == WM_DROPFILES) DragFinish((HDROP)wparam);
  if (event) {
    script_dialog_rec* d = script_dialog_find_by_hwnd((HWND)dialog_window);
    script_dialog_control* c = d ? script_dialog_control_by_hwnd(d, control) : nullptr;
    // Events go through script_dialog_event, which drops them while the dialog is busy.
    if (c) script_dialog_event(d, event, c->id);
    // The event may have closed the dialog with its controls.
    if (!IsWindow(control)) return 0;
    if (message == WM_DROPFILES) return 0;
  }
  return DefSubclassProc(control, message, wparam, lparam);
}

void control_mouse_watch(HWND dialog_window, HWND control) {
  // DragAcceptFiles lets every control receive WM_DROPFILES, which becomes the "drop" event.
  if (!control) return;
  SetWindowSubclass(control, control_mouse_proc, 0, (DWORD_PTR)dialog_window);
  DragAcceptFiles(control, TRUE);
}

void dialog_build(script_dialog_rec* d, HWND window) {
  // Computed again after the option lines are read, which may switch to pixels.
  units u = units_of(d);
  // The template's font is used for every control and as the base of the link font.
  HFONT font = (HFONT)SendMessageA(window, WM_GETFONT, 0, 0);
  // Options, title, icon and size first: they govern the rest.
  for (int i = 0; i < d->item_count; i++) {
    const script_dialog_item& item = d->items[i];
    // When an option line has both "pixels" and "dbu", or later lines differ, the last setting
    // read wins.
    if (item.keyword == SDK_OPTION && (item.options & SDO_PIXELS)) d->pixels = 1;
    if (item.keyword == SDK_OPTION && (item.options & SDO_DBU)) d->pixels = 0;
    if (item.keyword == SDK_TITLE) str_copy(d->title, item.text, sizeof d->title);
    if (item.keyword == SDK_SIZE) {
      d->x = item.x;
      d->y = item.y;
      d->w = item.w;
      d->h = item.h;
    }
    // Only the first icon line that loads sets the dialog's icon.
    if (item.keyword == SDK_ICON && !d->icon) {
      d->icon = icon_load(d, item.text, item.icon_index, 32);
      if (d->icon) SendMessageA(window, WM_SETICON, ICON_BIG, (LPARAM)d->icon);
    }
  }
  u = units_of(d);
  SetWindowTextA(window, d->title);

  // Menus.
  for (int i = 0; i < d->item_count; i++) {
    const script_dialog_item& item = d->items[i];
    if (item.keyword != SDK_MENU && item.keyword != SDK_ITEM) continue;
    // The menu bar is made only when the table has a menu or item line.
    if (!d->menu_bar) d->menu_bar = CreateMenu();
    HMENU parent = item.parent ? menu_of(d, item.parent) : nullptr;
    if (item.keyword == SDK_MENU) {
      HMENU popup = CreatePopupMenu();
      script_dialog_menu* m = new (std::nothrow) script_dialog_menu();
      if (!popup || !m) {
        if (popup) DestroyMenu(popup);
        delete m;
        continue;
      }
      m->menu = popup;
      m->id = item.id;
      // Menus are pushed at the front, so d->menus is always the menu made last.
      m->next = d->menus;
      d->menus = m;
      AppendMenuA(parent ? parent : d->menu_bar, MF_POPUP | MF_STRING, (UINT_PTR)popup,
                  item.text);
    } else {
      // An item without a parent goes into the last menu made before it, or onto the bar when
      // there is none yet. After "menu File, 10", "item Open, 11" lands in File.
      HMENU into = parent ? parent : d->menus ? d->menus->menu : d->menu_bar;
      // "-" makes a separator, and "break" starts a new column with no text. Command ids are
      // offset by SCRIPT_DIALOG_ID_OFFSET, and script_dialog_wndproc subtracts it again for the
      // "menu" event.
      if (!strcmp(item.text, "-"))
        AppendMenuA(into, MF_SEPARATOR, 0, nullptr);
      else if (!_stricmp(item.text, "break"))
        AppendMenuA(into, MF_MENUBARBREAK | MF_STRING, item.id + SCRIPT_DIALOG_ID_OFFSET, "");
      else
        AppendMenuA(into, MF_STRING, item.id + SCRIPT_DIALOG_ID_OFFSET, item.text);
    }
  }
  if (d->menu_bar) SetMenu(window, d->menu_bar);

  // Tabs: one tab control, one page per line.
  for (int i = 0; i < d->item_count; i++) {
    const script_dialog_item& item = d->items[i];
    if (item.keyword != SDK_TAB) continue;
    // Each tab line takes the first free slot, and lines beyond SCRIPT_DIALOG_TABS pages are
    // ignored. Because each page is inserted at its slot, the tab control's index equals the slot.
    int slot = 0;
    while (slot < SCRIPT_DIALOG_TABS && d->tabs[slot].id) slot++;
    if (slot >= SCRIPT_DIALOG_TABS) break;
    // The tab control is placed by the first tab line only (100 x 100 units when no size is
    // given); later tab lines only add pages.
    if (!d->tab_window) {
      int x = item.x == SCRIPT_DIALOG_NOT_GIVEN ? 0 : item.x;
      int y = item.y == SCRIPT_DIALOG_NOT_GIVEN ? 0 : item.y;
      int w = item.w == SCRIPT_DIALOG_NOT_GIVEN ? 100 : item.w;
      int h = item.h == SCRIPT_DIALOG_NOT_GIVEN ? 100 : item.h;
      d->tab_window = CreateWindowExA(0, WC_TABCONTROLA, "",
                                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS,
                                      u.x(x), u.y(y), u.x(w), u.y(h), window,
                                      (HMENU)(INT_PTR)(item.id + SCRIPT_DIALOG_ID_OFFSET),
                                      app_instance, nullptr);
      if (d->tab_window) SendMessageA(d->tab_window, WM_SETFONT, (WPARAM)font, 0);
    }
    d->tabs[slot].id = item.id;
    str_copy(d->tabs[slot].text, item.text, sizeof d->tabs[slot].text);
    TCITEMA tab = {};
    tab.mask = TCIF_TEXT;
    tab.pszText = d->tabs[slot].text;
    if (d->tab_window) SendMessageA(d->tab_window, TCM_INSERTITEMA, slot, (LPARAM)&tab);
  }

  // Controls.
  for (int i = 0; i < d->item_count; i++) {
    const script_dialog_item& item = d->items[i];
    const char* cls = nullptr;
    DWORD style = WS_CHILD, ex = 0;
    // The option bits become window styles: "hide" removes WS_VISIBLE, "disable" adds WS_DISABLED
    // and "group" adds WS_GROUP for every class, and each case adds its own.
    const unsigned long long o = item.options;
    if (o & SDO_DISABLE) style |= WS_DISABLED;
    if (!(o & SDO_HIDE)) style |= WS_VISIBLE;
    if (o & SDO_GROUP) style |= WS_GROUP;
    switch (item.keyword) {
      case SDK_TEXT:
      case SDK_LINK:
        cls = "static";
        // Both notify, so that a click on one is reported as a click on it.
        if (item.keyword == SDK_LINK) style = (style & ~WS_DISABLED) | SS_NOTIFY;
        else style |= SS_NOTIFY;
        if (o & SDO_CENTER) style |= SS_CENTER;
        else if (o & SDO_RIGHT) style |= SS_RIGHT;
        break;
      case SDK_EDIT:
        cls = "edit";
        style |= WS_BORDER | WS_TABSTOP;
        ex |= WS_EX_CLIENTEDGE;
        if (o & SDO_CENTER) style |= ES_CENTER;
        if (o & SDO_RIGHT) style |= ES_RIGHT;
        if (o & SDO_READ) style |= ES_READONLY;
        if (o & SDO_MULTI) style |= ES_MULTILINE;
        if (o & SDO_PASS) style |= ES_PASSWORD;
        if (o & SDO_RETURN) style |= ES_WANTRETURN;
        if (o & SDO_HSBAR) style |= WS_HSCROLL;
        if (o & SDO_VSBAR) style |= WS_VSCROLL;
        if (o & SDO_AUTOHS) style |= ES_AUTOHSCROLL;
        if (o & SDO_AUTOVS) style |= ES_AUTOVSCROLL;
        break;
      case SDK_BUTTON:
        cls = "button";
        style |= WS_TABSTOP | ((o & SDO_DEFAULT) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        break;
      case SDK_CHECK:
        cls = "button";
        style |= WS_TABSTOP | ((o & SDO_3STATE) ? BS_AUTO3STATE : BS_AUTOCHECKBOX);
        if (o & SDO_PUSH) style |= BS_PUSHLIKE;
        if (o & SDO_LEFT) style |= BS_LEFTTEXT;
        break;
      case SDK_RADIO:
        cls = "button";
        style |= WS_TABSTOP | BS_AUTORADIOBUTTON;
        if (o & SDO_PUSH) style |= BS_PUSHLIKE;
        if (o & SDO_LEFT) style |= BS_LEFTTEXT;
        break;
      case SDK_BOX:
        cls = "button";
        style |= BS_GROUPBOX;
        break;
      case SDK_SCROLL:
        cls = "scrollbar";
        style |= WS_TABSTOP | ((o & SDO_HORIZ) ? SBS_HORZ : SBS_VERT);
        // "top" or "left" aligns the scroll bar to the top or left, "bottom" to the bottom.
        if (o & (SDO_TOP | SDO_LEFT)) style |= SBS_TOPALIGN;
        if (o & SDO_BOTTOM) style |= SBS_BOTTOMALIGN;
        break;
      case SDK_LIST:
        cls = "listbox";
        style |= WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_HASSTRINGS | LBS_NOTIFY;
        ex |= WS_EX_CLIENTEDGE;
        if (o & SDO_EXTSEL) style |= LBS_EXTENDEDSEL;
        if (o & SDO_SORT) style |= LBS_SORT;
        if (o & SDO_SIZE) style |= LBS_NOINTEGRALHEIGHT;
        if (o & SDO_VSBAR) style |= LBS_DISABLENOSCROLL;
        if (o & SDO_HSBAR) style |= WS_HSCROLL;
        break;
      case SDK_COMBO:
        cls = "combobox";
        style |= WS_VSCROLL | WS_TABSTOP | CBS_HASSTRINGS | CBS_AUTOHSCROLL;
        // "edit" gives a drop-down with an edit field, "drop" a drop-down list, and neither a list
        // that is always open.
        if (o & SDO_EDIT) style |= CBS_DROPDOWN;
        else if (o & SDO_DROP) style |= CBS_DROPDOWNLIST;
        else style |= CBS_SIMPLE;
        if (o & SDO_SORT) style |= CBS_SORT;
        if (o & SDO_SIZE) style |= CBS_NOINTEGRALHEIGHT;
        if (o & SDO_VSBAR) style |= CBS_DISABLENOSCROLL;
        if (o & SDO_HSBAR) style |= WS_HSCROLL;
        break;
      case SDK_ICON_CONTROL:
        cls = "static";
        style = (style & ~WS_DISABLED) | SS_ICON | SS_CENTERIMAGE | SS_NOTIFY;
        if (o & SDO_DISABLE) style |= WS_DISABLED;
        // An icon control has a border unless "noborder" is given.
        if (!(o & SDO_NOBORDER)) style |= WS_BORDER;
        break;
      default: break;
    }
    if (!cls) continue;
    // A control on a tab page is shown only while its page is selected.
    if ((o & SDO_TAB) && tab_slot_of(d, item.tab) != 0 && d->tab_window)
      style &= ~WS_VISIBLE;
    // A missing position or size becomes 0, so such a control is made with no size.
    int x = item.x == SCRIPT_DIALOG_NOT_GIVEN ? 0 : item.x;
    int y = item.y == SCRIPT_DIALOG_NOT_GIVEN ? 0 : item.y;
    int w = item.w == SCRIPT_DIALOG_NOT_GIVEN ? 0 : item.w;
    int h = item.h == SCRIPT_DIALOG_NOT_GIVEN ? 0 : item.h;
    const char* text = item.keyword == SDK_ICON_CONTROL ? "" : item.text;
    HWND control = CreateWindowExA(ex, cls, text, style, u.x(x), u.y(y), u.x(w), u.y(h), window,
                                   (HMENU)(INT_PTR)(item.id + SCRIPT_DIALOG_ID_OFFSET),
                                   app_instance, nullptr);
    if (!control) continue;
    // One underlined copy of the dialog's font is made, at the first link, and shared by all
    // links.
    if (item.keyword == SDK_LINK && !d->link_font) {
      // Links are shown in the link colour, with a hand cursor over them, and underlined
      // while the mouse is over them.
      LOGFONTA lf = {};
      GetObjectA(font ? (HGDIOBJ)font : GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
      lf.lfUnderline = TRUE;
      d->link_font = CreateFontIndirectA(&lf);
    }
    SendMessageA(control, WM_SETFONT, (WPARAM)font, 0);
    // Raising each control above the tab control keeps it from being drawn over.
    if (d->tab_window) SetWindowPos(control, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Controls on a tab page record the visibility the table asked for, not the hidden state they
    // were created with, so tabs_show can show them with their page.
    DWORD kept = style;
    if (o & SDO_TAB) kept |= (o & SDO_HIDE) ? 0 : WS_VISIBLE;
    control_add(d, item, control, kept);
    control_mouse_watch(window, control);
    if (item.keyword == SDK_EDIT && (o & SDO_LIMIT) && item.limit > 0)
      SendMessageA(control, EM_LIMITTEXT, item.limit, 0);
    if (item.keyword == SDK_SCROLL && (o & SDO_RANGE))
      SetScrollRange(control, SB_CTL, item.range_low, item.range_high, FALSE);
    // With several ok, cancel or default buttons, the last one in the table counts.
    if (item.keyword == SDK_BUTTON) {
      if (o & SDO_OK) d->ok_id = item.id;
      if (o & SDO_CANCEL) d->cancel_id = item.id;
      if (o & SDO_DEFAULT) {
        d->default_id = item.id;
        SendMessageA(window, DM_SETDEFID, item.id + SCRIPT_DIALOG_ID_OFFSET, 0);
      }
    }
    // The result control may be any kind of control.
    if (o & SDO_RESULT) d->result_id = item.id;
    if (item.keyword == SDK_ICON_CONTROL && item.text[0]) {
      script_dialog_control* c = script_dialog_control_by_hwnd(d, control);
      if (c) control_image_load(d, c, item.text, item.icon_index);
    }
  }

  // Size and place the window: the table's size is the client area.
  RECT r = {0, 0, u.x(d->w == SCRIPT_DIALOG_NOT_GIVEN ? 200 : d->w),
            u.y(d->h == SCRIPT_DIALOG_NOT_GIVEN ? 100 : d->h)};
  AdjustWindowRectEx(&r, (DWORD)GetWindowLongA(window, GWL_STYLE), d->menu_bar != nullptr,
                     (DWORD)GetWindowLongA(window, GWL_EXSTYLE));
  int width = r.right - r.left, height = r.bottom - r.top;
  int x, y;
  RECT ref;
  // A missing x or y centres the window on its owner, or on the work area when it has none: with a
  // work area 1920 wide and a window 400 wide, x is 760. A given x or y is converted from units
  // and used as a screen coordinate.
  if (d->owner && IsWindow(d->owner))
    GetWindowRect(d->owner, &ref);
  else
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &ref, 0);
  x = d->x == SCRIPT_DIALOG_NOT_GIVEN ? ref.left + (ref.right - ref.left - width) / 2 : u.x(d->x);
  y = d->y == SCRIPT_DIALOG_NOT_GIVEN ? ref.top + (ref.bottom - ref.top - height) / 2 : u.y(d->y);
  SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  tabs_show(d);
  // The items are only needed for building and are freed here, so a dialog is built only once.
  delete[] d->items;
  d->items = nullptr;
  d->item_count = 0;
}

// Maps a WM_COMMAND notification code of a control to its event name. NULL means the code is not
// reported, and script_dialog_wndproc then returns FALSE.
const char* control_event_name(const script_dialog_control* c, int code) {
  switch (c->keyword) {
    case SDK_EDIT: return code == EN_CHANGE ? "edit" : nullptr;
    case SDK_LIST:
      return code == LBN_SELCHANGE ? "sclick" : code == LBN_DBLCLK ? "dclick" : nullptr;
    case SDK_COMBO:
      return code == CBN_SELCHANGE    ? "sclick"
             : code == CBN_DBLCLK     ? "dclick"
             : code == CBN_EDITCHANGE ? "edit"
                                      : nullptr;
    case SDK_BUTTON: case SDK_CHECK: case SDK_RADIO:
      return code == BN_CLICKED ? "sclick" : code == BN_DOUBLECLICKED ? "dclick" : nullptr;
    case SDK_TEXT: case SDK_LINK: case SDK_ICON_CONTROL:
      return code == STN_CLICKED ? "sclick" : code == STN_DBLCLK ? "dclick" : nullptr;
    default: return nullptr;
  }
}

// The text of a control into out.
void control_text(const script_dialog_control* c, char* out, size_t size) {
  // A NULL control gives an empty text. The text is cut to size.
  out[0] = 0;
  if (c && c->window) GetWindowTextA(c->window, out, (int)size);
}

// An ok, cancel or result button ends its dialog; the event that ran before it may have
// closed or ended the dialog already.
void button_end(script_dialog_rec* d, script_dialog_control* c) {
  // Only a button with "ok", "cancel" or "result" ends the dialog. Cancel empties the result.
  // Otherwise the result is the text of the result control, or the button's own text when the
  // dialog has none.
  if (!(c->options & (SDO_OK | SDO_CANCEL | SDO_RESULT)) || c->keyword != SDK_BUTTON) return;
  if (c->options & SDO_CANCEL) {
    d->result[0] = 0;
  } else {
    script_dialog_control* r = script_dialog_control_by_id(d, d->result_id);
    control_text(r ? r : c, d->result, sizeof d->result);
  }
  script_dialog_end(d);
}

// Closing from the system menu, Escape or Enter without a default button.
void command_close(script_dialog_rec* d, int ok) {
  // Comes from IDOK and IDCANCEL, which carry no control. Enter with no ok button does nothing,
  // and Escape with no cancel button ends the dialog with an empty result.
  int id = ok ? d->ok_id : d->cancel_id;
  script_dialog_control* c = id ? script_dialog_control_by_id(d, id) : nullptr;
  if (!c) {
    if (ok) return;
    d->result[0] = 0;
    script_dialog_end(d);
    return;
  }
  // A disabled ok or cancel button blocks closing.
  if (!IsWindowEnabled(c->window)) return;
  // The button's "sclick" event runs first, as for a real click. The button is then looked up
  // again, since that event may have freed the dialog or its controls.
  script_dialog_event(d, "sclick", c->id);
  if (!script_dialog_is_valid(d)) return;
  c = script_dialog_control_by_id(d, id);
  if (c) button_end(d, c);
}

void scroll_move(script_dialog_rec* d, script_dialog_control* c, int code, int track) {
  int low = 0, high = 100;
  GetScrollRange(c->window, SB_CTL, &low, &high);
  int pos = GetScrollPos(c->window, SB_CTL);
  // A page is a tenth of the range, at least 1. With the range 0 ... 50 a page is 5: position 48
  // and SB_PAGEDOWN give 53, clamped to 50.
  int page = (high - low) / 10;
  if (page < 1) page = 1;
  switch (code) {
    case SB_LINEUP: pos--; break;
    case SB_LINEDOWN: pos++; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK: case SB_THUMBPOSITION: pos = track; break;
    case SB_TOP: pos = low; break;
    case SB_BOTTOM: pos = high; break;
    // Other codes, such as SB_ENDSCROLL, change nothing and raise no event.
    default: return;
  }
  if (pos < low) pos = low;
  if (pos > high) pos = high;
  SetScrollPos(c->window, SB_CTL, pos, TRUE);
  script_dialog_event(d, "scroll", c->id);
}

}  // namespace

void script_dialog_event(script_dialog_rec* dialog, const char* event, int control_id) {
  // A busy dialog drops its events, so changes made while building or by /did and /didtok do not
  // run scripts.
  if (!script_dialog_is_valid(dialog) || dialog->busy) return;
  // The event name and control id are stored even when remote events are off, so $devent and $did
  // read the latest event.
  str_copy(dialog->event_name, event, sizeof dialog->event_name);
  dialog->control_id = control_id;
  if (!remote_enabled()) return;
  script_dialog_rec* saved = script_dialog_current;
  script_dialog_current = dialog;
  event_trigger(nullptr, "DIALOG", EVENT_CODE_DIALOG, 0);
  // The earlier current dialog is put back only if it is still listed; a nested event may have
  // closed it.
  script_dialog_current = script_dialog_is_valid(saved) ? saved : nullptr;
}

void script_dialog_end(script_dialog_rec* dialog) {
  // Does nothing for a record that is no longer listed or has no window, so ending a dialog twice
  // does no harm.
  if (!script_dialog_is_valid(dialog) || !dialog->window) return;
  if (dialog->modal) {
    // The ended flag stops script_dialog_wndproc from treating an "sclick" as a button end after
    // EndDialog.
    dialog->ended = 1;
    EndDialog(dialog->window, 1);
  } else {
    // Destroying the window brings WM_DESTROY, which frees the record.
    DestroyWindow(dialog->window);
  }
}

INT_PTR CALLBACK script_dialog_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  script_dialog_rec* d = nullptr;
  // The record comes in lparam. Open fails when it is not listed, which is why dialog_create links
  // the record before opening.
  if (message == WM_INITDIALOG) {
    d = (script_dialog_rec*)lparam;
    if (!script_dialog_is_valid(d)) return FALSE;
    d->window = window;
    // Busy while building, so notifications sent as the controls are created and filled raise no
    // events.
    d->busy = 1;
    dialog_build(d, window);
    d->busy = 0;
    // A modal dialog gets its "init" event here, because DialogBoxParam returns only when the
    // dialog has closed. A modeless one gets it in script_dialog_open.
    if (d->modal) {
      script_dialog_event(d, "init", 0);
      // The focus goes to the default button only when the dialog has an ok button.
      if (script_dialog_is_valid(d) && d->ok_id) {
        script_dialog_control* c = script_dialog_control_by_id(d, d->default_id);
        if (c) SetFocus(c->window);
      }
    }
    return TRUE;
  }
  // After WM_DESTROY has freed the record, further messages find nothing and return FALSE.
  d = script_dialog_find_by_hwnd(window);
  if (!d) return FALSE;
  switch (message) {
    case WM_COMMAND: {
      int id = LOWORD(wparam), code = HIWORD(wparam);
      HWND from = (HWND)lparam;
      if (d->busy) return TRUE;
      // A command with no control comes from a menu or from IDOK or IDCANCEL. A menu command has
      // code 0 and an id above SCRIPT_DIALOG_ID_OFFSET, which is taken off again for the event.
      if (!from) {
        if (id == IDCANCEL) command_close(d, 0);
        else if (id == IDOK) command_close(d, 1);
        else if (id > SCRIPT_DIALOG_ID_OFFSET && code == 0)
          script_dialog_event(d, "menu", id - SCRIPT_DIALOG_ID_OFFSET);
        return TRUE;
      }
      script_dialog_control* c = script_dialog_control_by_hwnd(d, from);
      if (!c) return FALSE;
      const char* event = control_event_name(c, code);
      if (!event) return FALSE;
      // Set by any change to an edit field; /did -r and setting the text clear it.
      if (c->keyword == SDK_EDIT) c->edited = 1;
      // The id is kept because the control may be freed during the event.
      int cid = c->id;
      script_dialog_event(d, event, cid);
      // The event may have closed the dialog: look it up again before going on.
      if (!script_dialog_is_valid(d) || d->ended || strcmp(event, "sclick")) return TRUE;
      c = script_dialog_control_by_id(d, cid);
      if (c) button_end(d, c);
      return TRUE;
    }
    case WM_NOTIFY: {
      NMHDR* n = (NMHDR*)lparam;
      // Switching page shows that page's controls, then reports "sclick" with the page's table id.
      if (n && n->hwndFrom == d->tab_window && n->code == TCN_SELCHANGE) {
        tabs_show(d);
        int slot = d->tab_selected;
        if (slot >= 0 && slot < SCRIPT_DIALOG_TABS)
          script_dialog_event(d, "sclick", d->tabs[slot].id);
      }
      return FALSE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
      script_dialog_control* c = script_dialog_control_by_hwnd(d, (HWND)lparam);
      if (c && c->keyword == SDK_SCROLL && !d->busy)
        scroll_move(d, c, LOWORD(wparam), (short)HIWORD(wparam));
      return TRUE;
    }
    case WM_CTLCOLORSTATIC: {
      script_dialog_control* c = script_dialog_control_by_hwnd(d, (HWND)lparam);
      if (!c || c->keyword != SDK_LINK) return FALSE;
      HDC dc = (HDC)wparam;
      // A link is drawn in blue while enabled and in the grey-text colour while disabled, over the
      // button-face brush.
      SetTextColor(dc, IsWindowEnabled(c->window) ? RGB(0, 0, 255) : GetSysColor(COLOR_GRAYTEXT));
      SetBkMode(dc, TRANSPARENT);
      return (INT_PTR)GetSysColorBrush(COLOR_BTNFACE);
    }
    case WM_SETCURSOR: {
      script_dialog_control* c = script_dialog_control_by_hwnd(d, (HWND)wparam);
      if (!c || c->keyword != SDK_LINK || !IsWindowEnabled(c->window)) return FALSE;
      SetCursor(LoadCursor(nullptr, IDC_HAND));
      // DWLP_MSGRESULT set to TRUE tells the system the cursor was set, so it does not set its
      // own.
      SetWindowLongPtrA(window, DWLP_MSGRESULT, TRUE);
      return TRUE;
    }
    // Mouse messages on the dialog itself are reported with control id 0. Returning FALSE leaves
    // the default handling in place.
    case WM_MOUSEMOVE: script_dialog_event(d, "mouse", 0); return FALSE;
    case WM_LBUTTONDOWN: script_dialog_event(d, "sclick", 0); return FALSE;
    case WM_LBUTTONDBLCLK: script_dialog_event(d, "dclick", 0); return FALSE;
    case WM_LBUTTONUP: script_dialog_event(d, "uclick", 0); return FALSE;
    case WM_RBUTTONDOWN: script_dialog_event(d, "rclick", 0); return FALSE;
    case WM_DESTROY:
      // A modal dialog's result is copied into the caller's buffer before the record is freed; the
      // buffer must hold SCRIPT_DIALOG_TEXT_MAX + 1 bytes.
      if (d->modal && d->modal_result) str_copy(d->modal_result, d->result, SCRIPT_DIALOG_TEXT_MAX + 1);
      d->window = nullptr;
      script_dialog_free(d);
      return FALSE;
    default: break;
  }
  return FALSE;
}

int script_dialog_open(script_dialog_rec* dialog, int modal) {
  dialog->modal = modal;
  if (modal) {
    // Blocks until the dialog closes. Only -1, a window that could not be made, counts as failure;
    // the result is already in modal_result by then.
    INT_PTR r = DialogBoxParamA(app_instance, MAKEINTRESOURCEA(SCRIPT_DIALOG_TEMPLATE),
                                dialog->owner, script_dialog_wndproc, (LPARAM)dialog);
    return r != -1;
  }
  // The modeless window is shown only after its "init" event, so a script can fill its controls
  // before it appears.
  HWND window = CreateDialogParamA(app_instance, MAKEINTRESOURCEA(SCRIPT_DIALOG_TEMPLATE),
                                   dialog->owner, script_dialog_wndproc, (LPARAM)dialog);
  if (!window || !script_dialog_is_valid(dialog)) return 0;
  script_dialog_event(dialog, "init", 0);
  // When the "init" event closed the dialog, opening still counts as done.
  if (!script_dialog_is_valid(dialog)) return 1;
  ShowWindow(window, SW_SHOW);
  return 1;
}

int script_dialog_pump(MSG* message) {
  // Called from the message loop for modeless dialogs only (modal ones have their own loop), so
  // they get Tab, Enter and Escape handling. 1 means the message was used.
  for (script_dialog_rec* d = script_dialog_list; d; d = d->next)
    if (!d->modal && d->window && IsDialogMessageA(d->window, message)) return 1;
  return 0;
}

void script_dialog_close_all() {
  // Always takes the head of the list. A modeless dialog is destroyed, and WM_DESTROY removes it.
  // A modal one is told to end and freed at once, with its window cleared. The 500 rounds bound
  // the loop should a head not leave the list.
  for (int round = 0; round < 500 && script_dialog_list; round++) {
    script_dialog_rec* d = script_dialog_list;
    if (d->window && IsWindow(d->window)) {
      if (d->modal) {
        EndDialog(d->window, 0);
        // The modal loop ends later; take it out of the list now.
        d->window = nullptr;
      } else {
        DestroyWindow(d->window);
        continue;
      }
    }
    if (script_dialog_is_valid(d)) script_dialog_free(d);
  }
}

int script_dialog_event_value(const char* name, const script_dialog_rec* dialog, char* out,
                              size_t size) {
  // Only "$dname", "$devent" and "$did" are answered; 0 for another name or an unlisted dialog
  // lets the caller look elsewhere.
  if (!script_dialog_is_valid(dialog)) return 0;
  if (!_stricmp(name, "$dname")) str_copy(out, dialog->name, size);
  else if (!_stricmp(name, "$devent")) str_copy(out, dialog->event_name, size);
  else if (!_stricmp(name, "$did")) snprintf(out, size, "%d", dialog->control_id);
  else return 0;
  return 1;
}

// The controls /filter reads and fills.
namespace {
// Gives the window of a control of a shown dialog, or NULL. The static object below installs it
// into filter_dialog_control when the program's static objects are built.
HWND filter_control(const char* name, int id) {
  script_dialog_rec* d = script_dialog_find(name);
  script_dialog_control* c = d && d->window ? script_dialog_control_by_id(d, id) : nullptr;
  return c ? c->window : nullptr;
}
struct filter_hook {
  filter_hook() { filter_dialog_control = filter_control; }
} filter_hook_installed;
}  // namespace

// ---------------------------------------------------------------- /dialog

namespace {

// Returns what script_error returns, so callers can return it directly.
int command_error(int id, const char* name) {
  char text[TEXT_MAX];
  snprintf(text, sizeof text, string_table_get(id), name);
  return script_error(nullptr, text, nullptr, SCRIPT_ERROR_TEXT);
}

// Creates a dialog from its table. 1 done; else the error is in error_text. Messages come
// from the /dialog set (command 1) or the $dialog set.
int dialog_create(const char* name, const char* table, HWND owner, int modal, int command,
                  char* result_out) {
  // A name must not be empty, must be at most 90 characters and must not be an integer: $dialog(N)
  // reads an integer as an index into the list.
  if (!name[0] || strlen(name) > 90 || integer_text(name)) {
    if (command) return command_error(STR_SD_NAME, name);
    snprintf(error_text, TEXT_MAX, string_table_get(STR_SDI_NAME), name);
    return 0;
  }
  auto in_use = [&]() -> int {
    // /dialog reports through script_error; $dialog leaves the message in error_text.
    if (!script_dialog_find(name)) return 0;
    if (command) return command_error(STR_SD_IN_USE, name), 1;
    snprintf(error_text, TEXT_MAX, string_table_get(STR_SDI_IN_USE), name);
    return 1;
  };
  if (in_use()) return 0;
  script_dialog_rec* d = script_dialog_new(name, table);
  if (!d) return script_error(nullptr, command ? "dialog" : nullptr, nullptr, SCRIPT_ERROR_MEMORY);
  int r = script_dialog_table_parse(d);
  // A table error already left its message in error_text through table_error; only a missing table
  // is reported here.
  if (r <= 0) {
    if (r < 0) {
      if (command) command_error(STR_SD_NO_TABLE, d->table);
      else snprintf(error_text, TEXT_MAX, string_table_get(STR_SDI_NO_TABLE), d->table);
    }
    script_dialog_free(d);
    return 0;
  }
  // The texts of the table may have run scripts: the name is checked again.
  if (in_use()) {
    script_dialog_free(d);
    return 0;
  }
  d->owner = owner;
  d->modal_result = result_out;
  // Linked before opening, because WM_INITDIALOG refuses a record that is not listed.
  script_dialog_rec** tail = &script_dialog_list;
  while (*tail) tail = &(*tail)->next;
  *tail = d;
  if (!script_dialog_open(d, modal)) {
    // Destroying the window runs WM_DESTROY, which frees the record; the record is freed here only
    // if it is still listed.
    if (script_dialog_is_valid(d)) {
      if (d->window && IsWindow(d->window)) DestroyWindow(d->window);
      if (script_dialog_is_valid(d)) script_dialog_free(d);
    }
    if (command) return command_error(STR_SD_CREATION, name);
    snprintf(error_text, TEXT_MAX, string_table_get(STR_SDI_CREATION), name);
    return 0;
  }
  return 1;
}

// "-d" gives no owner, "-a" the top-level window of the active window (the main window when it has
// none), and any other case the main window.
HWND owner_for(const char* group, int has_group) {
  if (has_group && argv_switch_has(group, 'd')) return nullptr;
  if (has_group && argv_switch_has(group, 'a') && active_window) {
    HWND frame = GetAncestor(active_window, GA_ROOT);
    return frame ? frame : main_window;
  }
  return main_window;
}

}  // namespace

int cmd_dialog(char** argv, char*, char*, line_list*, script_file_rec*) {
  int i = 1;
  const char* group = "";
  int has_group = argv[1] && argv_is_switch(argv[1]);
  if (has_group) group = argv_word(argv[i++]);
  if (!argv[i]) return script_error(nullptr, "dialog", nullptr, SCRIPT_ERROR_PARAMETERS);
  char name[SCRIPT_DIALOG_TEXT_MAX + 1];
  str_copy(name, argv_word(argv[i++]), sizeof name);
  auto has = [&](char letter) { return has_group && argv_switch_has(group, letter); };

  // -m creates a modeless dialog first, with the table named by the next word or by the dialog's
  // name, and the other switches then apply to it.
  if (has('m')) {
    char table[SCRIPT_DIALOG_TEXT_MAX + 1];
    str_copy(table, argv[i] ? argv_word(argv[i]) : name, sizeof table);
    if (argv[i]) i++;
    if (!dialog_create(name, table, owner_for(group, has_group), 0, 1, nullptr)) return 0;
  }
  script_dialog_rec* d = script_dialog_find(name);
  if (!d || !d->window) {
    // After -m the dialog may already have closed during its "init" event, which is not an error.
    if (has('m')) return 1;
    return command_error(STR_SD_NAME, name);
  }
  if (has('o')) SetWindowPos(d->window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  if (has('n')) SetWindowPos(d->window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // -k ends the dialog with the result control's text, -c and -x with an empty result. The command
  // returns at once, so later switches are ignored.
  if (has('k') || has('c') || has('x')) {
    if (has('k')) {
      script_dialog_control* r = script_dialog_control_by_id(d, d->result_id);
      control_text(r, d->result, sizeof d->result);
    } else {
      d->result[0] = 0;
    }
    script_dialog_end(d);
    return 1;
  }
  if (has('v')) {
    ShowWindow(d->window, SW_SHOW);
    SetForegroundWindow(d->window);
    SetActiveWindow(d->window);
  }
  if (has('i')) ShowWindow(d->window, SW_MINIMIZE);
  if (has('e')) ShowWindow(d->window, SW_RESTORE);
  // -s takes four integers (x, y, width, height) in pixels with -p, in dialog units with -b, and
  // otherwise in the dialog's own units. The zeroed record only carries that choice into units_of.
  if (has('s')) {
    int v[4];
    int n = 0;
    for (; n < 4 && argv[i]; n++, i++) {
      const char* w = argv_word(argv[i]);
      if (!integer_text(w)) break;
      v[n] = atoi(w);
    }
    if (n < 4) return script_error(nullptr, "dialog", nullptr, SCRIPT_ERROR_PARAMETERS);
    script_dialog_rec probe = {};
    probe.pixels = has('p') ? 1 : has('b') ? 0 : d->pixels;
    units u = units_of(&probe);
    SetWindowPos(d->window, nullptr, u.x(v[0]), u.y(v[1]), u.x(v[2]), u.y(v[3]),
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // -r centres the window on the work area.
  if (has('r')) {
    RECT r, work;
    GetWindowRect(d->window, &r);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    SetWindowPos(d->window, nullptr, work.left + (work.right - work.left - (r.right - r.left)) / 2,
                 work.top + (work.bottom - work.top - (r.bottom - r.top)) / 2, 0, 0,
                 SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  // -t takes its title from all the remaining words.
  if (has('t')) {
    char title[SCRIPT_DIALOG_TEXT_MAX + 1] = "";
    argv_join(i, title, argv, sizeof title);
    str_copy(d->title, title, sizeof d->title);
    SetWindowTextA(d->window, title);
  }
  return 1;
}

// ---------------------------------------------------------------- /did, /didtok

namespace {

// Lists and combo boxes take the same requests under different message numbers; msg_for picks the
// right one.
int is_list(const script_dialog_control* c) {
  return c->keyword == SDK_LIST || c->keyword == SDK_COMBO;
}
UINT msg_for(const script_dialog_control* c, UINT list_msg, UINT combo_msg) {
  return c->keyword == SDK_LIST ? list_msg : combo_msg;
}

int did_error(int id, const char* name, int control) {
  char text[TEXT_MAX];
  snprintf(text, sizeof text, string_table_get(id), name, control);
  return script_error(nullptr, text, nullptr, SCRIPT_ERROR_TEXT);
}

// Edit fields count their lines; other controls give 0, so line-based switches do nothing on them.
int list_count(const script_dialog_control* c) {
  if (is_list(c))
    return (int)SendMessageA(c->window, msg_for(c, LB_GETCOUNT, CB_GETCOUNT), 0, 0);
  if (c->keyword == SDK_EDIT) return (int)SendMessageA(c->window, EM_GETLINECOUNT, 0, 0);
  return 0;
}

// Line n (from 1) of a list, combo box or edit field into out.
int line_text(const script_dialog_control* c, int n, char* out, size_t size) {
  // n counts from 1, and an n outside 1 ... the line count gives 0 with an empty text.
  out[0] = 0;
  if (n < 1 || n > list_count(c)) return 0;
  if (is_list(c)) {
    // The buffer is sized from the line's own length, so the whole line is read before str_copy
    // cuts it to size.
    LRESULT len = SendMessageA(c->window, msg_for(c, LB_GETTEXTLEN, CB_GETLBTEXTLEN), n - 1, 0);
    if (len < 0) return 0;
    std::vector<char> buffer((size_t)len + 1);
    SendMessageA(c->window, msg_for(c, LB_GETTEXT, CB_GETLBTEXT), n - 1, (LPARAM)buffer.data());
    str_copy(out, buffer.data(), size);
    return 1;
  }
  int start = (int)SendMessageA(c->window, EM_LINEINDEX, n - 1, 0);
  int len = (int)SendMessageA(c->window, EM_LINELENGTH, start, 0);
  // EM_GETLINE reads its capacity from the first WORD of the buffer, so the buffer holds at least
  // a WORD even for an empty line. The count it returns is clamped to the line's length before the
  // text is ended.
  std::vector<char> buffer((size_t)len + 2 > sizeof(WORD) ? (size_t)len + 2 : sizeof(WORD));
  *(WORD*)buffer.data() = (WORD)(len + 1);
  int got = (int)SendMessageA(c->window, EM_GETLINE, n - 1, (LPARAM)buffer.data());
  if (got < 0) got = 0;
  if (got > len) got = len;
  buffer[got] = 0;
  str_copy(out, buffer.data(), size);
  return 1;
}

void list_select(script_dialog_control* c, int n, int on) {
  // A combo box or single-selection list selects line n, or clears the selection when on is 0. A
  // multi-selection list turns line n alone on or off.
  if (c->keyword == SDK_COMBO) {
    SendMessageA(c->window, CB_SETCURSEL, on ? n - 1 : (WPARAM)-1, 0);
  } else if (GetWindowLongA(c->window, GWL_STYLE) & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL)) {
    SendMessageA(c->window, LB_SETSEL, on, n - 1);
  } else {
    SendMessageA(c->window, LB_SETCURSEL, on ? n - 1 : (WPARAM)-1, 0);
  }
}

void text_add(script_dialog_control* c, const char* text, int at) {
  // at counts from 0; a negative at appends. For an edit field the text goes before line at
  // followed by a line break, or is appended after a break when the field is not empty: "a\r\nb"
  // plus "c" gives "a\r\nb\r\nc".
  if (is_list(c)) {
    SendMessageA(c->window, msg_for(c, LB_INSERTSTRING, CB_INSERTSTRING), at < 0 ? (WPARAM)-1 : at,
                 (LPARAM)text);
    return;
  }
  if (c->keyword == SDK_EDIT) {
    int length = GetWindowTextLengthA(c->window);
    int index = length;
    std::string piece = text;
    if (at >= 0 && at < list_count(c)) {
      index = (int)SendMessageA(c->window, EM_LINEINDEX, at, 0);
      piece += "\r\n";
    } else if (length > 0) {
      piece = "\r\n" + piece;
    }
    SendMessageA(c->window, EM_SETSEL, index, index);
    SendMessageA(c->window, EM_REPLACESEL, FALSE, (LPARAM)piece.c_str());
  }
}

void line_delete(script_dialog_control* c, int n) {
  if (n < 1 || n > list_count(c)) return;
  if (is_list(c)) {
    SendMessageA(c->window, msg_for(c, LB_DELETESTRING, CB_DELETESTRING), n - 1, 0);
    return;
  }
  if (c->keyword == SDK_EDIT) {
    int start = (int)SendMessageA(c->window, EM_LINEINDEX, n - 1, 0);
    int next = n < list_count(c) ? (int)SendMessageA(c->window, EM_LINEINDEX, n, 0)
                                 : GetWindowTextLengthA(c->window);
    if (n == list_count(c) && start > 0) start -= 2;   // the line break before it
    if (start < 0) start = 0;
    SendMessageA(c->window, EM_SETSEL, start, next);
    SendMessageA(c->window, EM_REPLACESEL, FALSE, (LPARAM)"");
  }
}

}  // namespace

int cmd_did(char** argv, char*, char*, int code) {
  const char* command = code ? "didtok" : "did";
  int i = 1;
  const char* group = "";
  // /didtok (nonzero code) takes no switches; it needs a name, an id, a character code and a text.
  int has_group = !code && argv[1] && argv_is_switch(argv[1]);
  if (has_group) group = argv_word(argv[i++]);
  if (!argv[i] || !argv[i + 1]) return script_error(nullptr, command, nullptr, SCRIPT_ERROR_PARAMETERS);
  char name[SCRIPT_DIALOG_TEXT_MAX + 1];
  str_copy(name, argv_word(argv[i++]), sizeof name);
  script_dialog_rec* d = script_dialog_find(name);
  if (!d || !d->window) {
    char text[TEXT_MAX];
    snprintf(text, sizeof text, string_table_get(STR_DID_NAME), name);
    return script_error(nullptr, text, nullptr, SCRIPT_ERROR_TEXT);
  }
  const char* id_word = argv_word(argv[i++]);
  // An id that is not an integer reads as 0, which no control has.
  int id = integer_text(id_word) ? atoi(id_word) : 0;
  script_dialog_control* c = script_dialog_control_by_id(d, id);
  // An id that names no control may still name a tab page.
  int tab_slot = tab_slot_of(d, id);
  if (!c && tab_slot >= SCRIPT_DIALOG_TABS) return did_error(STR_DID_ID, name, id);
  auto has = [&](char letter) { return has_group && argv_switch_has(group, letter); };

  if (code) {
    // /didtok name id code text
    if (!c || !argv[i]) return script_error(nullptr, command, nullptr, SCRIPT_ERROR_PARAMETERS);
    // The separator is a character code: with 44, "a,b,,c" adds "a", "b" and "c", since empty
    // pieces are skipped.
    int separator = atoi(argv_word(argv[i++]));
    char text[TEXT_MAX + 1] = "";
    argv_join(i, text, argv, sizeof text);
    if (!is_list(c) && c->keyword != SDK_EDIT) return 1;
    // Busy and redraw off while filling, so the additions raise no events and the control is drawn
    // once at the end.
    d->busy = 1;
    SendMessageA(c->window, WM_SETREDRAW, FALSE, 0);
    std::string piece;
    for (const char* p = text;; p++) {
      if (!*p || (unsigned char)*p == (unsigned)separator) {
        if (!piece.empty()) text_add(c, piece.c_str(), -1);
        piece.clear();
        if (!*p) break;
      } else {
        piece += *p;
      }
    }
    SendMessageA(c->window, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(c->window, nullptr, TRUE);
    // Busy is cleared only if the dialog survived.
    if (script_dialog_is_valid(d)) d->busy = 0;
    return 1;
  }

  // A tab page: its title, or -f selects it.
  if (!c) {
    char text[TEXT_MAX + 1] = "";
    argv_join(i, text, argv, sizeof text);
    if (has('f') && d->tab_window) {
      TabCtrl_SetCurSel(d->tab_window, tab_slot);
      tabs_show(d);
    }
    if (text[0]) {
      str_copy(d->tabs[tab_slot].text, text, sizeof d->tabs[tab_slot].text);
      TCITEMA tab = {};
      tab.mask = TCIF_TEXT;
      tab.pszText = d->tabs[tab_slot].text;
      if (d->tab_window) SendMessageA(d->tab_window, TCM_SETITEMA, tab_slot, (LPARAM)&tab);
    }
    return 1;
  }

  // A line number must follow the id for -i, -o and -d, and for -c or -u on a list.
  int needs_n = has('i') || has('o') || has('d') || (is_list(c) && (has('c') || has('u')));
  int n = 0;
  if (needs_n) {
    if (!argv[i] || !integer_text(argv_word(argv[i])))
      return script_error(nullptr, command, nullptr, SCRIPT_ERROR_PARAMETERS);
    n = atoi(argv_word(argv[i++]));
  }
  char text[TEXT_MAX + 1] = "";
  argv_join(i, text, argv, sizeof text);

  // Busy, so the changes below raise no events.
  d->busy = 1;
  if (has('f')) {
    if (c->tab_slot < SCRIPT_DIALOG_TABS && d->tab_window) {
      TabCtrl_SetCurSel(d->tab_window, c->tab_slot);
      tabs_show(d);
    }
    SetFocus(c->window);
  }
  if (has('e')) EnableWindow(c->window, TRUE);
  if (has('b')) EnableWindow(c->window, FALSE);
  // -v shows the control at once unless it is on a tab page that is not selected; the flag lets
  // tabs_show show it with its page.
  if (has('v')) {
    c->visible = 1;
    if (c->tab_slot >= SCRIPT_DIALOG_TABS || c->tab_slot == d->tab_selected)
      ShowWindow(c->window, SW_SHOW);
  }
  if (has('h')) {
    c->visible = 0;
    ShowWindow(c->window, SW_HIDE);
  }
  if (c->keyword == SDK_EDIT) {
    if (has('m')) SendMessageA(c->window, EM_SETREADONLY, TRUE, 0);
    if (has('n')) SendMessageA(c->window, EM_SETREADONLY, FALSE, 0);
  }
  if (has('r')) {
    if (is_list(c)) SendMessageA(c->window, msg_for(c, LB_RESETCONTENT, CB_RESETCONTENT), 0, 0);
    else SetWindowTextA(c->window, "");
    c->edited = 0;
  }
  // On a list, -c selects line n and -u (with or without -c) clears it. On a check box or radio
  // button, -c with -u sets the third state, -c checks and -u unchecks.
  if (has('c') || has('u')) {
    if (is_list(c)) {
      list_select(c, n, has('c') && !has('u'));
    } else if (c->keyword == SDK_CHECK || c->keyword == SDK_RADIO) {
      WPARAM state = has('c') && has('u') ? BST_INDETERMINATE : has('c') ? BST_CHECKED : BST_UNCHECKED;
      SendMessageA(c->window, BM_SETCHECK, state, 0);
    }
  }
  // -d runs before the additions, and -o replaces line n by deleting it and inserting at the same
  // place. An n outside the lines makes -o append.
  if (has('d')) line_delete(c, n);
  if (has('a')) text_add(c, text, -1);
  else if (has('i')) text_add(c, text, n - 1 < 0 ? 0 : n - 1);
  else if (has('o')) {
    if (n >= 1 && n <= list_count(c)) {
      line_delete(c, n);
      text_add(c, text, n - 1);
    } else {
      text_add(c, text, -1);
    }
  } else if (text[0] || (!has_group)) {
    if (!has('d') && !has('r') && (text[0] || !has_group)) {
      // An icon control takes the text as an image file; a failed load keeps its old image and is
      // reported.
      if (c->keyword == SDK_ICON_CONTROL) {
        if (!control_image_load(d, c, text, 0)) {
          d->busy = 0;
          char message[TEXT_MAX];
          snprintf(message, sizeof message, string_table_get(STR_DID_LOAD), name, text);
          return script_error(nullptr, message, nullptr, SCRIPT_ERROR_TEXT);
        }
      } else if (!is_list(c) || c->keyword == SDK_COMBO) {
        SetWindowTextA(c->window, text);
        c->edited = 0;
      }
    }
  }
  // -t makes the button the default, and the old default button gets the plain push style back.
  if (has('t') && c->keyword == SDK_BUTTON) {
    script_dialog_control* old = script_dialog_control_by_id(d, d->default_id);
    if (old && old != c) SendMessageA(old->window, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    d->default_id = c->id;
    SendMessageA(d->window, DM_SETDEFID, c->id + SCRIPT_DIALOG_ID_OFFSET, 0);
    SendMessageA(c->window, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  }
  if (script_dialog_is_valid(d)) d->busy = 0;
  return 1;
}

// ---------------------------------------------------------------- $dialog

namespace {

void number_out(char* result, long long v) {
  snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%lld", v);
}
void truth_out(char* result, int v) { str_copy(result, v ? "$true" : "$false", IDENTIFIER_VALUE_MAX + 1); }

// Gives the table id of a control window. The edit part of a combo box counts as the combo box,
// and a window with an id below the offset gives 0.
int control_id_of(const script_dialog_rec* d, HWND w) {
  if (!w) return 0;
  int id = GetDlgCtrlID(w);
  if (GetParent(w) != d->window) {
    HWND parent = GetParent(w);   // the edit part of a combo box
    if (parent && GetParent(parent) == d->window) id = GetDlgCtrlID(parent);
  }
  return id >= SCRIPT_DIALOG_ID_OFFSET ? id - SCRIPT_DIALOG_ID_OFFSET : 0;
}

void dialog_property(script_dialog_rec* d, const char* p, char* result) {
  RECT r;
  const size_t size = IDENTIFIER_VALUE_MAX + 1;
  result[0] = 0;
  // With no property the value is the dialog's name.
  if (!p) {
    str_copy(result, d->name, size);
    return;
  }
  // x, y, w and h are the window's screen rectangle in pixels; cw and ch are the client area's
  // size.
  GetWindowRect(d->window, &r);
  if (!_stricmp(p, "x")) number_out(result, r.left);
  else if (!_stricmp(p, "y")) number_out(result, r.top);
  else if (!_stricmp(p, "w")) number_out(result, r.right - r.left);
  else if (!_stricmp(p, "h")) number_out(result, r.bottom - r.top);
  else if (!_stricmp(p, "cw") || !_stricmp(p, "ch")) {
    GetClientRect(d->window, &r);
    number_out(result, !_stricmp(p, "cw") ? r.right : r.bottom);
  } else if (!_stricmp(p, "title")) GetWindowTextA(d->window, result, (int)size);
  else if (!_stricmp(p, "modal")) truth_out(result, d->modal);
  else if (!_stricmp(p, "table")) str_copy(result, d->table, size);
  else if (!_stricmp(p, "ok")) number_out(result, d->ok_id);
  else if (!_stricmp(p, "cancel")) number_out(result, d->cancel_id);
  else if (!_stricmp(p, "result")) number_out(result, d->result_id);
  else if (!_stricmp(p, "focus")) {
    HWND focus = GetFocus();
    number_out(result, focus && IsChild(d->window, focus) ? control_id_of(d, focus) : 0);
  } else if (!_stricmp(p, "active")) {
    HWND active = GetActiveWindow();
    truth_out(result, active == d->window || IsChild(d->window, active));
  } else if (!_stricmp(p, "tab")) {
    // The table id of the selected page, or 0 with no tab control.
    int slot = d->tab_window ? TabCtrl_GetCurSel(d->tab_window) : -1;
    number_out(result, slot >= 0 && slot < SCRIPT_DIALOG_TABS ? d->tabs[slot].id : 0);
  } else if (!_stricmp(p, "hwnd")) number_out(result, (long long)(INT_PTR)d->window);
}

int id_error_text(int id, const char* name) {
  snprintf(error_text, TEXT_MAX, string_table_get(id), name);
  return 0;
}

}  // namespace

int id_dialog(ID_HANDLER_ARGS) {
  // $dialog(N) gives the name of the N-th dialog in the list, with $dialog(0) the count.
  // $dialog(name) with a property reads a shown dialog. $dialog(name, table[, parent]) opens a
  // modal dialog and gives its result.
  int r = id_params_step(window, first, word, work_a, work_b, 3, 1, 3);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  const char* p1 = identifier_param_text(word, 1);
  if (word->w2 == 1) {
    if (integer_text(p1)) {
      long n = atol(p1);
      int count = 0;
      script_dialog_rec* found = nullptr;
      for (script_dialog_rec* d = script_dialog_list; d; d = d->next)
        if (++count == n) found = d;
      if (n == 0) number_out(result, count);
      else if (found) str_copy(result, found->name, IDENTIFIER_VALUE_MAX + 1);
    } else {
      script_dialog_rec* d = script_dialog_find(p1);
      if (d && d->window) dialog_property(d, identifier_property(word), result);
    }
    identifier_params_drop(first, word);
    return 2;
  }
  // Modal: not from inside an event.
  if (run && (run->frame || run->source_mode == 1)) {
    str_copy(error_text, string_table_get(STR_SDI_IN_EVENT), TEXT_MAX);
    return 0;
  }
  char name[100], table[100];
  str_copy(name, p1, sizeof name);
  // A name of 100 characters or more is refused here; dialog_create then allows at most 90.
  if (strlen(p1) >= sizeof name) return id_error_text(STR_SDI_NAME, p1);
  str_copy(table, identifier_param_text(word, 2), sizeof table);
  HWND owner = main_window;
  // The parent is "-d" (no owner), "-a" (the active window's top-level window) or the name of a
  // dialog. An unknown name keeps the main window.
  if (word->w2 >= 3) {
    const char* parent = identifier_param_text(word, 3);
    if (!_stricmp(parent, "-d")) owner = nullptr;
    else if (!_stricmp(parent, "-a") && active_window) owner = GetAncestor(active_window, GA_ROOT);
    else if (script_dialog_rec* d = script_dialog_find(parent)) owner = d->window;
  }
  char value[SCRIPT_DIALOG_TEXT_MAX + 1] = "";
  // dialog_create returns only when the modal dialog has closed; WM_DESTROY has by then copied its
  // result into value.
  if (!dialog_create(name, table, owner, 1, 0, value)) return 0;
  str_copy(result, value, IDENTIFIER_VALUE_MAX + 1);
  identifier_params_drop(first, word);
  return 2;
}

// ---------------------------------------------------------------- $did, $didwm, $didtok

namespace {

// The menu item of a dialog with that table id: its menu into *menu.
int menu_item_find(script_dialog_rec* d, int id, HMENU* menu) {
  // Each popup menu is asked for the command; -1 means it is not in that menu. An item placed
  // directly on the bar belongs to no menu record, so it is not found.
  UINT command = (UINT)(id + SCRIPT_DIALOG_ID_OFFSET);
  for (script_dialog_menu* m = d->menus; m; m = m->next) {
    if (GetMenuState(m->menu, command, MF_BYCOMMAND) != (UINT)-1) {
      *menu = m->menu;
      return 1;
    }
  }
  return 0;
}

int selected_line(const script_dialog_control* c, int nth) {
  // Lines count from 1, and 0 means none (no selection gives -1 + 1). In a multi-selection list it
  // gives the nth selected line, and 0 when n exceeds the count of selected lines.
  if (c->keyword == SDK_COMBO) return (int)SendMessageA(c->window, CB_GETCURSEL, 0, 0) + 1;
  LONG style = GetWindowLongA(c->window, GWL_STYLE);
  if (style & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL)) {
    int count = (int)SendMessageA(c->window, LB_GETSELCOUNT, 0, 0);
    if (count <= 0) return 0;
    if (nth < 1) nth = 1;
    if (nth > count) return 0;
    std::vector<int> lines((size_t)count);
    SendMessageA(c->window, LB_GETSELITEMS, count, (LPARAM)lines.data());
    return lines[(size_t)nth - 1] + 1;
  }
  return (int)SendMessageA(c->window, LB_GETCURSEL, 0, 0) + 1;
}

void control_property(script_dialog_rec* d, script_dialog_control* c, const char* p, int n,
                      int has_n, char* result) {
  const size_t size = IDENTIFIER_VALUE_MAX + 1;
  char text[SCRIPT_DIALOG_TEXT_MAX + 1] = "";
  // In a list the text is line n, or the selected line; a combo box with nothing selected gives
  // its edit text. An edit field with n gives line n; everything else gives the window text.
  auto the_text = [&]() {
    if (is_list(c)) {
      int line = has_n ? n : selected_line(c, 1);
      if (c->keyword == SDK_COMBO && !has_n && line < 1) control_text(c, text, sizeof text);
      else line_text(c, line, text, sizeof text);
    } else if (c->keyword == SDK_EDIT && has_n) {
      line_text(c, n, text, sizeof text);
    } else {
      control_text(c, text, sizeof text);
    }
  };
  if (!p || !_stricmp(p, "text")) {
    the_text();
    str_copy(result, text, size);
  } else if (!_stricmp(p, "len")) {
    the_text();
    number_out(result, (long long)strlen(text));
  } else if (!_stricmp(p, "lines")) {
    number_out(result, list_count(c));
  } else if (!_stricmp(p, "sel")) {
    // A scroll bar gives its position, a list the nth selected line; other controls give nothing.
    if (c->keyword == SDK_SCROLL) number_out(result, GetScrollPos(c->window, SB_CTL));
    else if (is_list(c)) number_out(result, selected_line(c, has_n ? n : 1));
  } else if (!_stricmp(p, "seltext")) {
    // An edit field gives its selected text, cut from the window text; a list gives its selected
    // line.
    if (c->keyword == SDK_EDIT) {
      DWORD start = 0, end = 0;
      SendMessageA(c->window, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
      int length = GetWindowTextLengthA(c->window);
      std::vector<char> all((size_t)length + 1);
      GetWindowTextA(c->window, all.data(), length + 1);
      if (end > (DWORD)length) end = (DWORD)length;
      if (start < end) {
        std::string s(all.data() + start, end - start);
        str_copy(result, s.c_str(), size);
      }
    } else if (is_list(c)) {
      line_text(c, selected_line(c, 1), text, sizeof text);
      str_copy(result, text, size);
    }
  } else if (!_stricmp(p, "selstart") || !_stricmp(p, "selend")) {
    // Offsets count characters from 0; controls other than edit fields give 0.
    DWORD start = 0, end = 0;
    if (c->keyword == SDK_EDIT) SendMessageA(c->window, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    number_out(result, !_stricmp(p, "selstart") ? start : end);
  } else if (!_stricmp(p, "state")) {
    if (is_list(c)) {
      int line = has_n ? n : 1;
      int on;
      if (c->keyword == SDK_COMBO)
        on = (int)SendMessageA(c->window, CB_GETCURSEL, 0, 0) == line - 1;
      else if (GetWindowLongA(c->window, GWL_STYLE) & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL))
        on = SendMessageA(c->window, LB_GETSEL, line - 1, 0) > 0;
      else
        on = (int)SendMessageA(c->window, LB_GETCURSEL, 0, 0) == line - 1;
      number_out(result, on ? 1 : 0);
    } else {
      LRESULT state = SendMessageA(c->window, BM_GETCHECK, 0, 0);
      number_out(result, state == BST_CHECKED ? 1 : state == BST_INDETERMINATE ? 2 : 0);
    }
  } else if (!_stricmp(p, "enabled")) {
    truth_out(result, IsWindowEnabled(c->window));
  } else if (!_stricmp(p, "visible")) {
    truth_out(result, IsWindowVisible(c->window));
  } else if (!_stricmp(p, "edited")) {
    truth_out(result, c->keyword == SDK_EDIT && c->edited);
  } else if (!_stricmp(p, "next") || !_stricmp(p, "prev")) {
    // The id of the next or previous control in the tab order, 0 for a window without a table id.
    HWND w = GetNextDlgTabItem(d->window, c->window, !_stricmp(p, "prev"));
    number_out(result, control_id_of(d, w));
  }
}

// The dialog and control of $did, $didwm and $didtok; 0 after an identifier error.
// *c is NULL when the id names a menu item (*menu set) or nothing.
int did_target(line_list* word, script_dialog_rec** d, script_dialog_control** c, int* id) {
  // An id outside 1 ... SCRIPT_DIALOG_ID_MAX is an identifier error. An unknown dialog is not: d
  // and c are then NULL and the value stays empty.
  const char* id_text = identifier_param_text(word, 2);
  *id = integer_text(id_text) ? atoi(id_text) : 0;
  if (*id < 1 || *id > SCRIPT_DIALOG_ID_MAX)
    return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
  *d = script_dialog_find(identifier_param_text(word, 1));
  *c = *d && (*d)->window ? script_dialog_control_by_id(*d, *id) : nullptr;
  return 1;
}

}  // namespace

int id_did(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 3, 2, 3);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  script_dialog_rec* d;
  script_dialog_control* c;
  int id;
  if (!did_target(word, &d, &c, &id)) return 0;
  const char* p = identifier_property(word);
  int has_n = word->w2 >= 3;
  int n = has_n ? atoi(identifier_param_text(word, 3)) : 0;
  // A control answers with control_property. Otherwise the id may be a menu item (its text,
  // "state" 1 when checked, "enabled") or a tab page (its text).
  if (c) {
    control_property(d, c, p, n, has_n, result);
  } else if (d && d->window) {
    HMENU menu = nullptr;
    int slot = tab_slot_of(d, id);
    if (menu_item_find(d, id, &menu)) {
      UINT state = GetMenuState(menu, (UINT)(id + SCRIPT_DIALOG_ID_OFFSET), MF_BYCOMMAND);
      if (p && !_stricmp(p, "state")) number_out(result, (state & MF_CHECKED) ? 1 : 0);
      else if (p && !_stricmp(p, "enabled")) number_out(result, (state & (MF_GRAYED | MF_DISABLED)) ? 0 : 1);
      else GetMenuStringA(menu, (UINT)(id + SCRIPT_DIALOG_ID_OFFSET), result, IDENTIFIER_VALUE_MAX + 1, MF_BYCOMMAND);
    } else if (slot < SCRIPT_DIALOG_TABS && (!p || !_stricmp(p, "text"))) {
      str_copy(result, d->tabs[slot].text, IDENTIFIER_VALUE_MAX + 1);
    }
  }
  identifier_params_drop(first, word);
  return 2;
}

int id_didwm(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 4, 3, 4);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  script_dialog_rec* d;
  script_dialog_control* c;
  int id;
  if (!did_target(word, &d, &c, &id)) return 0;
  if (c && is_list(c)) {
    const char* mask = identifier_param_text(word, 3);
    // Searches from line N (the fourth parameter, at least 1) for the first line matching the
    // wildcard mask. It gives the line number, 0 when none matches or for a control that is not a
    // list, and nothing for an unknown one.
    int from = word->w2 >= 4 ? atoi(identifier_param_text(word, 4)) : 1;
    if (from < 1) from = 1;
    int found = 0, count = list_count(c);
    char text[SCRIPT_DIALOG_TEXT_MAX + 1];
    for (int line = from; line <= count && !found; line++)
      if (line_text(c, line, text, sizeof text) && wildcard_match(mask, text, 0)) found = line;
    number_out(result, found);
  } else if (c) {
    number_out(result, 0);
  }
  identifier_params_drop(first, word);
  return 2;
}

int id_didtok(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 3, 2, 3);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  script_dialog_rec* d;
  script_dialog_control* c;
  int id;
  if (!did_target(word, &d, &c, &id)) return 0;
  if (c && (is_list(c) || (c->keyword == SDK_EDIT))) {
    // The lines are joined with the character of the code, 44 (a comma) when none is given or the
    // code is below 1: lines "a" and "bc" give "a,bc".
    int code = word->w2 >= 3 ? atoi(identifier_param_text(word, 3)) : 44;
    if (code < 1) code = 44;
    std::string joined;
    char text[SCRIPT_DIALOG_TEXT_MAX + 1];
    int count = list_count(c);
    for (int line = 1; line <= count; line++) {
      line_text(c, line, text, sizeof text);
      size_t extra = strlen(text) + (joined.empty() ? 0 : 1);
      // Joining stops before a line that would take the value past IDENTIFIER_VALUE_MAX, so no
      // line is cut in half.
      if (joined.size() + extra > (size_t)IDENTIFIER_VALUE_MAX) break;
      if (line > 1) joined += (char)code;
      joined += text;
    }
    str_copy(result, joined.c_str(), IDENTIFIER_VALUE_MAX + 1);
  }
  identifier_params_drop(first, word);
  return 2;
}
