#include "script/list_files.h"

#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "script/command.h"
#include "script/file_access.h"

char list_file_path_buffer[MAX_PATH] = "";

// Whether the file left by the last list_file_replace_section ends with a line end.
static int list_file_ends_with_line_end = 1;

static void text_lower(char* text) {
  for (; *text; text++)
    if (*text >= 'A' && *text <= 'Z') *text = (char)(*text + 32);
}

static int path_is_ini(const char* lower_path) { return strstr(lower_path, ".ini") != nullptr; }

int list_file_path(const char* name) {
  char work[MAX_PATH];
  str_copy(work, name ? name : "", sizeof work);
  for (char* p = work; *p; p++)
    if (*p == '/') *p = '\\';
  char drive[_MAX_DRIVE], dir[_MAX_DIR], file[_MAX_FNAME], ext[_MAX_EXT];
  _splitpath(work, drive, dir, file, ext);
  if (drive[0]) {
    str_copy(list_file_path_buffer, work, sizeof list_file_path_buffer);
  } else if (dir[0]) {
    const char* folder = dir;
    while (*folder == '\\') folder++;  // the program folder already ends with one
    snprintf(list_file_path_buffer, sizeof list_file_path_buffer, "%s%s%s%s", program_folder,
             folder, file, ext);
  } else {
    snprintf(list_file_path_buffer, sizeof list_file_path_buffer, "%s%s", program_folder, work);
  }
  text_lower(list_file_path_buffer);
  return file_exists(list_file_path_buffer, FILE_PLAIN);
}

static void file_make_writable(const char* path) { _chmod(path, _S_IREAD | _S_IWRITE); }

// Reads one line of at most size - 1 characters without its line end. A longer line is
// cut and the rest of it skipped, so that the tail of an overlong line never becomes a line
// of its own. A NUL byte in the line is dropped: it would end the line's text early and lose
// the rest of it. 0 at the end of the file.
static int read_line(FILE* file, char* buffer, size_t size) {
  // fgets ends what it read with a NUL of its own: the buffer is filled with another byte
  // first, so that the last NUL in it marks the end of what was read.
  memset(buffer, 1, size);
  if (!fgets(buffer, (int)size, file)) return 0;
  size_t len = size - 1;
  while (len && buffer[len]) len--;
  int cut = len == size - 1 && buffer[len - 1] != '\n';
  size_t kept = 0;
  for (size_t i = 0; i < len; i++)
    if (buffer[i]) buffer[kept++] = buffer[i];
  buffer[kept] = 0;
  len = kept;
  if (len && buffer[len - 1] == '\n') {
    buffer[--len] = 0;
  } else if (cut) {
    int c;
    while ((c = fgetc(file)) != EOF && c != '\n') {
    }
  }
  if (len && buffer[len - 1] == '\r') buffer[--len] = 0;
  return 1;
}

line_list* list_file_load(const char* name, const char* section, int mode) {
  if (!list_file_path(name)) return nullptr;
  char path[MAX_PATH];
  str_copy(path, list_file_path_buffer, sizeof path);
  if (script_file_refused(nullptr, path)) return nullptr;
  file_make_writable(path);
  // Read as bytes: in text mode the runtime ends the file at the first Ctrl-Z (byte 26),
  // which a saved value or a line of a script may hold, and the rest would be lost. The
  // line ends are read here either way (CR LF or LF).
  FILE* file = _fsopen(path, "rb", _SH_DENYNO);
  if (!file) return nullptr;
  setvbuf(file, nullptr, _IOFBF, 4096);

  char line[TEXT_MAX];
  int ini = path_is_ini(path) && section && section[0];
  if (ini) {
    char wanted[TEXT_MAX];
    str_copy(wanted, section, sizeof wanted);
    text_lower(wanted);
    int found = 0;
    while (read_line(file, line, sizeof line)) {
      if (strchr(line, '=')) continue;
      text_lower(line);
      if (strstr(line, wanted)) {
        found = 1;
        break;
      }
    }
    if (!found) {
      fclose(file);
      return nullptr;
    }
  }

  line_list* list = nullptr;
  while (read_line(file, line, sizeof line)) {
    const char* text = line;
    if (ini) {
      const char* equals = strchr(line, '=');
      if (!equals) {
        if (strchr(line, '[')) break;
        continue;
      }
      text = equals + 1;
    }
    char work[TEXT_MAX];
    if (mode == LIST_LOAD_URLS) {
      str_copy(work, text, sizeof work);
      char* marker = strstr(work, "URL:");
      if (marker) memmove(marker, marker + 4, strlen(marker + 4) + 1);
      text = work;
    }
    if (!text[0] && mode != LIST_LOAD_KEEP_EMPTY) continue;
    line_list* head = line_list_insert(list, text, LINE_APPEND, 0);
    if (!head) {
      fclose(file);
      line_list_free(list);
      script_error(status_window, nullptr, "File", SCRIPT_ERROR_ALLOCATION);
      return nullptr;
    }
    list = head;
  }
  fclose(file);
  while (list && !list->prev->text[0]) list = line_list_drop_last(list);
  return list;
}

