/*
 * Keeps the list of remote files headed by remote_files (one users file, one variables file and
 * the script files) and loads, replaces, unloads, saves and reloads them, recording their paths
 * under the "rfiles" ini section. Loading a script file classifies its lines into fields of
 * line_list (kind, brace depth, group state, links to the next definition and group header). It
 * then rebuilds the indexes that depend on that kind of file. event_index_build turns the
 * classified lines into one node chain per event code, and script_init_events_run walks those
 * chains to run LOAD and START lines of files whose init is pending. script_lists_generation rises
 * whenever files or indexes are rebuilt, so a walk can tell that the commands it ran changed the
 * lists under it.
 */
#include "remote/script_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/app.h"
#include "core/dialog.h"
#include "core/settings.h"
#include "core/util.h"
#include "remote/events.h"
#include "script/alias.h"
#include "script/command.h"
#include "script/list_files.h"
#include "script/variables.h"
#include "ui/popup_menu.h"

// One chain per event code, in file-list order and then line order; its nodes are freed and made
// again by each event_index_build.
event_index_node* event_index_table[EVENT_CODE_COUNT];
unsigned script_lists_generation = 0;
// 1 unless the ini's "warn"/"script" value is "off"; while set, a LOAD run asks the user before
// its first command.
int script_warning = 1;

