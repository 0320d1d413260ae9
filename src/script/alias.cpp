/*
 * Keeps user-defined aliases. Alias files are read into line lists, and alias_file_parse marks
 * each line's role and brace depth in its w-fields. alias_index_build then gathers the definitions
 * of all alias files, plus the enabled alias lines of remote script files, into 27 first-letter
 * buckets, and alias_find looks names up in those buckets. Loading a file, unloading a listed file
 * and each /alias change all end with a rebuild, so that index nodes never point at freed or stale
 * lines. alias_files_save_list keeps the [afiles] keys of the configuration in step with the
 * alias_files list.
 */
#include "script/alias.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_text.h"
#include "remote/script_files.h"
#include "script/command.h"
#include "script/list_files.h"
#include "ui/colours.h"

// One list per bucket, filled only by alias_index_build; each node holds a name, w11 its
// definition line and tag its source.
line_list* alias_index[ALIAS_BUCKETS] = {};

// String-table ids (res/strings_identifier.rc).
enum {
  STR_ALIAS_ADDED = 1140,
  STR_ALIAS_REPLACED = 1141,
  STR_ALIAS_REMOVED = 1142,
  STR_ALIAS_MISSING = 1143,
  STR_ALIAS_REMOVE_FAILED = 1144,
  STR_ALIAS_ADD_FAILED = 1145,
};

static const char* const ALIAS_SECTION = "[aliases]";
// Kind of a remote script line that defines an alias.
constexpr intptr_t SCRIPT_LINE_ALIAS = 9;

// The case mapping covers ASCII only, so any byte outside A to Z and a to z passes through
// unchanged.
static inline char lower_of(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c; }
static inline char upper_of(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 32) : c; }

int alias_bucket(const char* name) {
  // Example: "join" gives 'J', so bucket 9; "3d" or "_x" gives 26.
  char c = upper_of(name[0]);
  return (c >= 'A' && c <= 'Z') ? c - 'A' : 26;
}

// Past leading blanks, "/" and "." characters.
static const char* skip_prefixes(const char* text) {
  while (*text == ' ' || *text == '/' || *text == '.') text++;
  return text;
}

// Copies the name (to the first blank) into out (LINE_TEXT_MAX + 1 bytes); its length.
static size_t name_copy(char* out, const char* text) {
  // Copying stops at a blank, at the end, or after LINE_TEXT_MAX characters, so out never
  // overflows; 0 means the text began with a blank or was empty, which callers treat as no name.
  size_t n = 0;
  while (text[n] && text[n] != ' ' && n < LINE_TEXT_MAX) n++;
  memcpy(out, text, n);
  out[n] = 0;
  return n;
}

// ---------------------------------------------------------------- parsing

// 1 for a comment line: ";" or "rem" followed by a blank or the end.
static int line_is_comment(const char* text) {
  if (text[0] == ';') return 1;
  // "rem" is matched in any case, but "remark" is not a comment, because the fourth character must
  // be a blank or the end.
  return !str_nocase_compare_n(text, "rem", 3) && (text[3] == ' ' || !text[3]);
}

void alias_file_parse(script_file_rec* file) {
  if (!file) return;
  // depth carries the open-brace count from line to line, so lines inside a "{ }" body are never
  // taken for definitions.
  int depth = 0;
  line_list* last_definition = nullptr;
  for (line_list* l = file->lines; l; l = l->next) {
    // Every line, even a blank or comment line, gets its file and starting depth, because
    // definition_remove reads w9 of each following line; the resets keep a reparse from leaving a
    // stale chain.
    l->w10 = (intptr_t)file;
    l->w9 = depth;
    l->tag = 0;
    l->w3 = 0;
    l->w11 = 0;
    const char* text = l->text ? l->text : "";
    while (*text == ' ') text++;
    if (!*text) continue;
    // A single leading "/" is dropped before the comment and definition checks.
    if (*text == '/') {
      text++;
      if (!*text) continue;
    }
    if (line_is_comment(text)) continue;
    // Lines inside a body, and lines starting "alias " in any case, are not definitions and only
    // move the depth; clamping at 0 keeps a stray "}" from making later lines look nested.
    if (depth > 0 || !str_nocase_compare_n(text, "alias ", 6)) {
      depth = script_brace_depth(text, depth);
      if (depth < 0) depth = 0;
      continue;
    }
    const char* blank = strchr(text, ' ');
    if (!blank) {
      l->tag = 1;  // a definition without a body
      continue;
    }
    // For printable names the lower-cased first letter is always above 1, which is how
    // first_definition tells definitions apart from bodyless ones (1) and other lines (0).
    l->tag = (unsigned char)lower_of(text[0]);
    // w3 is the name's length: "greet hello" gives 5.
    l->w3 = blank - text;
    // The previous definition is linked to this one; the last definition keeps w11 at 0, which
    // ends the chain.
    if (last_definition) last_definition->w11 = (intptr_t)l;
    last_definition = l;
    const char* body = blank;
    while (*body == ' ') body++;
    // Only a body opening with "{" starts a depth: after "x { a", the following lines get w9 1
    // until the matching "}".
    if (*body == '{') {
      depth = script_brace_depth(body, 0);
      if (depth < 0) depth = 0;
    }
  }
}

