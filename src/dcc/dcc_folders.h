// Download folders: the rules that choose where a received file goes, and what runs on it.
#pragma once
#include <cstddef>

#include "core/line_list.h"

// The rules: one node per rule, the rule line as text, the "default" rule last. A rule line
// is the masks (comma-separated, or the word "default"), then "EXTDIR:" and the folder,
// optionally "EXTAPP:" and an application, "EXTCOM:" and a command, "EXTOPT:" and an option
// value (1: files go into a folder per sender's nick).
extern line_list* dcc_folder_rules;

// Reads [extensions] at start-up (missing: the defaults are built and saved).
void dcc_folder_rules_load();
// Builds the default rules when there are none (late start-up).
void dcc_folder_rules_default();
// Writes the rules back ("n%d" in list order, the default rule last).
void dcc_folder_rules_save();
// Replaces the rules by the lines given (tests and the options page); folders are made
// absolute and the "default" rule goes last.
void dcc_folder_rules_set(const char* const* lines, int count);

// Kinds of dcc_folder_for_file.
enum { DCC_FOLDER_OF_FILE = 0, DCC_FOLDER_ACTION = 1, DCC_FOLDER_DEFAULT = 2 };
// kind 0: the folder of the first rule whose masks match the file name, else the "default"
// rule's; kind 1: that rule's application (made absolute), else its command written "/%s",
// else ""; kind 2: the "default" rule's folder. The program folder when no rule gives one.
// `option` (may be NULL) receives the rule's EXTOPT value. out holds MAX_PATH bytes.
void dcc_folder_for_file(const char* file, char* out, int kind, int* option);
// One tagged part of a rule line ("EXTDIR:", "EXTAPP:", "EXTCOM:", "EXTOPT:"), up to the
// next tag; "" when missing. The masks are the part before the first tag.
void dcc_folder_rule_part(const char* rule, const char* tag, char* out, size_t size);
