// Regular expressions of the scripts: patterns with delimiters and flag letters matched by
// PCRE, the store of named match results ($regml) and substitution ($regsub).
#pragma once
#include <windows.h>
#include <cstddef>
#include "core/line_list.h"

// Result slots. A slot holds one result set: a line_list whose first node's text is the
// set's name and whose further nodes are the captured texts in order, each tagged with its
// start offset in the subject (0 for the first character). The nodes' w2 is this module's.
constexpr int REGEX_SLOTS = 10;
// Compiled patterns kept for matches with the same expression and flags.
constexpr int REGEX_CACHE_SIZE = 8;
extern line_list* regex_slots[REGEX_SLOTS];
// Compiled patterns are also turned into machine code where the library can, and matched by
// it. False matches every pattern with the library's interpreter alone (the tests compare the
// two).
extern bool regex_machine_code;

// Option bits of the flag letters (i m s x A E X U are handed to the library, g is ours).
enum {
  REGEX_CASELESS = 0x0001,
  REGEX_MULTILINE = 0x0002,
  REGEX_DOTALL = 0x0004,
  REGEX_EXTENDED = 0x0008,
  REGEX_ANCHORED = 0x0010,
  REGEX_DOLLAR_ENDONLY = 0x0020,
  REGEX_EXTRA = 0x0040,
  REGEX_UNGREEDY = 0x0200,
  REGEX_GLOBAL = 0x8000,
};

// Matches `text` against the pattern ("/re/flags", "m#re#flags" or a bare expression) and
// stores the captured texts under `name` ("default" for NULL or ""). Returns the number of
// matches (0 none) or the library's negative error code (a pattern that does not compile
// gives a negative number).
// With a substitution text, `text` (a buffer of `size` bytes) is replaced by the text with
// the first match (every match with "g") replaced, and the number of replacements made is
// returned; the result is cut to `limit` characters while it is built (and to size - 1).
int regex_match(HWND window, const char* pattern, char* text, size_t size,
                const char* substitution, const char* name, size_t limit = 949);

// Empties the result slots (start-up, shut-down, script unload).
void regex_free_all(int flag);

// The result set of a name (without regard to case), or NULL.
line_list* regex_result_set(const char* name);

#include "script/identifier.h"
// Identifier handlers (convention: script/identifier.h).
// $regex([name,]text,re)
int id_regex(ID_HANDLER_ARGS);
// $regml([name,]N) with .pos
int id_regml(ID_HANDLER_ARGS);
// $regsub([name,]text,re,subtext,%var)
int id_regsub(ID_HANDLER_ARGS);