// The first definition line of an alias file (the chain goes on through w11).
static line_list* first_definition(const script_file_rec* file) {
  for (line_list* l = file->lines; l; l = l->next)
    if (l->tag > 1) return l;
  return nullptr;
}

// ---------------------------------------------------------------- the index

void alias_index_clear(int) {
  // The argument is unused; every bucket is freed and emptied in the same way.
  for (int b = 0; b < ALIAS_BUCKETS; b++) {
    line_list_free(alias_index[b]);
    alias_index[b] = nullptr;
  }
}

static void index_add(const char* name_text, line_list* definition, intptr_t tag) {
  char name[LINE_TEXT_MAX + 1];
  // A name that copies to nothing is not indexed.
  if (!name_copy(name, name_text)) return;
  int b = alias_bucket(name);
  line_list* head = line_list_insert(alias_index[b], name, LINE_APPEND, tag);
  // On a failed insert the bucket keeps its old head and the alias stays unindexed.
  if (!head) return;
  alias_index[b] = head;
  // head->prev is the node just appended; its w11 points back at the definition line.
  head->prev->w11 = (intptr_t)definition;
}

void alias_index_build() {
  alias_index_clear(0);
  // Alias-file definitions go in before script ones and buckets keep insertion order, so a general
  // lookup prefers alias files, earlier files first, over same-named script aliases.
  for (script_file_rec* f = alias_files; f; f = f->next)
    for (line_list* d = first_definition(f); d; d = (line_list*)d->w11)
      index_add(skip_prefixes(d->text), d, ALIAS_FROM_FILE);
  for (script_file_rec* f = remote_files; f; f = f->next) {
    if (f->kind != SCRIPT_FILE_SCRIPT) continue;
    for (line_list* l = f->lines; l; l = l->next) {
      if (script_line_kind(l) != SCRIPT_LINE_ALIAS || !script_line_group_enabled(l)) continue;
      const char* text = l->text ? l->text : "";
      while (*text == ' ') text++;
      if (_strnicmp(text, "alias ", 6)) continue;
      text += 6;
      while (*text == ' ') text++;
      intptr_t tag = ALIAS_FROM_SCRIPT;
      // "-l " marks a local alias, which alias_find returns only when it searches that script's
      // own file.
      if (!str_nocase_compare_n(text, "-l ", 3)) {
        tag = ALIAS_LOCAL;
        text += 3;
      }
      index_add(skip_prefixes(text), l, tag);
    }
  }
}

// The file a definition line belongs to.
static script_file_rec* definition_file(const line_list* definition) {
  return (script_file_rec*)definition->w10;
}

line_list* alias_find(const char* command, char* name_out, script_file_rec* file) {
  // name_out is emptied first, so callers see "" after any early return.
  if (name_out) name_out[0] = 0;
  if (!command) return nullptr;
  command = skip_prefixes(command);
  char name[LINE_TEXT_MAX + 1];
  if (!name_copy(name, command)) return nullptr;
  if (name_out) strcpy(name_out, name);
  line_list* bucket = alias_index[alias_bucket(name)];
  // Given a file, that file's own definitions, local ones included, win over any other alias of
  // the same name.
  if (file)
    for (line_list* n = bucket; n; n = n->next)
      if (definition_file((line_list*)n->w11) == file && !str_nocase_compare(n->text, name))
        return (line_list*)n->w11;
  // The general pass skips local aliases and returns the first match in bucket order.
  for (line_list* n = bucket; n; n = n->next)
    if (n->tag != ALIAS_LOCAL && !str_nocase_compare(n->text, name)) return (line_list*)n->w11;
  return nullptr;
}