namespace {

// The dialog that asks before the initialization commands of new scripts run.
constexpr int SCRIPT_WARNING_DIALOG = 830;
// An "on" line's event name is copied at most this long before it is looked up.
constexpr int EVENT_NAME_MAX = 18;   // event names are looked up cut to this length
constexpr int GROUP_NAME_MAX = 90;

// Set during script_files_load_all so that each script_file_load skips the alias and event index
// builds, which run once at the end.
int bulk_loading = 0;
// The position of the editor's current file as recorded by script_files_save_list;
// script_files_load_all gives the flag back to the file at that position.
int editor_current_index = 0;

const char* section_of(int kind) {
  switch (kind) {
    case SCRIPT_FILE_USERS: return "[users]";
    case SCRIPT_FILE_VARIABLES: return "[variables]";
    default: return "[script]";
  }
}

// Lowers ASCII capitals only, in place.
void text_lower(char* text) {
  for (; *text; text++)
    if (*text >= 'A' && *text <= 'Z') *text = (char)(*text + 32);
}

const char* skip_blanks(const char* text) {
  while (*text == ' ') text++;
  return text;
}

// 1 when the text begins with the word (ignoring case) followed by a blank or the end.
int begins_word(const char* text, const char* word) {
  size_t n = strlen(word);
  return !_strnicmp(text, word, n) && (text[n] == ' ' || !text[n]);
}

// -1 when the file is not in the list.
int position_of(const script_file_rec* file) {
  int position = 0;
  for (const script_file_rec* f = remote_files; f; f = f->next, position++)
    if (f == file) return position;
  return -1;
}

// Does nothing when the file is not linked; the unlinked file's next is cleared.
void unlink_file(script_file_rec* file) {
  for (script_file_rec** at = &remote_files; *at; at = &(*at)->next)
    if (*at == file) {
      *at = file->next;
      file->next = nullptr;
      return;
    }
}

// Links a file at a 0-based place in the list (-1 or past the end: at the end).
void link_at(script_file_rec* file, int place) {
  // Steps over `place` links, so with the list A, B, C a place of 2 puts the file before C; a
  // negative place never reaches 0 and runs to the end.
  script_file_rec** at = &remote_files;
  while (*at && place != 0) {
    at = &(*at)->next;
    place--;
  }
  file->next = *at;
  *at = file;
}

void file_free(script_file_rec* file) {
  line_list_free(file->lines);
  free(file);
}

// The "Commands" menu of the menu bar follows the scripts' "menu" sections for it: it is
// built again when a script names the menu bar, or when the menu is there (its lines may
// have gone).
void menubar_follow_scripts() {
  // Without a main window, or while closing, there is no menu bar to rebuild.
  if (!main_window || closing) return;
  if (popup_menu_bar || popup_menu_scripts_name(POPUP_MENUBAR)) popup_menu_show(POPUP_MENUBAR, 0);
}

// The indexes that depend on a kind of remote file.
void indexes_rebuild(int kind) {
  // Raised for every kind, so walkers notice even a users file change.
  script_lists_generation++;
  if (kind == SCRIPT_FILE_VARIABLES) var_index_build();
  // While bulk loading, the alias and event indexes and the menu bar wait for
  // script_files_load_all to build them once.
  if (kind == SCRIPT_FILE_SCRIPT && !bulk_loading) {
    alias_index_build();
    event_index_build();
    menubar_follow_scripts();
  }
}

// The event name of an "on" line after its "on " (and the code it maps to), -1 when the line
// has no level field or no known name.
int on_line_code(const char* text) {
  // Skips an optional "me:" and the level field up to the first colon; for "1:TEXT:*:#:{" the name
  // is "TEXT", ended by the next colon.
  text = skip_blanks(text);
  if (!_strnicmp(text, "me:", 3)) text = skip_blanks(text + 3);
  const char* colon = strchr(text, ':');
  if (!colon) return -1;
  const char* name = skip_blanks(colon + 1);
  char word[EVENT_NAME_MAX + 1];
  size_t n = 0;
  // The name also ends at a brace or blank, so "1:TEXT{" still yields "TEXT".
  while (name[n] && name[n] != ':' && name[n] != '{' && name[n] != ' ' && n < EVENT_NAME_MAX) {
    word[n] = name[n];
    n++;
  }
  word[n] = 0;
  // A name longer than the limit is cut, and so unknown unless the cut text is a name.
  if (!n) return -1;
  return event_code_of(word);
}

// Raw, on and ctcp lines: their command block opens with a "{" right after a field.
int event_like(int kind) {
  return kind == SCRIPT_KIND_RAW || kind == SCRIPT_KIND_ON || kind == SCRIPT_KIND_CTCP;
}

// The text with every "{" standing apart as a word, for counting the braces of an event line
// ("on 1:TEXT:*:#:{" opens a block as "on 1:TEXT:*:#: {" would).
std::string braces_apart(const char* text) {
  // Puts blanks around each brace that lacks them: "#:{" becomes "#: {" and "{echo" becomes "{
  // echo", so that script_brace_depth counts the brace.
  std::string out;
  for (const char* p = text; *p; p++) {
    if (*p == '{') {
      if (!out.empty() && out.back() != ' ') out += ' ';
      out += '{';
      if (p[1] && p[1] != ' ') out += ' ';
    } else {
      out += *p;
    }
  }
  return out;
}

// Yes ends with IDYES; No, Cancel and closing the window all end with IDNO.
INT_PTR CALLBACK warning_procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      dialog_place(dialog, 0);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDYES || LOWORD(wParam) == IDNO || LOWORD(wParam) == IDCANCEL)
        EndDialog(dialog, LOWORD(wParam) == IDYES ? IDYES : IDNO);
      return TRUE;
    case WM_CLOSE:
      EndDialog(dialog, IDNO);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

// ---------------------------------------------------------------- lines

int script_line_group_enabled(const line_list* line) { return line && line->w3 == 0; }

