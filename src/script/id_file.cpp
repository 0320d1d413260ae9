// File identifiers: $file, $lof, $isfile, $isdir, $exists, $lines, $crc, $ini, $nofile,
// $nopath, $shortfn, $longfn, $mkfn and $mknickfn. A relative name is taken from the program
// folder; a file that cannot be read gives an empty result.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/util.h"
#include "core/window_rec.h"
#include "irc/server_features.h"
#include "script/crc32.h"
#include "script/id_state.h"
#include "script/id_system.h"
#include "script/id_text.h"
#include "ui/logging.h"
#include "script/file_access.h"

namespace {

// Reads a whole file block by block, handing each block to `take`. 0 when it cannot be
// opened or read.
template <typename Take>
int file_read_blocks(const char* path, Take take) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  static char block[65536];
  DWORD got = 0;
  int ok = 1;
  for (;;) {
    if (!ReadFile(file, block, sizeof block, &got, nullptr)) {
      ok = 0;
      break;
    }
    if (got == 0) break;
    take(block, got);
  }
  CloseHandle(file);
  return ok;
}

// A file (not a folder) that exists, from the name as scripts give it.
const char* existing_file(const char* name) {
  if (!name || !*name) return nullptr;
  const char* path = path_absolute(name);
  return file_exists(path, FILE_PLAIN) ? path : nullptr;
}

// A file an identifier reads: 1 when the name is a device, with the identifier's error made
// (the identifier then fails; a device is never opened to be read).
int device_refused(const char* what, const char* name) {
  return name && *name && script_file_refused(what, path_absolute(name));
}

// Seconds since 1970 of a file time.
long long file_time_value(const FILETIME& time) {
  unsigned long long ticks =
      (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  const unsigned long long epoch = 116444736000000000ULL;  // 1 January 1970 in file time
  return ticks < epoch ? 0 : static_cast<long long>((ticks - epoch) / 10000000ULL);
}

// The folder part of a path (up to and with its last "\", "/" or ":") and the name after it.
size_t folder_length(const char* path) {
  size_t length = 0;
  for (size_t i = 0; path[i]; i++)
    if (path[i] == '\\' || path[i] == '/' || path[i] == ':') length = i + 1;
  return length;
}

}  // namespace

// $file(name) and $lof(name): the file's size; .size, and .atime .mtime .ctime the times it
// was read, written and made.
int id_file(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  const char* path = existing_file(identifier_param_text(word, 1));
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!path || !GetFileAttributesExA(path, GetFileExInfoStandard, &data))
    return id_finish(first, word, 2);
  FILETIME* time = id_property_is(word, "atime")   ? &data.ftLastAccessTime
                   : id_property_is(word, "mtime") ? &data.ftLastWriteTime
                   : id_property_is(word, "ctime") ? &data.ftCreationTime
                                                   : nullptr;
  if (time) return id_finish(first, word, id_result_long(result, file_time_value(*time)));
  long long size = (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return id_finish(first, word, id_result_long(result, size));
}

// $isfile(name), $isdir(name), $exists(name): "$true" when the file, the folder, or either
// exists.
int id_isfile(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  const char* name = identifier_param_text(word, 1);
  int mode = id_name_is(word, "isfile")  ? FILE_PLAIN
             : id_name_is(word, "isdir") ? FILE_FOLDER
                                         : FILE_ANY;
  return id_finish(first, word,
                   id_result_truth(result, *name && file_exists(path_absolute(name), mode)));
}

// $lines(file): the number of lines of a text file (a last line without a line feed counts).
int id_lines(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  if (device_refused("$lines", identifier_param_text(word, 1))) return 0;
  const char* path = existing_file(identifier_param_text(word, 1));
  long long lines = 0;
  char last = '\n';
  if (path && file_read_blocks(path, [&](const char* data, DWORD size) {
        for (DWORD i = 0; i < size; i++)
          if (data[i] == '\n') lines++;
        last = data[size - 1];
      }))
    id_result_long(result, lines + (last != '\n' ? 1 : 0));
  return id_finish(first, word, 2);
}

// $crc(file): the CRC-32 of the file's bytes ("%08lX").
int id_crc(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  if (device_refused("$crc", identifier_param_text(word, 1))) return 0;
  const char* path = existing_file(identifier_param_text(word, 1));
  unsigned long crc = 0;
  if (path && crc32_of_file(path, &crc)) snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%08lX", crc);
  return id_finish(first, word, 2);
}

// ---------------------------------------------------------------- $ini

