/*
 * Keeps binary variables as nodes of binvar_list and implements the commands and identifiers that
 * work on them. binvar_find matches a node by its name and the blank after it. binvar_resize
 * builds a new block and copies the kept bytes over, so binvar_set and /bcopy copy their input out
 * before resizing. /bread and /bwrite move bytes between a file and a variable or text, and
 * /btrunc sets a file's size. /bset, /bcopy and /breplace change bytes in place, and $bvar and
 * $bfind read and search a variable once id_params_step reports its parameters ready.
 */
#include "script/binvar.h"

#include <share.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <io.h>
#include <string>
#include <vector>

#include "script/command_args.h"
#include "core/util.h"
#include "script/command.h"
#include "script/id_text.h"
#include "script/variables.h"
#include "script/file_access.h"

// New variables are appended at the end of the list; binvar_free_all empties it.
line_list* binvar_list = nullptr;

// ---------------------------------------------------------------- the store

static char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

line_list* binvar_find(const char* name, char* work) {
  if (!name) return nullptr;
  while (*name == ' ') name++;
  // n stops at TEXT_MAX - 2 so that the name, a blank and the terminator fit in key.
  size_t n = strnlen(name, TEXT_MAX - 2);
  if (!n) return nullptr;
  char own[TEXT_MAX];
  char* key = work ? work : own;
  memcpy(key, name, n);
  key[n] = ' ';
  key[n + 1] = 0;
  for (line_list* node = binvar_list; node; node = node->next) {
    const char* text = node->text;
    if (!text) continue;
    while (*text == ' ') text++;
    // Comparing n + 1 characters takes in the blank, so "&a" matches the node of "&A" but not that
    // of "&ab".
    if (!_strnicmp(text, key, n + 1)) return node;
  }
  return nullptr;
}

unsigned char* binvar_data(const line_list* node) {
  // For "&ab", w3 is 4, so the bytes start just after the blank.
  return reinterpret_cast<unsigned char*>(node->text + node->w3);
}

size_t binvar_length(const line_list* node) { return static_cast<size_t>(node->w2); }

int binvar_name_valid(const char* name) {
  return name && name[0] == '&' && name[1] && !strchr(name, ' ') &&
         strlen(name) < static_cast<size_t>(LINE_TEXT_MAX);
}

line_list* binvar_resize(const char* name, size_t length) {
  if (!binvar_name_valid(name) || length < 1 || length > static_cast<size_t>(BINVAR_MAX))
    return nullptr;
  line_list* node = binvar_find(name, nullptr);
  size_t name_length = strlen(name);
  // The new block is allocated before anything changes, so running out of memory leaves an
  // existing variable as it was.
  char* block = static_cast<char*>(line_list_alloc(name_length + 1 + length + 10, 1));
  if (!block) return nullptr;
  if (!node) {
    // The appended node is taken as the head's prev, the last node of the list.
    line_list* head = line_list_insert(binvar_list, name, LINE_APPEND, 0);
    if (!head) {
      free(block);
      return nullptr;
    }
    binvar_list = head;
    node = head->prev;
    memcpy(block, name, name_length);
    block[name_length] = ' ';
    node->w3 = static_cast<intptr_t>(name_length + 1);
  } else {
    // Example: resizing 10 bytes to 4 copies the name, the blank and 4 bytes; growing 4 bytes to
    // 10 copies all 4.
    size_t keep = binvar_length(node) < length ? binvar_length(node) : length;
    memcpy(block, node->text, static_cast<size_t>(node->w3) + keep);
  }
  // The old block is freed only after its contents are copied.
  free(node->text);
  node->text = block;
  node->w2 = static_cast<intptr_t>(length);
  return node;
}

int binvar_set(const char* name, const unsigned char* data, size_t length) {
  // A length of zero removes the variable and still counts as done.
  if (!length) {
    binvar_remove(name);
    return 1;
  }
  if (length > static_cast<size_t>(BINVAR_MAX)) length = BINVAR_MAX;
  // The bytes may come from the variable itself: copy them before the block changes.
  std::vector<unsigned char> copy(data, data + length);
  line_list* node = binvar_resize(name, length);
  if (!node) return 0;
  memcpy(binvar_data(node), copy.data(), length);
  return 1;
}

void binvar_remove(const char* name) {
  line_list* node = binvar_find(name, nullptr);
  if (node) binvar_list = line_list_remove(binvar_list, node);
}

void binvar_free_all() {
  line_list_free(binvar_list);
  binvar_list = nullptr;
}