// Returns SCRIPT_KIND_OTHER unless the line is "#name on", "#name off" or "#name end" with nothing
// after, and 0 for an on or off header while current_group is already open. name_out gets the text
// before the first blank, the "#" included, cut to 90 characters: "#away on" gives GROUP_ON and
// "#away".
int script_group_header(const char* text, const char* current_group, char* name_out) {
  if (name_out) name_out[0] = 0;
  text = skip_blanks(text ? text : "");
  if (*text != '#') return SCRIPT_KIND_OTHER;
  const char* blank = strchr(text, ' ');
  if (!blank) return SCRIPT_KIND_OTHER;
  const char* word = skip_blanks(blank);
  int kind;
  if (begins_word(word, "on")) kind = SCRIPT_KIND_GROUP_ON;
  else if (begins_word(word, "off")) kind = SCRIPT_KIND_GROUP_OFF;
  else if (begins_word(word, "end")) kind = SCRIPT_KIND_GROUP_END;
  else return SCRIPT_KIND_OTHER;
  // "on" has two letters and "off" and "end" three; any text after the word makes the line no
  // header.
  const char* after = skip_blanks(word + (kind == SCRIPT_KIND_GROUP_ON ? 2 : 3));
  if (*after) return SCRIPT_KIND_OTHER;
  if (kind != SCRIPT_KIND_GROUP_END && current_group && current_group[0]) return 0;
  if (name_out) {
    size_t n = (size_t)(blank - text);
    if (n > GROUP_NAME_MAX) n = GROUP_NAME_MAX;
    memcpy(name_out, text, n);
    name_out[n] = 0;
  }
  return kind;
}

// Fills each line's fields: tag is the kind, w9 the brace depth before the line, w3 the group's
// off state in force, w10 the owning file, w2 the caret flag, w4 a raw number or an event's first
// letter, w11 the next definition and w12 the next group header. Lines inside a block only carry
// the depth forward.
void script_lines_classify(script_file_rec* file) {
  if (!file) return;
  int depth = 0;
  int group_off = 0;
  char group[GROUP_NAME_MAX + 1] = "";
  line_list* last_definition = nullptr;
  line_list* last_header = nullptr;
  for (line_list* l = file->lines; l; l = l->next) {
    l->w2 = 0;
    l->tag = 0;
    l->w4 = 0;
    l->w11 = 0;
    l->w12 = 0;
    // Set before the line is read, so a group header itself keeps the state of the lines before
    // it.
    l->w3 = group_off;
    l->w10 = (intptr_t)file;
    l->w9 = depth;
    const char* text = l->text ? l->text : "";
    if (depth != 0) {
      depth = script_brace_depth(text, depth);
      if (depth < 0) depth = 0;
      continue;
    }
    text = skip_blanks(text);
    // Blank, ";" and "rem" lines stay untagged and open no block.
    if (!*text || *text == ';' || begins_word(text, "rem")) continue;
    int kind;
    if (!_strnicmp(text, "raw ", 4)) {
      kind = SCRIPT_KIND_RAW;
      const char* number = skip_blanks(text + 4);
      if (*number >= '0' && *number <= '9') {
        long value = strtol(number, nullptr, 10);
        // Only a raw number from 1 to 99999 is kept in w4; any other number leaves 0.
        l->w4 = value > 0 && value < 100000 ? value : 0;
      }
    } else if (!_strnicmp(text, "on ", 3) || !_strnicmp(text, "ctcp ", 5)) {
      kind = (text[0] == 'o' || text[0] == 'O') ? SCRIPT_KIND_ON : SCRIPT_KIND_CTCP;
      const char* p = skip_blanks(text + (kind == SCRIPT_KIND_ON ? 3 : 5));
      if (!_strnicmp(p, "me:", 3)) p = skip_blanks(p + 3);
      const char* colon = strchr(p, ':');
      if (colon) {
        // A "^" in the level field, before the first colon, sets w2.
        if (memchr(p, '^', (size_t)(colon - p))) l->w2 = 1;
        const char* name = skip_blanks(colon + 1);
        char c = *name;
        // w4 gets the event name's first letter in capitals: "on 1:text:..." stores 'T'; a name
        // starting with no letter leaves 0.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) l->w4 = (c >= 'a') ? c - 32 : c;
      }
    } else if (!_strnicmp(text, "alias ", 6)) {
      kind = SCRIPT_KIND_ALIAS;
    } else if (!_strnicmp(text, "menu ", 5)) {
      kind = SCRIPT_KIND_MENU;
    } else if (!_strnicmp(text, "dialog ", 7)) {
      kind = SCRIPT_KIND_DIALOG;
    } else if (*text == '#') {
      char name[GROUP_NAME_MAX + 1];
      kind = script_group_header(text, group, name);
      if (kind == SCRIPT_KIND_GROUP_ON || kind == SCRIPT_KIND_GROUP_OFF) {
        str_copy(group, name, sizeof group);
        group_off = kind == SCRIPT_KIND_GROUP_OFF;
      } else if (kind == SCRIPT_KIND_GROUP_END) {
        group[0] = 0;
        group_off = 0;
      }
      // Header lines of the kinds from GROUP_END to GROUP_OFF are chained through w12 in file
      // order.
      if (kind >= SCRIPT_KIND_GROUP_END && kind <= SCRIPT_KIND_GROUP_OFF) {
        if (last_header) last_header->w12 = (intptr_t)l;
        last_header = l;
      }
    } else {
      kind = SCRIPT_KIND_OTHER;
    }
    // Only raw, on and ctcp lines get their braces split apart first; a negative depth is taken as
    // 0.
    depth = script_brace_depth(event_like(kind) ? braces_apart(text).c_str() : text, 0);
    if (depth < 0) depth = 0;
    // A kind of 0, a header inside an open group, opens no group and joins no chain.
    if (!kind) continue;
    l->tag = kind;
    if (last_definition) last_definition->w11 = (intptr_t)l;
    last_definition = l;
  }
}

