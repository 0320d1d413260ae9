/*
 * Keeps the download-folder rules as a linked list of rule lines and answers which folder,
 * application or command a received file gets. Each rule line is a mask list followed by tagged
 * parts, and dcc_folder_rule_part is the one parser every lookup uses. Rules enter only through
 * rules_add, which stores each folder absolute. Replacing the whole list (set or load) ends by
 * moving the "default" rule to the back, and saving writes folders relative to the program folder
 * when they lie inside it. dcc_folder_for_file takes the first non-default rule whose masks match,
 * then the default rule, then the program folder.
 */
#include "dcc/dcc_folders.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/settings.h"
#include "core/util.h"
#include "core/wildcard.h"

// Head of the live rule list; set and load free and rebuild it whole. Nodes with null text are
// skipped by every walk below.
line_list* dcc_folder_rules;

namespace {

// A part runs until the earliest of these tags after its start, so their order in the array does
// not matter.
const char* const tags[] = {"EXTDIR:", "EXTAPP:", "EXTCOM:", "EXTOPT:"};

// Where the first tag of a rule line begins (the end of its masks).
const char* first_tag(const char* rule) {
  const char* first = nullptr;
  for (const char* tag : tags) {
    const char* at = strstr(rule, tag);
    // Keeps the lowest address over all tags, e.g. "*.txtEXTAPP:vEXTDIR:d\\" returns the "EXTAPP:"
    // position, not the "EXTDIR:" one.
    if (at && (!first || at < first)) first = at;
  }
  return first;
}

// Only the right end of the masks is trimmed, so "Default " counts as the default rule but "
// default" does not; the comparison ignores case.
int is_default_rule(const char* rule) {
  char masks[TEXT_MAX];
  dcc_folder_rule_part(rule, "", masks, sizeof masks);
  str_trim_right(masks);
  return !_stricmp(masks, "default");
}

// A folder made absolute (in the program folder when relative) with a trailing backslash.
std::string folder_absolute(const char* folder) {
  // An empty folder stays empty, without a trailing backslash.
  if (!folder[0]) return "";
  std::string path = path_absolute(folder);
  // Either slash counts as already ending the folder.
  if (path.back() != '\\' && path.back() != '/') path += '\\';
  return path;
}

// The rule text with its folder made absolute, or (absolute 0) written relative to the
// program folder when it lies inside it.
std::string rule_folder_converted(const char* rule, int absolute) {
  char dir[TEXT_MAX];
  dcc_folder_rule_part(rule, "EXTDIR:", dir, sizeof dir);
  // A rule with no folder part, or an empty one, is returned unchanged.
  if (!dir[0]) return rule;
  // strstr finds the same first "EXTDIR:" that dcc_folder_rule_part read, so at + 7 + strlen(dir)
  // lands on whatever followed the old folder, usually the next tag.
  const char* at = strstr(rule, "EXTDIR:");
  std::string out(rule, static_cast<size_t>(at - rule));
  out += "EXTDIR:";
  out += absolute ? folder_absolute(dir) : std::string(path_strip_program_dir(dir));
  out += at + 7 + strlen(dir);
  return out;
}

// Empty lines are dropped; every stored rule has its folder in absolute form, and
// dcc_folder_rules_save turns it back.
void rules_add(const std::string& rule) {
  if (rule.empty()) return;
  std::string absolute = rule_folder_converted(rule.c_str(), 1);
  dcc_folder_rules = line_list_insert(dcc_folder_rules, absolute.c_str(), LINE_APPEND, 0);
}

// Moves a "default" rule to the end of the list.
void default_last() {
  for (line_list* node = dcc_folder_rules; node; node = node->next) {
    if (node->text && is_default_rule(node->text)) {
      dcc_folder_rules = line_list_move_to_back(dcc_folder_rules, node);
      return;
    }
  }
}

const char* default_rule() {
  for (line_list* node = dcc_folder_rules; node; node = node->next)
    if (node->text && is_default_rule(node->text)) return node->text;
  return nullptr;
}

// Splits a copy of the masks on commas in place and trims each piece. For "*.wav, *.mid" and
// "song.mid", "*.wav" fails, " *.mid" trims to "*.mid" and matches, giving 1. Empty pieces such as
// those from ",," are skipped.
int masks_match(const char* rule, const char* file) {
  char masks[TEXT_MAX];
  dcc_folder_rule_part(rule, "", masks, sizeof masks);
  char* p = masks;
  while (p && *p) {
    char* comma = strchr(p, ',');
    if (comma) *comma = 0;
    while (*p == ' ') p++;
    str_trim_right(p);
    if (*p && wildcard_match(p, file, 0)) return 1;
    // After the last piece p becomes null, which ends the loop.
    p = comma ? comma + 1 : nullptr;
  }
  return 0;
}

// A folder as one full path ("." and ".." resolved), with a trailing backslash, so that one
// folder spelled apart compares equal.
std::string folder_full(const char* folder) {
  std::string absolute = folder_absolute(folder);
  char full[MAX_PATH];
  // GetFullPathNameA returns 0 on failure or the needed size when the buffer is too small; both
  // cases fall back to the unresolved absolute text.
  DWORD length = absolute.empty() ? 0 : GetFullPathNameA(absolute.c_str(), sizeof full, full, nullptr);
  if (!length || length >= sizeof full) return absolute;
  std::string out = full;
  if (out.back() != '\\') out += '\\';
  return out;
}

// Refuses an empty folder, the program folder itself (compared after resolving, ignoring case) and
// anything that is not an existing folder.
int folder_usable(const char* folder) {
  if (!folder || !folder[0]) return 0;
  std::string full = folder_full(folder);
  if (!_stricmp(full.c_str(), folder_full(program_folder).c_str())) return 0;
  return file_exists(full.c_str(), FILE_FOLDER);
}

}  // namespace

