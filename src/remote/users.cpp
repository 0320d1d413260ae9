// The user list: lines "levels:address" of the users file, and the level of a user.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/util.h"
#include "core/wildcard.h"
#include "remote/events.h"
#include "remote/script_files.h"

namespace {

// Skips spaces only; tabs and other blanks are left in place.
const char* skip_blanks(const char* text) {
  while (*text == ' ') text++;
  return text;
}

int has_wildcards(const char* text) { return strchr(text, '*') || strchr(text, '?'); }

// The pieces of a nick!user@host mask. has_bang and has_at record whether each separator was
// present, so "u@h" and "*!u@h" split differently and never compare as equal shapes.
struct mask_parts {
  int has_bang;
  int has_at;
  std::string nick, user, host;
};

mask_parts mask_split(const std::string& mask) {
  mask_parts parts = {};
  std::string rest = mask;
  size_t bang = rest.find('!');
  if (bang != std::string::npos) {
    parts.has_bang = 1;
    parts.nick = rest.substr(0, bang);
    rest = rest.substr(bang + 1);
  }
  size_t at = rest.find('@');
  if (at != std::string::npos) {
    parts.has_at = 1;
    parts.user = rest.substr(0, at);
    rest = rest.substr(at + 1);
  }
  parts.host = rest;
  return parts;
}

// 0 a name (or a plain text that is no dotted address), 1 a dotted numeric address or a
// mask of one, 2 a mask without digits.
int host_class(const std::string& host) {
  int wild = 0, digits = 0, dots = 0;
  for (char c : host) {
    if (c == '*' || c == '?') wild = 1;
    else if (c >= '0' && c <= '9') digits = 1;
    else if (c == '.') dots++;
    else return 0;
  }
  if (!wild && dots != 3) return 0;
  if (wild && !digits) return 2;
  return 1;
}

}  // namespace

// Copies the next comma-separated item, trimmed of spaces and cut to size-1, into out. It moves
// the cursor past the comma, or sets it to null after the last item, so 0 comes back only once the
// list is used up. An empty item between two commas still returns 1 with an empty out.
int list_item_next(const char** cursor, char* out, size_t size) {
  const char* p = *cursor;
  if (!p) return 0;
  const char* comma = strchr(p, ',');
  const char* end = comma ? comma : p + strlen(p);
  *cursor = comma ? comma + 1 : nullptr;
  while (p < end && *p == ' ') p++;
  while (end > p && end[-1] == ' ') end--;
  size_t length = (size_t)(end - p);
  if (length >= size) length = size - 1;
  memcpy(out, p, length);
  out[length] = 0;
  return 1;
}

// Two masks overlap only when both have or both lack each of '!' and '@', their nick and user
// parts match as masks, and their hosts match too. A numeric host never overlaps a named one.
// strict refuses a bare "*" host on either side.
int user_masks_overlap(const char* first, const char* second, int strict) {
  if (!first || !second || !first[0] || !second[0]) return 0;
  mask_parts a = mask_split(first), b = mask_split(second);
  if (a.has_bang != b.has_bang) return 0;
  if (a.has_bang && !wildcard_match_masks(a.nick.c_str(), b.nick.c_str(), 0)) return 0;
  if (a.has_at != b.has_at) return 0;
  if (a.has_at && !wildcard_match_masks(a.user.c_str(), b.user.c_str(), 0)) return 0;
  if (strict && (a.host == "*" || b.host == "*")) return 0;
  int class_a = host_class(a.host), class_b = host_class(b.host);
  if (class_a == 1 && class_b == 0) return 0;
  if (class_a == 0 && class_b == 1) return 0;
  return wildcard_match_masks(a.host.c_str(), b.host.c_str(), 0);
}

// The address field ends at the first space, so any text after a blank on the line is not part of
// the mask.
size_t user_line_address_length(const char* address) {
  if (!address) return 0;
  const char* blank = strchr(address, ' ');
  return blank ? (size_t)(blank - address) : strlen(address);
}