const char* alias_definition_body(const line_list* definition) {
  if (!definition || !definition->text) return "";
  const char* text = definition->text;
  while (*text == ' ') text++;
  // Example: "alias -l /greet  hi there" and "greet hi there" both give "hi there".
  if (!str_nocase_compare_n(text, "alias ", 6)) {
    text += 6;
    while (*text == ' ') text++;
    if (!str_nocase_compare_n(text, "-l ", 3)) text += 3;
  }
  while (*text == ' ') text++;
  if (*text == '/') text++;
  while (*text && *text != ' ') text++;
  while (*text == ' ') text++;
  return text;
}

// ---------------------------------------------------------------- files

int alias_file_is_loaded(const script_file_rec* file) {
  for (script_file_rec* f = alias_files; f; f = f->next)
    if (f == file) return 1;
  return 0;
}

script_file_rec* alias_file_find(const char* path) {
  if (!path || !path[0]) return nullptr;
  for (script_file_rec* f = alias_files; f; f = f->next)
    if (!str_nocase_compare(f->path, path)) return f;
  // This pass runs only after no full path matched, and compares the part after the last
  // backslash, so "aliases.ini" can match a file in any folder.
  for (script_file_rec* f = alias_files; f; f = f->next) {
    const char* slash = strrchr(f->path, '\\');
    if (!str_nocase_compare(slash ? slash + 1 : f->path, path)) return f;
  }
  return nullptr;
}

script_file_rec* alias_file_current() {
  for (script_file_rec* f = alias_files; f; f = f->next)
    if (f->editor_current) return f;
  // When no file is marked, the first one is marked and returned; an empty list gives NULL.
  if (alias_files) alias_files->editor_current = 1;
  return alias_files;
}

// Takes a file out of the list; its position (0 first), -1 when it was not there.
static int alias_file_unlink(script_file_rec* file) {
  int position = 0;
  // Walking through the address of each next pointer means unlinking the head needs no special
  // case.
  for (script_file_rec** at = &alias_files; *at; at = &(*at)->next, position++)
    if (*at == file) {
      *at = file->next;
      file->next = nullptr;
      return position;
    }
  return -1;
}

static void alias_file_link(script_file_rec* file, int position) {
  script_file_rec** at = &alias_files;
  // Position -1, or one past the end, walks to the tail and so appends; 0 puts the file first and
  // 2 puts it third.
  while (*at && position != 0) {
    at = &(*at)->next;
    position--;
  }
  file->next = *at;
  *at = file;
}

static void alias_file_free(script_file_rec* file) {
  line_list_free(file->lines);
  free(file);
}

script_file_rec* alias_file_load(const char* path) {
  if (!path || !path[0]) return nullptr;
  char full[MAX_PATH];
  str_copy(full, path, sizeof full);
  // The record stores this lower-cased copy as its path.
  for (char* p = full; *p; p++)
    if (*p >= 'A' && *p <= 'Z') *p = (char)(*p + 32);

  int position = -1;
  script_file_rec kept = {};
  script_file_rec* old = nullptr;
  for (script_file_rec* f = alias_files; f; f = f->next)
    if (!str_nocase_compare(f->path, full)) old = f;
  if (old) {
    // The editor state is copied out before the old record is freed; its list position is kept for
    // the new record.
    kept = *old;
    position = alias_file_unlink(old);
    alias_file_free(old);
  }

  script_file_rec* file = (script_file_rec*)calloc(1, sizeof(script_file_rec));
  // The old copy is already freed at this point, so the index is rebuilt to drop nodes that point
  // into its lines.
  if (!file) {
    script_error(status_window, nullptr, "Aliases", SCRIPT_ERROR_ALLOCATION);
    alias_index_build();
    return nullptr;
  }
  str_copy(file->path, full, sizeof file->path);
  str_copy(file->section, ALIAS_SECTION, sizeof file->section);
  if (old) {
    file->editor_current = kept.editor_current;
    file->editor_top_line = kept.editor_top_line;
    file->editor_selection = kept.editor_selection;
  }
  // Parsing must come before linking and the rebuild, because the index reads the tags and the w11
  // chain.
  file->lines = list_file_load(full, ALIAS_SECTION, LIST_LOAD_SKIP_EMPTY);
  file->modified = file_write_time(full);
  alias_file_parse(file);
  alias_file_link(file, position);
  alias_index_build();
  return file;
}