// ---------------------------------------------------------------- parameter helpers

// Largest magnitude a number word is read as; beyond it the value is held there.
static const long long NUMBER_HOLD = 1000000000000000LL;

// Reads a whole word (leading blanks skipped) as a decimal integer with an optional sign.
// 1 done, 0 when the word is not an integer.
static int read_integer(const char* word, long long* out) {
  word = argv_word(word);
  if (!is_integer(word)) return 0;
  int negative = *word == '-';
  if (*word == '-' || *word == '+') word++;
  long long value = 0;
  for (; *word; word++) {
    // Testing before multiplying keeps value below 10^16, so it cannot overflow:
    // "-99999999999999999" gives -1000000000000000.
    if (value < NUMBER_HOLD) value = value * 10 + (*word - '0');
    if (value > NUMBER_HOLD) value = NUMBER_HOLD;
  }
  *out = negative ? -value : value;
  return 1;
}

// A byte value word: leading digits are the number (taken modulo 256), any other word the
// code of its first character.
static unsigned char byte_value(const char* word) {
  word = argv_word(word);
  if (*word >= '0' && *word <= '9') {
    unsigned value = 0;
    // The 16-bit mask bounds long digit strings, and the low byte is the value: "300" gives 44.
    for (; *word >= '0' && *word <= '9'; word++) value = (value * 10 + (*word - '0')) & 0xFFFF;
    return static_cast<unsigned char>(value & 255);
  }
  return static_cast<unsigned char>(*word);
}

// The first parameter index after an optional switch group; the group goes to *group.
static int skip_switches(char* const* argv, const char** group) {
  *group = "";
  // Only the first parameter can be a switch group; without one, the parameters start at index 1.
  if (argv[1] && argv_is_switch(argv[1])) {
    *group = argv_word(argv[1]);
    return 2;
  }
  return 1;
}

// A file name parameter (double quotes allowed around blanks) into out (TEXT_MAX bytes);
// the index of its last entry, or -1.
static int read_file_name(char* const* argv, int index, char* out) {
  int last = argv_quoted_token(argv, index, out, TEXT_MAX, 0);
  if (last < 0) return -1;
  const char* start = argv_word(out);
  // Leading blanks are dropped so that the name starts at its first character; an empty name
  // counts as missing.
  if (start != out) memmove(out, start, strlen(start) + 1);
  return out[0] ? last : -1;
}

// Reports a string-table error that names a file.
static int file_error(int id, const char* file) {
  char text[TEXT_MAX];
  snprintf(text, sizeof text, string_table_get(id), file);
  return script_error(nullptr, text, nullptr, SCRIPT_ERROR_TEXT);
}

static int file_exists(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  // A directory is not an existing file here.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// ---------------------------------------------------------------- commands

int cmd_bread(char** argv, char* a, char*) {
  const char* group;
  int i = skip_switches(argv, &group);
  int last = read_file_name(argv, i, a);
  // /bread takes the start, the length and &name after the file name, so three more entries must
  // exist.
  if (last < 0 || !argv[last + 1] || !argv[last + 2] || !argv[last + 3])
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  const char* name = argv_word(argv[last + 3]);
  long long start, length;
  if (!binvar_name_valid(name) || !read_integer(argv[last + 1], &start) || start < 0 ||
      !read_integer(argv[last + 2], &length) || length < 0)
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
  if (length > BINVAR_MAX) length = BINVAR_MAX;
  if (script_file_refused("/bread", a)) return 0;

  FILE* file = _fsopen(a, "rb", _SH_DENYNO);
  if (!file) return file_error(STR_BREAD_ACCESS, a);
  // One extra element keeps the vector non-empty when length is 0.
  std::vector<unsigned char> bytes(static_cast<size_t>(length) + 1);
  size_t got = 0;
  int failed = _fseeki64(file, start, SEEK_SET) != 0;
  // A length of 0 reads nothing, and binvar_set with no bytes then removes the variable.
  if (!failed && length) {
    got = fread(bytes.data(), 1, static_cast<size_t>(length), file);
    failed = ferror(file) != 0;
  }
  fclose(file);
  // A short read at the end of the file is not a failure; only the bytes actually read are stored.
  if (failed) return file_error(STR_BREAD_READ, a);
  if (argv_switch_has(group, 't')) {
    // A text read ends before the first line end.
    for (size_t k = 0; k < got; k++)
      if (bytes[k] == '\r' || bytes[k] == '\n') got = k;
  }
  // Setting got to k also ends the scan above. "ab\r\ncd" read with -t stores 2 bytes, and a
  // leading line end removes the variable.
  if (!binvar_set(name, bytes.data(), got))
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_MEMORY);
  return 1;
}