// 1 when the text begins with the section (case-insensitive) followed only by the line end.
static int line_is_section_header(const char* line, const char* section) {
  size_t n = strlen(section);
  if (_strnicmp(line, section, n) != 0) return 0;
  const char* rest = line + n;
  return !*rest || !strcmp(rest, "\n") || !strcmp(rest, "\r\n");
}

UINT(WINAPI* list_file_temp_name)(LPCSTR folder, LPCSTR prefix, UINT unique,
                                  LPSTR out) = GetTempFileNameA;

int list_file_replace_section(const char* name, const char* section) {
  list_file_ends_with_line_end = 1;
  list_file_path(name);
  char path[MAX_PATH];
  str_copy(path, list_file_path_buffer, sizeof path);
  if (script_file_refused(nullptr, path)) return 0;
  // The other sections are copied byte for byte (a Ctrl-Z in them is kept, and so is
  // everything after it).
  FILE* in = _fsopen(path, "rb", _SH_DENYNO);
  if (!in) return 0;
  char drive[_MAX_DRIVE], dir[_MAX_DIR];
  _splitpath(path, drive, dir, nullptr, nullptr);
  char folder[MAX_PATH];
  if (dir[0])
    snprintf(folder, sizeof folder, "%s%s", drive, dir);
  else
    str_copy(folder, program_folder, sizeof folder);
  char temp[MAX_PATH];
  if (!list_file_temp_name(folder, "vrn", 0, temp)) {
    fclose(in);
    return 0;
  }
  FILE* out = fopen(temp, "wb");
  if (!out) {
    fclose(in);
    DeleteFileA(temp);
    return 0;
  }
  setvbuf(in, nullptr, _IOFBF, 4096);
  setvbuf(out, nullptr, _IOFBF, 4096);

  char chunk[4096];
  int at_line_start = 1;
  int skipping = 0;
  int skip_this_line = 0;
  int last_copied_ended = 1;
  int failed = 0;
  while (fgets(chunk, sizeof chunk, in)) {
    size_t len = strlen(chunk);
    int ends_line = len && chunk[len - 1] == '\n';
    if (at_line_start) {
      if (!skipping && line_is_section_header(chunk, section)) {
        skipping = 1;
        skip_this_line = 1;
      } else if (skipping && strchr(chunk, '[') && !strchr(chunk, '=')) {
        skipping = 0;
        skip_this_line = 0;
      } else {
        skip_this_line = skipping;
      }
    }
    if (!skip_this_line) {
      if (fputs(chunk, out) < 0) failed = 1;
      last_copied_ended = ends_line;
    }
    at_line_start = ends_line;
  }
  fclose(in);
  if (fclose(out) != 0) failed = 1;
  if (failed) {
    DeleteFileA(temp);
    return 0;
  }
  // The old file is replaced in one step; where that cannot be done its content is
  // overwritten with the new one. Either way it stays whole until then.
  if (!MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING)) {
    int copied = file_copy(temp, path, 0) == 0;
    remove(temp);
    if (!copied) return 0;
  }
  list_file_ends_with_line_end = last_copied_ended;
  return 1;
}

int list_file_write(const char* name, const char* section, const line_list* list) {
  int exists = list_file_path(name);
  char path[MAX_PATH];
  str_copy(path, list_file_path_buffer, sizeof path);
  if (script_file_refused(nullptr, path)) return 0;
  if (exists) file_make_writable(path);

  FILE* file;
  if (path_is_ini(path) && section && section[0]) {
    if (!list && !exists) return 1;
    int needs_line_end = 0;
    if (exists) {
      // Without the old section taken out first, appending would leave two copies of it,
      // and the next load would read the old one: the write fails instead.
      if (!list_file_replace_section(path, section)) return 0;
      needs_line_end = !list_file_ends_with_line_end;
    }
    file = fopen(path, "at");
    if (!file) return 0;
    int ok = 1;
    if (needs_line_end && fputs("\n", file) < 0) ok = 0;
    if (ok && fprintf(file, "%s\n", section) < 0) ok = 0;
    int n = 0;
    for (const line_list* l = list; ok && l; l = l->next, n++)
      if (fprintf(file, "n%d=%s\n", n, l->text ? l->text : "") < 0) ok = 0;
    if (fclose(file) != 0) ok = 0;
    return ok;
  }
  if (!list && !exists) return 1;
  file = fopen(path, "wt");
  if (!file) return 0;
  int ok = 1;
  for (const line_list* l = list; ok && l; l = l->next)
    if (fprintf(file, "%s\n", l->text ? l->text : "") < 0) ok = 0;
  if (fclose(file) != 0) ok = 0;
  return ok;
}