void alias_file_unload(script_file_rec* file) {
  if (!file) return;
  // A file that is not in the list is only marked with unload_state 1; it is not freed.
  if (alias_file_unlink(file) < 0) {
    file->unload_state = 1;
    return;
  }
  alias_file_free(file);
  alias_index_build();
}

void alias_files_save_list(int flag) {
  // A null key deletes the whole [afiles] section first, so keys for files no longer loaded do not
  // linger.
  WritePrivateProfileStringA("afiles", nullptr, nullptr, ini_path);
  int n = 0;
  for (script_file_rec* f = alias_files; f; f = f->next, n++) {
    char key[16];
    snprintf(key, sizeof key, "n%d", n);
    ini_write("afiles", key, path_strip_program_dir(f->path), ini_path);
  }
  if (flag == 0) ini_write(nullptr, nullptr, nullptr, ini_path);
}

int alias_file_save(script_file_rec* file) {
  if (!file) return 0;
  int written = list_file_write(file->path, ALIAS_SECTION, file->lines);
  if (written) {
    file->unsaved = 0;
    file->modified = file_write_time(file->path);
  }
  // The list is rewritten whether or not the file write succeeded.
  alias_files_save_list(0);
  return written;
}

void alias_files_load_all() {
  HCURSOR old_cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  char value[TEXT_MAX];
  GetPrivateProfileStringA("files", "aliases", "", value, sizeof value, ini_path);
  // A single "aliases" key under [files] is moved to [afiles] n0 and deleted, so this happens
  // once.
  if (value[0]) {
    ini_write("afiles", "n0", value, ini_path);
    WritePrivateProfileStringA("files", "aliases", nullptr, ini_path);
  }
  int loaded = 0;
  // Keys are read n0, n1 and onward until the first missing or empty one, so a gap ends the list;
  // paths not on disk are skipped.
  for (int n = 0;; n++) {
    char key[16];
    snprintf(key, sizeof key, "n%d", n);
    GetPrivateProfileStringA("afiles", key, "", value, sizeof value, ini_path);
    if (!value[0]) break;
    const char* path = path_absolute(value);
    if (file_exists(path, FILE_PLAIN) && alias_file_load(path)) loaded++;
  }
  // With nothing loaded, aliases.ini in the program folder is loaded and the list is rewritten to
  // name it.
  if (!loaded) {
    char path[MAX_PATH];
    snprintf(path, sizeof path, "%saliases.ini", program_folder);
    alias_file_load(path);
    alias_files_save_list(0);
  }
  SetCursor(old_cursor);
}

void alias_files_free_all() {
  // Files are unlinked from the head one at a time, and the index is emptied afterwards so that no
  // node refers to freed lines.
  while (alias_files) {
    script_file_rec* f = alias_files;
    alias_files = f->next;
    alias_file_free(f);
  }
  alias_index_clear(0);
}

// ---------------------------------------------------------------- /alias

// The definition line of `name` in the file, or NULL.
static line_list* file_definition_find(script_file_rec* file, const char* name) {
  // The chained definitions are searched first, so a definition with a body wins over a bodyless
  // one of the same name.
  for (line_list* d = first_definition(file); d; d = (line_list*)d->w11) {
    char defined[LINE_TEXT_MAX + 1];
    name_copy(defined, skip_prefixes(d->text));
    if (!str_nocase_compare(defined, name)) return d;
  }
  // Definitions without a body are not chained.
  for (line_list* l = file->lines; l; l = l->next) {
    if (l->tag != 1) continue;
    char defined[LINE_TEXT_MAX + 1];
    name_copy(defined, skip_prefixes(l->text));
    if (!str_nocase_compare(defined, name)) return l;
  }
  return nullptr;
}

// Removes a definition line and the lines of its "{ }" body; the line after them.
static line_list* definition_remove(script_file_rec* file, line_list* definition) {
  line_list* next = definition->next;
  // Following lines whose w9 is above 0 lie inside the braces; this relies on w9 from the last
  // parse, so it must run before any reparse.
  while (next && next->w9 > 0) {
    line_list* after = next->next;
    file->lines = line_list_remove(file->lines, next);
    next = after;
  }
  file->lines = line_list_remove(file->lines, definition);
  return next;
}