int cmd_bwrite(char** argv, char* a, char* b) {
  int last = read_file_name(argv, 1, a);
  // /bwrite file S N data: S -1 appends at the end, and N -1 writes all the data.
  if (last < 0 || !argv[last + 1] || !argv[last + 2] || !argv[last + 3])
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  long long start, length;
  if (!read_integer(argv[last + 1], &start) || start < -1 ||
      !read_integer(argv[last + 2], &length) || length < -1)
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);

  // The data: one &name or %name word names its bytes, else the rest of the line is text.
  std::string data;
  const char* word = argv_word(argv[last + 3]);
  line_list* source = nullptr;
  char value[LINE_TEXT_MAX + 1];
  // An &name that is not found, or a %name with no value, falls through and is written as text.
  if (!argv[last + 4] && word[0] == '&' && (source = binvar_find(word, b)) != nullptr) {
    data.assign(reinterpret_cast<const char*>(binvar_data(source)), binvar_length(source));
  } else if (!argv[last + 4] && word[0] == '%' && var_get(word, value, nullptr)) {
    data = value;
  } else {
    // b may already hold binvar_find's key, so it is cleared before the join.
    b[0] = 0;
    argv_join(last + 3, b, argv, TEXT_MAX);
    data = argv_word(b);
  }
  size_t count = data.size();
  // Example: 10 bytes of data with N 4 write 4; N -1 writes all 10.
  if (length >= 0 && static_cast<size_t>(length) < count) count = static_cast<size_t>(length);
  if (count > static_cast<size_t>(BINVAR_MAX)) count = BINVAR_MAX;

  if (script_file_refused("/bwrite", a)) return 0;
  // An existing file is never opened in a mode that empties it.
  FILE* file = file_exists(a) ? _fsopen(a, "r+b", _SH_DENYNO) : _fsopen(a, "w+b", _SH_DENYNO);
  if (!file) return file_error(STR_BWRITE_ACCESS, a);
  // S -1 positions the file at its end, so the data is appended.
  int failed = start < 0 ? fseek(file, 0, SEEK_END) != 0 : _fseeki64(file, start, SEEK_SET) != 0;
  if (!failed && count) failed = fwrite(data.data(), 1, count, file) != count;
  // fclose may flush buffered bytes and fail, so its result counts as well.
  if (fclose(file) != 0) failed = 1;
  if (failed) return file_error(STR_BWRITE_ACCESS, a);
  return 1;
}

int cmd_btrunc(char** argv, char* a) {
  int last = read_file_name(argv, 1, a);
  if (last < 0 || !argv[last + 1])
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  long long length;
  if (!read_integer(argv[last + 1], &length) || length < 0)
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
  if (script_file_refused("/btrunc", a)) return 0;
  // Only an existing file is opened; _chsize_s then shrinks it, or grows it with zero bytes.
  FILE* file = file_exists(a) ? _fsopen(a, "r+b", _SH_DENYNO) : nullptr;
  if (!file) return script_error(nullptr, argv[0], a, SCRIPT_ERROR_OPEN);
  fflush(file);
  int failed = _chsize_s(_fileno(file), length) != 0;
  if (fclose(file) != 0) failed = 1;
  if (failed) return script_error(nullptr, argv[0], a, SCRIPT_ERROR_OPEN);
  return 1;
}

