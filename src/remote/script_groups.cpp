// Groups of script lines: switching them on and off, and $group.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/util.h"
#include "core/wildcard.h"
#include "remote/remote_identifiers.h"
#include "remote/script_files.h"
#include "script/alias.h"
#include "script/id_window.h"
#include "script/identifier.h"

namespace {

// Replaces a line's text; 0 when memory ran out (the old text stays).
int line_text_set(line_list* line, const char* text) {
  // The text is cut at LINE_TEXT_MAX characters, and the new block is allocated before the old
  // text is freed, so a failed allocation leaves the line as it was.
  size_t length = strnlen(text, LINE_TEXT_MAX);
  char* copy = (char*)line_list_alloc(length + 1, 1);
  if (!copy) return 0;
  memcpy(copy, text, length);
  free(line->text);
  line->text = copy;
  return 1;
}

}  // namespace

// Every header whose name matches counts in found, and only those whose state differs are
// rewritten to the name, a blank and on or off. The lambda always returns 0, so the walk visits
// every header. Line kinds keep their old values until the changed files are reclassified after
// the walk.
int script_groups_switch(const char* mask, int on, int* matched) {
  int found = 0, changed = 0;
  std::vector<script_file_rec*> files;
  script_groups_walk([&](script_file_rec* file, line_list* header, const char* name, int is_on) {
    if (!wildcard_match(mask, name, 0)) return 0;
    found++;
    if (is_on == on) return 0;
    char text[LINE_TEXT_MAX + 1];
    snprintf(text, sizeof text, "%s %s", name, on ? "on" : "off");
    if (!line_text_set(header, text)) return 0;
    changed++;
    file->unsaved = 1;
    // The walk visits the headers of one file together, so comparing with the last entry is enough
    // to keep each changed file once.
    if (files.empty() || files.back() != file) files.push_back(file);
    return 0;
  });
  // Reclassifying resets the kinds and group-off flags, and both indexes are then rebuilt from
  // them. Nothing is rebuilt when no header changed.
  if (changed) {
    for (script_file_rec* file : files) script_lines_classify(file);
    alias_index_build();
    event_index_build();
  }
  if (matched) *matched = found;
  return changed;
}

// $group(N|name[,M]): the list rule over the group headers; M picks the M-th group of that
// name. Properties .status ("on" or "off"), .name and .fname (the script file).
int id_group(ID_HANDLER_ARGS) {
  (void)run;
  if (word->w2 == 0) return identifier_params_split(window, first, word, work_a, work_b, 2);
  if (!identifier_params_ready(word)) return 1;
  int count = (int)word->w2;
  if (count < 1 || count > 2) return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
  const char* given = identifier_param_text(word, 1);
  long wanted = count == 2 ? strtol(identifier_param_text(word, 2), nullptr, 10) : 1;
  // An all-digit first parameter selects by position: $group(0) gives the number of headers and
  // $group(2) the second header. Any other text picks the M-th header whose name equals it
  // ignoring case, M counting from 1.
  int by_number = given[0] && strspn(given, "0123456789") == strlen(given);
  long number = by_number ? strtol(given, nullptr, 10) : 0;
  const char* property = identifier_property(word);
  result[0] = 0;
  long seen = 0;
  int total = 0;
  script_groups_walk([&](script_file_rec* file, line_list*, const char* name, int on) {
    total++;
    if (by_number) {
      if (number == 0 || total != number) return 0;
    } else if (_stricmp(name, given) || ++seen != wanted) {
      return 0;
    }
    const char* text = name;
    if (property && !_stricmp(property, "status")) text = on ? "on" : "off";
    else if (property && !_stricmp(property, "fname")) text = file->path;
    str_copy(result, text, IDENTIFIER_VALUE_MAX + 1);
    return 1;
  });
  if (by_number && number == 0) snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%d", total);
  identifier_params_drop(first, word);
  return 2;
}