// Tags each variables line with the first character after its first "%", lowered: "%Nick x" gives
// 'n'; a line with no "%" gets 0.
void script_variables_parse(script_file_rec* file) {
  if (!file) return;
  for (line_list* l = file->lines; l; l = l->next) {
    const char* percent = l->text ? strchr(l->text, '%') : nullptr;
    char c = percent ? percent[1] : 0;
    l->tag = (c >= 'A' && c <= 'Z') ? c + 32 : (unsigned char)c;
    l->w10 = (intptr_t)file;
    l->w2 = 0;
  }
}

// ---------------------------------------------------------------- the event index

void event_index_clear(int) {
  // The argument is not used; every chain is freed.
  for (int code = 0; code < EVENT_CODE_COUNT; code++) {
    event_index_node* node = event_index_table[code];
    while (node) {
      event_index_node* next = node->next;
      free(node);
      node = next;
    }
    event_index_table[code] = nullptr;
  }
  script_lists_generation++;
}

// Takes only script files; raw, ctcp, menu and dialog lines go to fixed codes, and on lines to the
// code of their event name, while lines with no known code are left out.
void event_index_build() {
  event_index_clear(0);
  event_index_node* tails[EVENT_CODE_COUNT] = {};
  event_index_node* section_start[EVENT_CODE_COUNT] = {};
  for (script_file_rec* f = remote_files; f; f = f->next) {
    if (f->kind != SCRIPT_FILE_SCRIPT) continue;
    for (line_list* l = f->lines; l; l = l->next) {
      int code;
      switch (l->tag) {
        case SCRIPT_KIND_RAW: code = EVENT_CODE_RAW; break;
        case SCRIPT_KIND_CTCP: code = EVENT_CODE_CTCP; break;
        case SCRIPT_KIND_MENU: code = EVENT_CODE_MENU; break;
        case SCRIPT_KIND_DIALOG: code = EVENT_CODE_DIALOG_TABLE; break;
        // skip_blanks and 3 pass the "on " that classified the line.
        case SCRIPT_KIND_ON: code = on_line_code(skip_blanks(l->text) + 3); break;
        default: code = -1; break;
      }
      if (code < 0 || code >= EVENT_CODE_COUNT) continue;
      event_index_node* node = (event_index_node*)calloc(1, sizeof(event_index_node));
      if (!node) continue;
      node->file = f;
      node->line = l;
      node->enabled = script_line_group_enabled(l);
      event_index_node* tail = tails[code];
      if (!tail) {
        event_index_table[code] = node;
        section_start[code] = node;
      } else {
        tail->next = node;
        // section_start holds the first node of the current file's run in this chain.
        if (tail->file != f) {
          // Every node of the section before leads to this first node of another file.
          for (event_index_node* n = section_start[code]; n != node; n = n->next)
            if (!n->next_file) n->next_file = node;
          // With nodes A1 and A2 of file A followed by B1, A1 and A2 both get next_file B1; the
          // nodes of the last file in a chain keep a null next_file.
          section_start[code] = node;
        }
      }
      tails[code] = node;
    }
  }
  script_lists_generation++;
}