// An empty tag means the masks part from the start of the line. out is always terminated and the
// part is cut to size - 1 bytes, so size must be at least 1.
void dcc_folder_rule_part(const char* rule, const char* tag, char* out, size_t size) {
  out[0] = 0;
  if (!rule) return;
  const char* start;
  if (!tag[0]) {
    start = rule;
  } else {
    start = strstr(rule, tag);
    if (!start) return;
    start += strlen(tag);
  }
  const char* end = first_tag(start);
  size_t length = end ? static_cast<size_t>(end - start) : strlen(start);
  if (length >= size) length = size - 1;
  memcpy(out, start, length);
  out[length] = 0;
}

void dcc_folder_rules_set(const char* const* lines, int count) {
  line_list_free(dcc_folder_rules);
  dcc_folder_rules = nullptr;
  for (int i = 0; i < count; i++) rules_add(lines[i]);
  default_last();
}

// Reads n0, n1, … in order and stops at the first missing key; an empty value is skipped by
// rules_add but does not stop the reading.
void dcc_folder_rules_load() {
  line_list_free(dcc_folder_rules);
  dcc_folder_rules = nullptr;
  for (int i = 0;; i++) {
    char key[16], value[TEXT_MAX];
    snprintf(key, sizeof key, "n%d", i);
    GetPrivateProfileStringA("extensions", key, "\x01", value, sizeof value, ini_path);
    if (value[0] == 1) break;
    rules_add(value);
  }
  default_last();
}

void dcc_folder_rules_default() {
  // Does nothing once any rule exists.
  if (dcc_folder_rules) return;
  // One folder however it is spelled: relative or absolute, with or without its backslash,
  // in any case.
  std::string waves = folder_full(waves_dir);
  // When all three media folders resolve to the same usable folder, one rule covers all three
  // masks; otherwise each usable folder gets its own rule.
  if (!_stricmp(waves.c_str(), folder_full(midis_dir).c_str()) &&
      !_stricmp(waves.c_str(), folder_full(mp3s_dir).c_str()) && folder_usable(waves_dir)) {
    rules_add(std::string("*.wav,*.mid,*.mp3EXTDIR:") + waves_dir);
  } else {
    const char* folders[] = {waves_dir, midis_dir, mp3s_dir};
    const char* masks[] = {"*.wav", "*.mid", "*.mp3"};
    for (int i = 0; i < 3; i++)
      if (folder_usable(folders[i])) rules_add(std::string(masks[i]) + "EXTDIR:" + folders[i]);
  }
  char old[MAX_PATH];
  GetPrivateProfileStringA("dirs", "getdir", "", old, sizeof old, ini_path);
  // The old "getdir" setting is kept when usable; otherwise the default rule points at
  // "download\\" inside the program folder.
  std::string folder = folder_usable(old) ? folder_absolute(old) : std::string(program_folder) + "download\\";
  // Added last, so the default rule ends up last without default_last.
  rules_add("defaultEXTDIR:" + folder);
  dcc_folder_rules_save();
}

void dcc_folder_rules_save() {
  // Deleting the section first keeps stale higher-numbered keys from surviving a shorter list.
  WritePrivateProfileStringA("extensions", nullptr, nullptr, ini_path);
  int i = 0;
  for (line_list* node = dcc_folder_rules; node; node = node->next) {
    if (!node->text) continue;
    char key[16];
    // i counts only the written nodes, so skipped null-text nodes leave no gap that would stop
    // dcc_folder_rules_load.
    snprintf(key, sizeof key, "n%d", i++);
    ini_write("extensions", key, rule_folder_converted(node->text, 0).c_str(), ini_path);
  }
}

void dcc_folder_for_file(const char* file, char* out, int kind, int* option) {
  out[0] = 0;
  if (option) *option = 0;
  const char* rule = nullptr;
  // Both DCC_FOLDER_OF_FILE and DCC_FOLDER_ACTION use the mask pass; a null file is matched as "".
  if (kind != DCC_FOLDER_DEFAULT) {
    for (line_list* node = dcc_folder_rules; node && !rule; node = node->next)
      if (node->text && !is_default_rule(node->text) && masks_match(node->text, file ? file : ""))
        rule = node->text;
  }
  if (!rule) rule = default_rule();
  char part[TEXT_MAX];
  if (rule && option) {
    dcc_folder_rule_part(rule, "EXTOPT:", part, sizeof part);
    *option = atoi(part);
  }
  if (kind == DCC_FOLDER_ACTION) {
    if (!rule) return;
    dcc_folder_rule_part(rule, "EXTAPP:", part, sizeof part);
    if (part[0]) {
      str_copy(out, path_absolute(part), MAX_PATH);
      return;
    }
    dcc_folder_rule_part(rule, "EXTCOM:", part, sizeof part);
    // Exactly one leading slash is kept: "join #x" and "/join #x" both become "/join #x".
    if (part[0]) snprintf(out, MAX_PATH, "/%s", part[0] == '/' ? part + 1 : part);
    return;
  }
  if (rule) dcc_folder_rule_part(rule, "EXTDIR:", part, sizeof part);
  else part[0] = 0;
  // No rule, or a rule without a folder, sends the file to the program folder.
  if (!part[0]) {
    str_copy(out, program_folder, MAX_PATH);
    return;
  }
  str_copy(out, folder_absolute(part).c_str(), MAX_PATH);
}