static void alias_print(HWND window, int id, const char* name) {
  char text[TEXT_MAX];
  // The string-table entry serves as the format, with name as its only argument.
  snprintf(text, sizeof text, string_table_get(id), name);
  if (!window || !IsWindow(window)) window = status_window;
  window_print(window, text, colour_info);
}

int cmd_alias(HWND window, char** argv, char* b, int mode, int show) {
  (void)mode;
  (void)b;
  int at = 1;
  script_file_rec* file = nullptr;
  auto word = [](const char* w) {
    while (*w == ' ') w++;
    return w;
  };
  // A first word containing "." and followed by more words names the alias file: "/alias my.ini
  // greet hi" targets my.ini; otherwise the first loaded file is used.
  if (argv[at] && strchr(word(argv[at]), '.') && argv[at + 1]) {
    file = alias_file_find(word(argv[at]));
    if (!file) return script_error(0, "alias", word(argv[at]), SCRIPT_ERROR_NO_FILE);
    at++;
  }
  if (!argv[at] || !word(argv[at])[0]) return script_error(0, "alias", nullptr, SCRIPT_ERROR_PARAMETERS);
  if (!file) file = alias_files;
  const char* name_text = word(argv[at]);
  while (*name_text == '/' || *name_text == '.') name_text++;
  char name[LINE_TEXT_MAX + 1];
  name_copy(name, name_text);
  if (!name[0]) return script_error(0, "alias", nullptr, SCRIPT_ERROR_PARAMETERS);

  // The commands as they stand after the name: a word keeps the further blanks before it.
  char body[TEXT_MAX];
  body[0] = 0;
  size_t len = 0;
  // Example: the words "hi" and "  there" give "hi   there". The first word loses its leading
  // blanks, and each later word gets one blank plus its own; a word that would not fit ends the
  // body there.
  for (int i = at + 1; argv[i]; i++) {
    int written = snprintf(body + len, sizeof body - len, len ? " %s" : "%s",
                           len ? argv[i] : word(argv[i]));
    if (written < 0 || (size_t)written >= sizeof body - len) break;
    len += (size_t)written;
  }

  // No body means removal from this file only: a name defined elsewhere is reported as
  // REMOVE_FAILED, a name found nowhere as MISSING.
  if (!body[0]) {
    line_list* definition = file ? file_definition_find(file, name) : nullptr;
    if (!definition) {
      if (alias_find(name, nullptr, nullptr))
        alias_print(window, STR_ALIAS_REMOVE_FAILED, name);
      else
        alias_print(window, STR_ALIAS_MISSING, name);
      return 1;
    }
    definition_remove(file, definition);
    // The file is reparsed and the index rebuilt because the w-fields and index nodes still point
    // at the removed lines.
    alias_file_parse(file);
    alias_index_build();
    // The change stands for this session; a file that cannot be written is reported.
    if (!alias_file_save(file)) return script_error(0, "alias", file->path, SCRIPT_ERROR_OPEN);
    if (show) alias_print(window, STR_ALIAS_REMOVED, name);
    return 1;
  }

  if (!file) {
    alias_print(window, STR_ALIAS_ADD_FAILED, name);
    return 1;
  }
  char text[TEXT_MAX + LINE_TEXT_MAX + 2];
  snprintf(text, sizeof text, "%s %s", name, body);
  // The new line is built before the old definition is removed, so a failed allocation leaves the
  // file untouched.
  line_list* node = line_list_insert(nullptr, text, LINE_APPEND, 0);
  if (!node) {
    alias_print(window, STR_ALIAS_ADD_FAILED, name);
    return 1;
  }
  line_list* old = file_definition_find(file, name);
  int replaced = old != nullptr;
  // When replacing, the new line goes in before the line that followed the old definition and its
  // body, so it keeps the old place.
  line_list* before = old ? definition_remove(file, old) : nullptr;
  file->lines = line_list_splice(file->lines, before, node);
  alias_file_parse(file);
  alias_index_build();
  if (!alias_file_save(file)) return script_error(0, "alias", file->path, SCRIPT_ERROR_OPEN);
  if (show) alias_print(window, replaced ? STR_ALIAS_REPLACED : STR_ALIAS_ADDED, name);
  return 1;
}

// Only the global lookup is used, so local script aliases never count.
int alias_is_loaded(const char* name) { return alias_find(name, nullptr, nullptr) ? 1 : 0; }