// Refreshes the enabled flags from each line's w3 after group states change, without rebuilding
// the chains.
void event_index_sync_groups() {
  for (int code = 0; code < EVENT_CODE_COUNT; code++)
    for (event_index_node* n = event_index_table[code]; n; n = n->next)
      n->enabled = script_line_group_enabled(n->line);
}

// ---------------------------------------------------------------- files

script_file_rec* script_file_find(const char* name, int kind) {
  // A full path match wins over a match of the name after the last backslash; a negative kind
  // matches any kind.
  if (!name || !name[0]) return nullptr;
  for (script_file_rec* f = remote_files; f; f = f->next)
    if ((kind < 0 || f->kind == kind) && !_stricmp(f->path, name)) return f;
  for (script_file_rec* f = remote_files; f; f = f->next) {
    if (kind >= 0 && f->kind != kind) continue;
    const char* slash = strrchr(f->path, '\\');
    if (!_stricmp(slash ? slash + 1 : f->path, name)) return f;
  }
  return nullptr;
}

script_file_rec* script_file_first_of_kind(int kind) {
  for (script_file_rec* f = remote_files; f; f = f->next)
    if (f->kind == kind) return f;
  return nullptr;
}

int script_file_is_remote(const script_file_rec* file) {
  if (!file) return 0;
  for (const script_file_rec* f = remote_files; f; f = f->next)
    if (f == file) return 1;
  return 0;
}

// When no file holds the editor flag, the first file is given it.
script_file_rec* script_current() {
  for (script_file_rec* f = remote_files; f; f = f->next)
    if (f->editor_current) return f;
  if (remote_files) remote_files->editor_current = 1;
  return remote_files;
}

// The path is lowered before it is compared or stored. A users or variables path containing ".ini"
// replaces the first file of that kind; other paths replace a file loaded under the same path.
script_file_rec* script_file_load(const char* path, int kind, int position) {
  if (!path || !path[0]) return nullptr;
  char full[MAX_PATH];
  str_copy(full, path, sizeof full);
  text_lower(full);

  script_file_rec* old = nullptr;
  if (kind == SCRIPT_FILE_USERS || kind == SCRIPT_FILE_VARIABLES) {
    if (strstr(full, ".ini")) {
      old = script_file_first_of_kind(kind);
    } else {
      for (script_file_rec* f = remote_files; f && !old; f = f->next)
        if (!_stricmp(f->path, full)) old = f;
      // Only a file of the other of the two kinds is met here, since a script file or one of the
      // same kind goes on to be replaced.
      if (old && old->kind != kind && old->kind != SCRIPT_FILE_SCRIPT) {
        // Loaded as the other of the two kinds: it only becomes the editor's file.
        for (script_file_rec* f = remote_files; f; f = f->next) f->editor_current = 0;
        old->editor_current = 1;
        return old;
      }
    }
  } else {
    for (script_file_rec* f = remote_files; f && !old; f = f->next)
      if (f->kind == SCRIPT_FILE_SCRIPT && !_stricmp(f->path, full)) old = f;
  }

  // The replaced file's record is copied before it is freed; only its editor state, unload_state
  // and fired carry over.
  script_file_rec kept = {};
  int place = -1;
  int replaced_kind = kind;
  if (old) {
    kept = *old;
    replaced_kind = old->kind;
    place = position_of(old);
    unlink_file(old);
    file_free(old);
    // When the replaced file was of another kind, its indexes are rebuilt now, without it.
    if (replaced_kind != kind) indexes_rebuild(replaced_kind);
  }

  script_file_rec* file = (script_file_rec*)calloc(1, sizeof(script_file_rec));
  if (!file) {
    script_error(nullptr, nullptr, "Script", SCRIPT_ERROR_LOAD_BOX);
    indexes_rebuild(kind);
    return nullptr;
  }
  str_copy(file->path, full, sizeof file->path);
  file->kind = kind;
  // 1 marks the file pending for the LOAD and START walks.
  file->init_state = 1;
  str_copy(file->section, section_of(kind), sizeof file->section);
  if (old) {
    file->editor_top_line = kept.editor_top_line;
    file->editor_selection = kept.editor_selection;
    file->editor_current = kept.editor_current;
    file->unload_state = kept.unload_state;
    file->fired = kept.fired;
  }
  file->lines = list_file_load(full, file->section, LIST_LOAD_KEEP_EMPTY);
  file->modified = file_write_time(full);
  if (kind == SCRIPT_FILE_VARIABLES)
    script_variables_parse(file);
  else if (kind == SCRIPT_FILE_SCRIPT)
    script_lines_classify(file);

  // A position of 1 or more sets the place; otherwise a replaced file keeps its old place and a
  // new one goes to the end.
  if (!remote_files)
    link_at(file, 0);
  else if (position >= 1)
    link_at(file, position);
  else
    link_at(file, old ? place : -1);
  indexes_rebuild(kind);
  return file;
}