// /bset [-tc] &name N values, /bcopy [-zc] &dest N &src S M
int cmd_bset(char** argv, int code) {
  const char* group;
  int i = skip_switches(argv, &group);
  // /bset needs &name, N and a first value; /bcopy needs &dest, N, &src, S and M.
  int needed = code ? 5 : 3;
  for (int k = 0; k < needed; k++)
    if (!argv[i + k]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  const char* name = argv_word(argv[i]);
  long long at;
  // N is 1-based and must lie within the largest variable.
  if (!binvar_name_valid(name) || !read_integer(argv[i + 1], &at) || at < 1 || at > BINVAR_MAX)
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);

  std::vector<unsigned char> bytes;
  line_list* source = nullptr;
  long long from = 0;
  if (code) {
    source = binvar_find(argv_word(argv[i + 2]), nullptr);
    long long count;
    if (!source || !read_integer(argv[i + 3], &from) || from < 1 ||
        from > static_cast<long long>(binvar_length(source)) || !read_integer(argv[i + 4], &count) ||
        count < -1 || count == 0)
      return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
    // Example: a 10-byte source with S 4 has rest 7, so M -1 or M 20 copies 7 bytes.
    long long rest = static_cast<long long>(binvar_length(source)) - from + 1;
    if (count == -1 || count > rest) count = rest;
    const unsigned char* data = binvar_data(source) + from - 1;
    // The bytes are copied out now because binvar_resize below replaces the block this points into
    // when source and destination are one variable.
    bytes.assign(data, data + count);
  } else if (argv_switch_has(group, 't')) {
    char text[TEXT_MAX] = "";
    argv_join(i + 2, text, argv, sizeof text);
    const char* start = argv_word(text);
    bytes.assign(start, start + strlen(start));
  } else {
    // Each value word gives one byte through byte_value.
    for (int k = i + 2; argv[k]; k++) bytes.push_back(byte_value(argv[k]));
  }
  // Nothing is written past the largest variable.
  size_t room = static_cast<size_t>(BINVAR_MAX - at + 1);
  // Example: N 8190 leaves room for 3 bytes.
  if (bytes.size() > room) bytes.resize(room);
  // Having no bytes at all, as from an empty -t text, is a parameter error.
  if (bytes.empty()) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);

  size_t end = static_cast<size_t>(at - 1) + bytes.size();
  line_list* dest = binvar_find(name, nullptr);
  size_t length = dest ? binvar_length(dest) : 0;
  // Without -c the variable only grows; with -c its length becomes the end of the write. A 20-byte
  // &v set with /bset -c &v 3 1 2 ends up 4 bytes long.
  if (argv_switch_has(group, 'c') || end > length) length = end;
  dest = binvar_resize(name, length);
  if (!dest) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_MEMORY);
  memcpy(binvar_data(dest) + at - 1, bytes.data(), bytes.size());

  if (code && argv_switch_has(group, 'z')) {
    // The copied range of the source is cleared, except where the copy itself now lies.
    source = binvar_find(argv_word(argv[i + 2]), nullptr);
    size_t first = static_cast<size_t>(from - 1);
    size_t stop = first + bytes.size();
    if (stop > binvar_length(source)) stop = binvar_length(source);  // cut off by "c"
    for (size_t k = first; k < stop; k++) {
      // Example: /bcopy -z &v 2 &v 1 3 moves bytes 1-3 to 2-4 and clears only byte 1.
      if (source == dest && k >= static_cast<size_t>(at - 1) && k < end) continue;
      binvar_data(source)[k] = 0;
    }
  }
  return 1;
}

