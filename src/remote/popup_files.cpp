/*
 * Keeps one popup file record per kind in the popup_files list, each holding the lines of its INI
 * section. popup_file_load replaces a kind's record by unloading the old one and appending a new
 * one at the tail, carrying over only the editor's position fields. Each loaded line's w10 points
 * back at its record, and a change to the menubar kind rebuilds the menubar at once. The [pfiles]
 * keys n0 to n4 name the file of each kind, read by popup_files_load_all and rewritten by
 * popup_files_save_list.
 */
#include "remote/popup_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "core/line_list.h"
#include "core/settings.h"
#include "core/util.h"
#include "remote/script_files.h"
#include "script/command.h"
#include "script/list_files.h"
#include "ui/popup_menu.h"


namespace {

// Indexed by kind, so the order must match the kind numbers.
constexpr const char* SECTIONS[POPUP_FILE_KINDS] = {"[mpopup]", "[cpopup]", "[qpopup]",
                                                    "[lpopup]", "[bpopup]", "[upopup]"};
constexpr const char* DEFAULT_FILE = "popups.ini";
constexpr int MENUBAR_KIND = 4;

void file_free(script_file_rec* file) {
  line_list_free(file->lines);
  free(file);
}

// Unlinks a file; the record it followed (NULL at the head).
script_file_rec* unlink_file(script_file_rec* file) {
  script_file_rec* before = nullptr;
  for (script_file_rec** at = &popup_files; *at; at = &(*at)->next) {
    if (*at == file) {
      *at = file->next;
      file->next = nullptr;
      return before;
    }
    before = *at;
  }
  return nullptr;
}

void lines_point_at(script_file_rec* file) {
  // Lets a line be traced back to the record that owns it.
  for (line_list* line = file->lines; line; line = line->next)
    line->w10 = reinterpret_cast<intptr_t>(file);
}

void menubar_changed(int kind) {
  // Nothing is rebuilt before the main window exists, such as during start-up loading.
  if (kind == MENUBAR_KIND && main_window) {
    popup_menu_destroy();
    popup_menu_show(POPUP_MENUBAR, 0);
  }
}

}  // namespace

const char* popup_file_section(int kind) {
  // An out-of-range kind gets an empty section name rather than an index past the table.
  return kind >= 0 && kind < POPUP_FILE_KINDS ? SECTIONS[kind] : "";
}

script_file_rec* popup_file_of_kind(int kind) {
  for (script_file_rec* file = popup_files; file; file = file->next)
    if (file->kind == kind) return file;
  return nullptr;
}

line_list* popup_file_lines(int kind) {
  script_file_rec* file = popup_file_of_kind(kind);
  return file ? file->lines : nullptr;
}

script_file_rec* popup_file_load(const char* path, int kind) {
  if (!path || !path[0] || kind < 0 || kind >= POPUP_FILE_KINDS) return nullptr;
  // The old record is copied before popup_file_unload frees it, so its editor state survives the
  // reload.
  script_file_rec kept = {};
  script_file_rec* old = popup_file_of_kind(kind);
  if (old) kept = *old;
  popup_file_unload(kind);
  script_file_rec* file = static_cast<script_file_rec*>(calloc(1, sizeof(script_file_rec)));
  if (!file) {
    script_error(nullptr, nullptr, "Popups", SCRIPT_ERROR_LOAD_BOX);
    return nullptr;
  }
  str_copy(file->path, path, sizeof file->path);
  // Only ASCII capitals are lowered, so "C:\Popups.ini" is stored as "c:\popups.ini".
  for (char* p = file->path; *p; p++)
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p + 32);
  file->kind = kind;
  str_copy(file->section, SECTIONS[kind], sizeof file->section);
  file->editor_top_line = kept.editor_top_line;
  file->editor_selection = kept.editor_selection;
  file->editor_current = kept.editor_current;
  file->lines = list_file_load(file->path, file->section, LIST_LOAD_SKIP_EMPTY);
  file->modified = file_write_time(file->path);
  lines_point_at(file);
  // Appending at the tail puts a reloaded kind after the others.
  script_file_rec** tail = &popup_files;
  while (*tail) tail = &(*tail)->next;
  *tail = file;
  menubar_changed(kind);
  return file;
}

void popup_file_unload(int kind) {
  script_file_rec* file = popup_file_of_kind(kind);
  // Only the first record of the kind is removed.
  if (!file) return;
  unlink_file(file);
  file_free(file);
  menubar_changed(kind);
}

script_file_rec* popups_current() {
  for (script_file_rec* file = popup_files; file; file = file->next)
    if (file->editor_current) return file;
  // When no record is flagged current, the head becomes current, so later calls return the same
  // file.
  if (popup_files) popup_files->editor_current = 1;
  return popup_files;
}

void popup_files_free_all() {
  while (popup_files) {
    script_file_rec* file = popup_files;
    popup_files = file->next;
    file_free(file);
  }
}

void popup_files_reload_edited() {
  for (int kind = 0; kind < POPUP_FILE_KINDS; kind++) {
    script_file_rec* file = popup_file_of_kind(kind);
    if (!file || !file->edited) continue;
    char path[MAX_PATH];
    // The path is copied because popup_file_load frees the record that holds it.
    str_copy(path, file->path, sizeof path);
    popup_file_load(path, kind);
  }
}

void popup_files_load_all() {
  HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // An older configuration names one file for every kind under [files] "popups".
  char value[TEXT_MAX];
  GetPrivateProfileStringA("files", "popups", "", value, sizeof value, ini_path);
  // The single old value is copied to n0 through n4, then the old key is deleted so this happens
  // only once.
  if (value[0]) {
    for (int kind = 0; kind < MENUBAR_KIND + 1; kind++) {
      char key[8];
      snprintf(key, sizeof key, "n%d", kind);
      ini_write("pfiles", key, value, ini_path);
    }
    ini_write("files", "popups", nullptr, ini_path);
  }
  popup_files_free_all();
  for (int kind = 0; kind <= MENUBAR_KIND; kind++) {
    char key[8];
    snprintf(key, sizeof key, "n%d", kind);
    GetPrivateProfileStringA("pfiles", key, DEFAULT_FILE, value, sizeof value, ini_path);
    // An empty stored value falls back to the default file, like a missing key.
    if (!value[0]) str_copy(value, DEFAULT_FILE, sizeof value);
    popup_file_load(path_absolute(value), kind);
  }
  SetCursor(cursor);
}

void popup_files_save_list(int mode) {
  for (script_file_rec* file = popup_files; file; file = file->next) {
    if (file->kind < 0 || file->kind > MENUBAR_KIND) continue;
    // The flags are cleared only when the write succeeds; mode 0 only records the paths.
    if (mode && file->unsaved && list_file_write(file->path, file->section, file->lines)) {
      file->unsaved = 0;
      file->edited = 0;
      file->modified = file_write_time(file->path);
    }
    char key[8];
    snprintf(key, sizeof key, "n%d", file->kind);
    // The path is stored relative to the program folder when it lies inside it.
    ini_write("pfiles", key, path_strip_program_dir(file->path), ini_path);
  }
}

int popup_file_save(const char* path, int kind) {
  script_file_rec* file = popup_file_of_kind(kind);
  if (!file) return 0;
  if (path && path[0]) str_copy(file->path, path, sizeof file->path);
  // On failure the record keeps its flags and any new path already copied.
  if (!list_file_write(file->path, file->section, file->lines)) return 0;
  file->unsaved = 0;
  file->modified = file_write_time(file->path);
  file->edited = 0;
  popup_files_save_list(0);
  return 1;
}