// Returns 0 whether or not the file was in the list.
int script_file_unload(script_file_rec* file) {
  if (!script_file_is_remote(file)) return 0;
  int kind = file->kind;
  unlink_file(file);
  file_free(file);
  indexes_rebuild(kind);
  return 0;
}

// A new path is stored lowered; the file list in the ini is written again even when the write
// fails, and the write's result is returned.
int script_file_save(const char* new_path, script_file_rec* file) {
  if (!file) return 0;
  if (new_path && new_path[0]) {
    str_copy(file->path, new_path, sizeof file->path);
    text_lower(file->path);
  }
  int written = list_file_write(file->path, file->section, file->lines);
  if (written) {
    file->unsaved = 0;
    file->edited = 0;
    file->modified = file_write_time(file->path);
  }
  script_files_save_list(0);
  return written;
}

// Clears the "rfiles" section, then writes n0 for the users file, n1 for the variables file and n2
// upward for the script files. A nonzero mode first writes files with unsaved changes; mode 2
// skips the closing ini_write call with null arguments.
void script_files_save_list(int mode) {
  WritePrivateProfileStringA("rfiles", nullptr, nullptr, ini_path);
  script_file_rec* users = script_file_first_of_kind(SCRIPT_FILE_USERS);
  script_file_rec* variables = script_file_first_of_kind(SCRIPT_FILE_VARIABLES);
  int n = 2;
  int position = 0;
  for (script_file_rec* f = remote_files; f; f = f->next, position++) {
    if (mode && f->unsaved && list_file_write(f->path, f->section, f->lines)) {
      f->unsaved = 0;
      f->modified = file_write_time(f->path);
      f->edited = 0;
    }
    if (f->editor_current) editor_current_index = position;
    // Script files missing on disk are left out without using a number, so the keys stay
    // consecutive for script_files_load_all, which stops at the first empty one.
    if (f->kind != SCRIPT_FILE_SCRIPT || !file_exists(f->path, FILE_PLAIN)) continue;
    char key[16];
    snprintf(key, sizeof key, "n%d", n++);
    ini_write("rfiles", key, path_strip_program_dir(f->path), ini_path);
  }
  if (users) ini_write("rfiles", "n0", path_strip_program_dir(users->path), ini_path);
  if (variables) ini_write("rfiles", "n1", path_strip_program_dir(variables->path), ini_path);
  if (mode != 2) ini_write(nullptr, nullptr, nullptr, ini_path);
}