int cmd_bunset(char** argv, char*) {
  if (!argv[1]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  // Names that do not exist are passed over.
  for (int i = 1; argv[i]; i++) binvar_remove(argv_word(argv[i]));
  return 1;
}

int cmd_breplace(char** argv, char*) {
  if (!argv[1] || !argv[2] || !argv[3])
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  line_list* node = binvar_find(argv_word(argv[1]), nullptr);
  if (!node) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
  // Every byte is replaced once, by the first pair that names it.
  int map[256];
  for (int k = 0; k < 256; k++) map[k] = -1;
  int i = 2;
  for (; argv[i] && argv[i + 1]; i += 2) {
    unsigned char old_value = byte_value(argv[i]);
    // Mappings are not chained: 65 66 66 67 turns a 65 into 66, not 67, since each byte is looked
    // up once.
    if (map[old_value] < 0) map[old_value] = byte_value(argv[i + 1]);
  }
  // An old value left without a new one is a parameter error.
  if (argv[i]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  unsigned char* data = binvar_data(node);
  for (size_t k = 0; k < binvar_length(node); k++)
    if (map[data[k]] >= 0) data[k] = static_cast<unsigned char>(map[data[k]]);
  return 1;
}

// ---------------------------------------------------------------- identifiers

static int finish(line_list* first, line_list* word, int r) {
  // Parameter words are dropped only for a finished result, 2.
  if (r == 2) identifier_params_drop(first, word);
  return r;
}

static int empty_result(line_list* first, line_list* word, char* result) {
  result[0] = 0;
  return finish(first, word, 2);
}

int id_bvar(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 3, 2, 3);
  // Any step result other than ID_STEP_COMPUTE is returned unchanged.
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  line_list* node = binvar_find(identifier_param_text(word, 1), nullptr);
  // A missing variable gives an empty result, not an error.
  if (!node) return empty_result(first, word, result);
  long long length = static_cast<long long>(binvar_length(node));
  long long at = 0, count = 1;
  if (!read_integer(identifier_param_text(word, 2), &at))
    return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
  if (word->w2 >= 3 && !read_integer(identifier_param_text(word, 3), &count))
    return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
  // N 0 gives the length in bytes.
  if (at == 0) {
    snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%lld", length);
    return finish(first, word, 2);
  }
  // An N past the end, an N below 0 or an M below 1 gives an empty result.
  if (at < 1 || at > length || count < 1) return empty_result(first, word, result);
  // Example: a 10-byte variable with N 8 and M 5 reads 3 bytes.
  if (count > length - at + 1) count = length - at + 1;
  const unsigned char* data = binvar_data(node) + at - 1;

  const char* property = identifier_property(word);
  if (property && !_stricmp(property, "text")) {
    // .text stops at the first zero byte in the range and is cut to the result's size.
    size_t n = strnlen(reinterpret_cast<const char*>(data), static_cast<size_t>(count));
    if (n > static_cast<size_t>(IDENTIFIER_VALUE_MAX)) n = IDENTIFIER_VALUE_MAX;
    return finish(first, word, id_result_set(result, reinterpret_cast<const char*>(data), n, word));
  }
  if (property && (!_stricmp(property, "word") || !_stricmp(property, "nword"))) {
    // .word needs two bytes from N on, and .nword takes the high byte first: bytes 1 2 give 258
    // with .nword and 513 with .word.
    if (at + 1 > length) return empty_result(first, word, result);
    unsigned value = property[0] == 'n' || property[0] == 'N' ? (data[0] << 8) | data[1]
                                                              : data[0] | (data[1] << 8);
    snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%u", value);
    return finish(first, word, 2);
  }
  if (property && (!_stricmp(property, "long") || !_stricmp(property, "nlong"))) {
    if (at + 3 > length) return empty_result(first, word, result);
    // .long and .nlong need four bytes, and the value prints signed, so bytes 255 255 255 255 give
    // -1.
    uint32_t value = property[0] == 'n' || property[0] == 'N'
                         ? (uint32_t(data[0]) << 24) | (uint32_t(data[1]) << 16) |
                               (uint32_t(data[2]) << 8) | data[3]
                         : data[0] | (uint32_t(data[1]) << 8) | (uint32_t(data[2]) << 16) |
                               (uint32_t(data[3]) << 24);
    snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%ld", static_cast<long>(static_cast<int32_t>(value)));
    return finish(first, word, 2);
  }
  // The byte values, as many whole numbers as the result holds.
  size_t n = 0;
  for (long long k = 0; k < count; k++) {
    char number[8];
    // Values after the first take a leading blank; a number that would not fit ends the list
    // instead of being cut.
    int w = snprintf(number, sizeof number, k ? " %u" : "%u", data[k]);
    if (n + static_cast<size_t>(w) > static_cast<size_t>(IDENTIFIER_VALUE_MAX)) break;
    memcpy(result + n, number, static_cast<size_t>(w) + 1);
    n += static_cast<size_t>(w);
  }
  return finish(first, word, 2);
}

int id_bfind(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 3, 3, 3);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  line_list* node = binvar_find(identifier_param_text(word, 1), nullptr);
  long long at = 0;
  if (!read_integer(identifier_param_text(word, 2), &at))
    return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
  long long found = 0;
  // A missing variable finds nothing, so the result is 0.
  long long length = node ? static_cast<long long>(binvar_length(node)) : 0;
  // Positions below 1 search from the first byte.
  if (at < 1) at = 1;
  const char* property = identifier_property(word);
  const unsigned char* data = node ? binvar_data(node) : nullptr;
  if (node && property && !_stricmp(property, "text")) {
    const char* text = identifier_param_text(word, 3);
    long long n = static_cast<long long>(strlen(text));
    // .text matches A-Z case-insensitively and gives the 1-based start: "abc" in "xxABC" gives 3.
    // An empty text finds nothing.
    for (long long k = at - 1; n && k + n <= length && !found; k++) {
      long long j = 0;
      while (j < n && fold(static_cast<char>(data[k + j])) == fold(text[j])) j++;
      if (j == n) found = k + 1;
    }
  } else if (node) {
    // Otherwise the third parameter is one byte value, read the way byte_value reads it.
    unsigned char value = byte_value(identifier_param_text(word, 3));
    for (long long k = at - 1; k < length && !found; k++)
      if (data[k] == value) found = k + 1;
  }
  // The result is 0 when nothing is found.
  snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%lld", found);
  return finish(first, word, 2);
}