namespace {

// The sections of an ini file in file order, each with its item names.
struct ini_section {
  std::string name;
  std::vector<std::string> items;
};

int ini_read_sections(const char* path, std::vector<ini_section>* sections) {
  std::string line;
  auto finish_line = [&]() {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    if (start != std::string::npos) {
      std::string text = line.substr(start);
      size_t close = text.find(']');
      if (text[0] == '[' && close != std::string::npos) {
        sections->push_back({text.substr(1, close - 1), {}});
      } else if (!sections->empty() && text[0] != ';') {
        size_t equals = text.find('=');
        std::string item = text.substr(0, equals);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.pop_back();
        if (!item.empty()) sections->back().items.push_back(item);
      }
    }
    line.clear();
  };
  int ok = file_read_blocks(path, [&](const char* data, DWORD size) {
    for (DWORD i = 0; i < size; i++) {
      if (data[i] == '\n')
        finish_line();
      else if (line.size() < 4096)
        line += data[i];
    }
  });
  if (!line.empty()) finish_line();
  return ok;
}

// The list rule over names: a number gives the N-th name (0 their number), a name its
// number. Empty when there is no such entry.
int ini_list_rule(const std::vector<std::string>& names, const char* which, char* result) {
  long n = 0;
  if (id_list_number(which, &n)) {
    if (n == 0) return id_result_long(result, static_cast<long long>(names.size()));
    if (n > 0 && n <= static_cast<long>(names.size()))
      return id_result_cut(result, names[static_cast<size_t>(n - 1)].c_str());
    return 2;
  }
  for (size_t i = 0; i < names.size(); i++)
    if (!_stricmp(names[i].c_str(), which))
      return id_result_long(result, static_cast<long long>(i + 1));
  return 2;
}

}  // namespace

// $ini(file,N|section[,N|item]) and $initopic(): in an ini file (".ini" added to a name
// without an extension), the N-th section or a section's number, or with a third parameter
// the N-th item of the section or an item's number.
int id_ini(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 3, 2, 3);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  std::string name = identifier_param_text(word, 1);
  if (name.empty()) return id_finish(first, word, 2);
  if (!strchr(name.c_str() + folder_length(name.c_str()), '.')) name += ".ini";
  const char* path = existing_file(name.c_str());
  std::vector<ini_section> sections;
  if (!path || !ini_read_sections(path, &sections)) return id_finish(first, word, 2);
  std::vector<std::string> names;
  for (const ini_section& section : sections) names.push_back(section.name);
  const char* which = identifier_param_text(word, 2);
  if (word->w2 < 3) return id_finish(first, word, ini_list_rule(names, which, result));
  // The section by number or by name, then its items.
  long n = 0;
  const ini_section* section = nullptr;
  if (id_list_number(which, &n)) {
    if (n > 0 && n <= static_cast<long>(sections.size()))
      section = &sections[static_cast<size_t>(n - 1)];
  } else {
    for (const ini_section& s : sections)
      if (!section && !_stricmp(s.name.c_str(), which)) section = &s;
  }
  if (!section) return id_finish(first, word, 2);
  return id_finish(first, word,
                   ini_list_rule(section->items, identifier_param_text(word, 3), result));
}

// ---------------------------------------------------------------- paths and names

// $nofile(path): the path without its file name; $nopath(path): the file name alone.
int id_nofile(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  const char* path = identifier_param_text(word, 1);
  return id_finish(first, word,
                   id_result_cut(result, std::string(path, folder_length(path)).c_str()));
}

int id_nopath(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  const char* path = identifier_param_text(word, 1);
  return id_finish(first, word, id_result_cut(result, path + folder_length(path)));
}

// $shortfn(path), $longfn(path): the short or long form of an existing path.
int id_shortfn(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  const char* name = identifier_param_text(word, 1);
  std::string path = *name ? path_absolute(name) : "";
  if (path.empty() || !file_exists(path.c_str(), FILE_ANY))
    return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
  char converted[MAX_PATH * 2] = "";
  DWORD length = id_name_is(word, "shortfn")
                     ? GetShortPathNameA(path.c_str(), converted, sizeof converted)
                     : GetLongPathNameA(path.c_str(), converted, sizeof converted);
  if (length == 0 || length >= sizeof converted)
    return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
  return id_finish(first, word, id_result_cut(result, converted));
}

// $mkfn(text), $mknickfn(nick): the text made a valid file name: characters a file name
// cannot hold become "_", so do the dots of a name of dots alone, and a device name gets "_"
// after it.
int id_mkfn(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  char name[TEXT_MAX];
  str_copy(name, identifier_param_text(word, 1), sizeof name);
  for (char* p = name; *p; p++)
    if (static_cast<unsigned char>(*p) < 32 || strchr("\\/:*?\"<>|", *p)) *p = '_';
  // Only dots (and blanks, which the system drops at the end of a name with trailing dots)
  // would name this folder or the one above it: the dots become "_".
  if (name[strspn(name, ". ")] == 0)
    for (char* p = name; *p; p++)
      if (*p == '.') *p = '_';
  if (*name) file_name_fix_device(name, sizeof name);
  return id_finish(first, word, id_result_cut(result, name));
}

int id_mknickfn(ID_HANDLER_ARGS) {
  return id_mkfn(window, first, word, result, work_a, work_b, run);
}

// $mklogfn(window): the path of the log file the logging settings give a window today; a
// window that is not open is taken as a channel or query of that name ("Status Window" as
// the Status window). "" for a name that gives no safe file name.
int id_mklogfn(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  const char* name = identifier_param_text(word, 1);
  const window_rec* rec = window_find_by_name(name);
  window_rec named = {};
  if (!rec) {
    str_copy(named.name, name, sizeof named.name);
    named.type = _stricmp(name, STATUS_WINDOW_NAME) == 0 ? WINDOW_STATUS
                 : is_channel_name(name)             ? WINDOW_CHANNEL
                                                     : WINDOW_QUERY;
    rec = &named;
  }
  time_t now = time_now();
  const struct tm* today = localtime(&now);
  char path[MAX_PATH];
  log_file_name(rec, today, path, sizeof path);
  return id_finish(first, word, id_result_cut(result, path));
}