// Reads again each file the editor marked edited, dropping its lines in memory, and rebuilds all
// three indexes once when any file changed.
void script_files_reload_edited() {
  int changed = 0;
  for (script_file_rec* f = remote_files; f; f = f->next) {
    if (!f->edited) continue;
    line_list_free(f->lines);
    f->lines = list_file_load(f->path, f->section, LIST_LOAD_KEEP_EMPTY);
    if (f->kind == SCRIPT_FILE_VARIABLES) script_variables_parse(f);
    if (f->kind == SCRIPT_FILE_SCRIPT) script_lines_classify(f);
    f->edited = 0;
    f->unsaved = 0;
    changed = 1;
  }
  if (!changed) return;
  script_lists_generation++;
  var_index_build();
  alias_index_build();
  event_index_build();
}

// The alias index is built again from the now empty list rather than cleared.
void script_files_free_all() {
  while (remote_files) {
    script_file_rec* f = remote_files;
    remote_files = f->next;
    file_free(f);
  }
  event_index_clear(0);
  var_index_clear(0);
  alias_index_build();
  script_lists_generation++;
}

// The script file named "script.ini" of the program folder moves aside to "script.old".
static void script_ini_retire() {
  char from[MAX_PATH], to[MAX_PATH];
  snprintf(from, sizeof from, "%sscript.ini", program_folder);
  snprintf(to, sizeof to, "%sscript.old", program_folder);
  // An existing script.old is deleted first so the move can take its name.
  if (!file_exists(from, FILE_PLAIN)) return;
  DeleteFileA(to);
  MoveFileA(from, to);
}

void script_files_load_all() {
  // The wait cursor stays up until the indexes are built.
  HCURSOR old_cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  char value[TEXT_MAX];
  GetPrivateProfileStringA("warn", "script", "", value, sizeof value, ini_path);
  script_warning = _stricmp(value, "off") != 0;

  script_files_free_all();
  bulk_loading = 1;
  // Both n0 and n1 fall back to remote.ini.
  GetPrivateProfileStringA("rfiles", "n0", "remote.ini", value, sizeof value, ini_path);
  script_file_load(path_absolute(value), SCRIPT_FILE_USERS, 0);
  GetPrivateProfileStringA("rfiles", "n1", "remote.ini", value, sizeof value, ini_path);
  script_file_load(path_absolute(value), SCRIPT_FILE_VARIABLES, 0);

  int scripts = 0;
  for (int n = 2;; n++) {
    char key[16];
    snprintf(key, sizeof key, "n%d", n);
    GetPrivateProfileStringA("rfiles", key, "", value, sizeof value, ini_path);
    if (!value[0]) break;
    // On a first run a listed script.ini is dropped from the list and moved aside instead of
    // loaded.
    if (settings_first_run && !_stricmp(value, "script.ini")) {
      WritePrivateProfileStringA("rfiles", key, nullptr, ini_path);
      script_ini_retire();
      continue;
    }
    char path[MAX_PATH];
    str_copy(path, path_absolute(value), sizeof path);
    if (file_exists(path, FILE_PLAIN) && script_file_load(path, SCRIPT_FILE_SCRIPT, 0)) scripts++;
  }
  // With no script file loaded, an empty script.ini record is linked without reading the disk, so
  // there is always a script file to edit.
  if (!scripts) {
    if (settings_first_run) script_ini_retire();
    script_file_rec* file = (script_file_rec*)calloc(1, sizeof(script_file_rec));
    if (file) {
      snprintf(file->path, sizeof file->path, "%sscript.ini", program_folder);
      text_lower(file->path);
      file->kind = SCRIPT_FILE_SCRIPT;
      str_copy(file->section, section_of(SCRIPT_FILE_SCRIPT), sizeof file->section);
      link_at(file, -1);
    }
  }
  // Each file's editor flag is set only when its position matches the recorded one.
  int position = 0;
  for (script_file_rec* f = remote_files; f; f = f->next, position++)
    f->editor_current = position == editor_current_index;

  SetCursor(old_cursor);
  bulk_loading = 0;
  alias_index_build();
  event_index_build();
  menubar_follow_scripts();
  // START lines run only after every file is loaded and indexed.
  script_init_events_run(EVENT_CODE_START);
}