// Returns a pointer into line at the address field when the line matches, else null. Empty, ';'
// and "rem" lines never match. The tests run in order: named level, exact address, exact
// "address!userhost", mask overlap when a level is named, then a wildcard match of the mask.
const char* users_line_match(const char* line, const char* address, const char* userhost,
                             const char* named_level, int strict, event_frame_rec* frame) {
  if (!line || !address) return nullptr;
  line = skip_blanks(line);
  if (!*line || *line == ';' || (!_strnicmp(line, "rem", 3) && (line[3] == ' ' || !line[3])))
    return nullptr;
  const char* colon = strchr(line, ':');
  if (!colon) return nullptr;
  const char* field = colon + 1;
  size_t length = user_line_address_length(field);
  if (!length) return nullptr;
  std::string mask(field, length);
  std::string levels(line, (size_t)(colon - line));

  // With a named level, the line counts only when one of its comma-separated levels, with leading
  // '=' removed, equals that name ignoring case. A "*" mask then matches when no userhost is given
  // or when it is "*@*.*".
  if (named_level) {
    int found = 0;
    const char* cursor = levels.c_str();
    char item[EVENT_LEVELS_SIZE];
    while (!found && list_item_next(&cursor, item, sizeof item)) {
      const char* name = item;
      while (*name == '=' || *name == ' ') name++;
      found = !_stricmp(name, named_level);
    }
    if (!found) return nullptr;
    if (mask == "*" && (!userhost || !strcmp(userhost, "*@*.*"))) return field;
  }
  if (!_stricmp(mask.c_str(), address)) return field;
  std::string composed = address;
  if (userhost) {
    composed += "!";
    composed += userhost;
    if (!_stricmp(composed.c_str(), mask.c_str())) return field;
  }
  // Only with a named level is a wildcard address tested against the line. It is tested by overlap
  // against a wildcard mask, or used as the pattern against a plain mask.
  if (named_level) {
    int composed_wild = has_wildcards(composed.c_str()), mask_wild = has_wildcards(mask.c_str());
    if (composed_wild && mask_wild && user_masks_overlap(composed.c_str(), mask.c_str(), strict))
      return field;
    if (composed_wild && !mask_wild && wildcard_match(composed.c_str(), mask.c_str(), 0))
      return field;
  }
  if (userhost) return wildcard_match(mask.c_str(), composed.c_str(), 0) ? field : nullptr;
  // In a ban or unban event, a wildcard address is itself a mask, so it is compared by overlap
  // rather than as plain text.
  int ban = frame && (frame->code == EVENT_CODE_BAN || frame->code == EVENT_CODE_UNBAN);
  if (ban && has_wildcards(address))
    return user_masks_overlap(mask.c_str(), address, strict) ? field : nullptr;
  return wildcard_match(mask.c_str(), address, 0) ? field : nullptr;
}

// Stops at the first matching line of the first users file. The level is the number after any
// leading '=' and spaces, and a missing, zero or negative number gives user_default_level.
// Example: "=50,op:*!*@h" gives 50, while "op:*!*@h" gives the default.
int users_level_of(const char* address, const char* userhost, char* levels_out, char* mask_out,
                   event_frame_rec* frame) {
  script_file_rec* users = script_file_first_of_kind(SCRIPT_FILE_USERS);
  for (line_list* l = users ? users->lines : nullptr; l && address; l = l->next) {
    const char* field = users_line_match(l->text, address, userhost, nullptr, 0, frame);
    if (!field) continue;
    if (mask_out) {
      size_t length = user_line_address_length(field);
      if (length > EVENT_MASK_SIZE - 1) length = EVENT_MASK_SIZE - 1;
      memcpy(mask_out, field, length);
      mask_out[length] = 0;
    }
    const char* levels = skip_blanks(l->text);
    // A match requires a ':' on this line, so strchr cannot return null here.
    size_t length = (size_t)(strchr(levels, ':') - levels);
    const char* number = levels;
    while (*number == '=' || *number == ' ') number++;
    long level = strtol(number, nullptr, 10);
    if (level <= 0) level = user_default_level;
    if (levels_out) {
      if (length > 260) length = 260;
      memcpy(levels_out, levels, length);
      levels_out[length] = 0;
    }
    return (int)level;
  }
  if (levels_out) snprintf(levels_out, 16, "%d", user_default_level);
  if (mask_out) mask_out[0] = 0;
  return user_default_level;
}