// ---------------------------------------------------------------- LOAD and START

namespace {

// Runs the commands of one LOAD or START line in the Status window.
void init_line_run(line_list* line, script_file_rec* file) {
  // Skips "on ", an optional "me:" and the level; event_field_split takes the event name, and what
  // follows it is run as commands, with the lines after as the rest of the block.
  const char* text = skip_blanks(line->text ? line->text : "");
  text = skip_blanks(text + 3);   // "on "
  if (!_strnicmp(text, "me:", 3)) text = skip_blanks(text + 3);
  const char* colon = strchr(text, ':');
  if (!colon) return;
  char name[EVENT_TEXT_SIZE];
  const char* rest = event_field_split(skip_blanks(colon + 1), name, sizeof name);
  if (!rest || !*rest) return;
  event_commands_run(status_window, rest, line->next, nullptr, nullptr, file);
}

// Keeps a LOAD or START line's commands from starting another init run inside this one.
int init_running = 0;

// One walk of a code's lines over the files whose init is pending. *mode 1 asks before the
// first command; 0 when the user refused (the run ends).
int init_walk(int code, int* mode) {
  // Each pass starts from the chain's head; a pass is cut short and started again when the lists
  // change, because nodes may have been freed.
  for (;;) {
    unsigned generation = script_lists_generation;
    int restart = 0;
    event_index_node* node = event_index_table[code];
    while (node && !restart) {
      script_file_rec* file = node->file;
      event_index_node* next_file = node->next_file;
      // Files not pending are passed over with one jump to the next file's first node.
      if (file->init_state != 1) {
        node = next_file;
        continue;
      }
      // Marked done before its lines run, so a restarted pass does not run the file again.
      file->init_state = 2;
      for (event_index_node* n = node; n && n->file == file; n = n->next) {
        if (!n->enabled) continue;
        if (!remote_enabled()) continue;
        if (*mode == 1) {
          // The question comes once per run: a refusal ends the run, and mode 2 afterwards runs
          // without asking.
          if (run_dialog(main_window, SCRIPT_WARNING_DIALOG, warning_procedure) != IDYES) return 0;
          *mode = 2;
          if (script_lists_generation != generation) {
            // The lists changed while the question was open: this file is tried again.
            if (script_file_is_remote(file)) file->init_state = 1;
            restart = 1;
            break;
          }
        }
        init_line_run(n->line, file);
        if (closing) return 0;
        // A command changed files or indexes, so the remaining nodes may be gone.
        if (script_lists_generation != generation) {
          restart = 1;
          break;
        }
      }
      if (!restart) node = next_file;
    }
    if (!restart) return 1;
  }
}

}  // namespace

// A START run, or any run with the warning off, never asks. A LOAD run walks the LOAD lines, then
// sets every file with a nonzero state back to pending so START lines run for the same files.
void script_init_events_run(int code) {
  if (init_running) return;
  init_running = 1;
  int mode = (!script_warning || code == EVENT_CODE_START) ? 2 : 1;
  int go_on = 1;
  if (code == EVENT_CODE_LOAD) {
    go_on = init_walk(EVENT_CODE_LOAD, &mode);
    if (go_on)
      for (script_file_rec* f = remote_files; f; f = f->next)
        if (f->init_state) f->init_state = 1;
  }
  if (go_on && !closing) init_walk(EVENT_CODE_START, &mode);
  // Every file leaves the run with no init pending, including files that a refusal or closing left
  // unwalked.
  for (script_file_rec* f = remote_files; f; f = f->next) f->init_state = 0;
  init_running = 0;
  // Mode 1 also writes files with unsaved changes.
  if (!closing) script_files_save_list(1);
}
