#include "script/hash_table.h"

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "script/command_args.h"
#include "core/app.h"
#include "core/util.h"
#include "core/wildcard.h"
#include "core/window_text.h"
#include "remote/regex.h"
#include "script/binvar.h"
#include "script/command.h"
#include "script/id_text.h"
#include "ui/colours.h"
#include "script/file_access.h"

hash_table_rec* hash_tables;
line_list* hash_item_timers;

namespace {

void free_item_data(hash_item* item) {
  free(item->data);
  item->data = nullptr;
}

// Splits a timer text "table item" at its first blank; false when it has no item.
bool timer_split(const char* text, char* table, size_t size, const char** item) {
  const char* blank = strchr(text, ' ');
  if (!blank || blank == text || !blank[1]) return false;
  size_t length = static_cast<size_t>(blank - text);
  if (length >= size) return false;
  memcpy(table, text, length);
  table[length] = 0;
  *item = blank + 1;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- named tables

hash_table_rec* hash_table_create(const char* name, int size) {
  if (!name || !*name || strlen(name) >= static_cast<size_t>(HASH_NAME_SIZE)) return nullptr;
  if (hash_table_find(name)) return nullptr;
  hash_table_rec* table = static_cast<hash_table_rec*>(calloc(1, sizeof(hash_table_rec)));
  if (!table) return nullptr;
  if (!hash_table_init(&table->header, size)) {
    free(table);
    return nullptr;
  }
  strcpy(table->name, name);
  table->size = size;
  hash_table_rec** link = &hash_tables;
  while (*link) link = &(*link)->next;
  *link = table;
  return table;
}

hash_table_rec* hash_table_find(const char* name) {
  if (!name) return nullptr;
  for (hash_table_rec* table = hash_tables; table; table = table->next)
    if (str_nocase_compare(table->name, name) == 0) return table;
  return nullptr;
}

void hash_table_free(hash_table_rec* table) {
  if (!table) return;
  for (hash_table_rec** link = &hash_tables; *link; link = &(*link)->next) {
    if (*link == table) {
      *link = table->next;
      break;
    }
  }
  hash_timers_tick(table->name, HASH_TIMERS_DROP_TABLE);
  int bucket = 0;
  for (hash_item* item = hash_table_next(&table->header, &bucket, nullptr); item;
       item = hash_table_next(&table->header, &bucket, item))
    free_item_data(item);
  hash_table_clear(&table->header, 1);
  free(table);
}

void hash_tables_free_all() {
  while (hash_tables) hash_table_free(hash_tables);
  line_list_free(hash_item_timers);
  hash_item_timers = nullptr;
}

// ---------------------------------------------------------------- item timers

int hash_item_timer_set(const char* table, const char* item, int seconds) {
  if (!table || !*table || !item || !*item) return 0;
  size_t length = strlen(table) + 1 + strlen(item);
  if (length > static_cast<size_t>(LINE_TEXT_MAX)) return 0;  // a cut text would name another item
  hash_timers_tick(table, HASH_TIMERS_DROP_ITEM, item);
  char* text = static_cast<char*>(malloc(length + 1));
  if (!text) return 0;
  strcpy(text, table);
  strcat(text, " ");
  strcat(text, item);
  line_list* head = line_list_prepend(hash_item_timers, text, 0, seconds);
  free(text);
  if (!head) return 0;
  hash_item_timers = head;
  return 1;
}

void hash_timers_tick(const char* table, int mode, const char* item) {
  char name[HASH_NAME_SIZE];
  line_list* node = hash_item_timers;
  while (node) {
    line_list* next = node->next;
    const char* entry_item = nullptr;
    bool split = timer_split(node->text ? node->text : "", name, sizeof name, &entry_item);
    if (mode == HASH_TIMERS_TICK) {
      if (node->tag > 0) node->tag--;
      if (node->tag <= 0) {
        if (split) {
          if (hash_table_rec* owner = hash_table_find(name))
            free(hash_item_delete(entry_item, &owner->header));
        }
        hash_item_timers = line_list_remove(hash_item_timers, node);
      }
    } else if (split && table && str_nocase_compare(name, table) == 0 &&
               (mode == HASH_TIMERS_DROP_TABLE ||
                (mode == HASH_TIMERS_DROP_ITEM && item && str_nocase_compare(entry_item, item) == 0))) {
      hash_item_timers = line_list_remove(hash_item_timers, node);
    }
    node = next;
  }
}

int hash_item_timer_left(const char* table, const char* item) {
  if (!table || !item) return 0;
  char name[HASH_NAME_SIZE];
  for (line_list* node = hash_item_timers; node; node = node->next) {
    const char* entry_item = nullptr;
    if (timer_split(node->text ? node->text : "", name, sizeof name, &entry_item) &&
        str_nocase_compare(name, table) == 0 && str_nocase_compare(entry_item, item) == 0)
      return static_cast<int>(node->tag);
  }
  return 0;
}

void hash_item_timers_tick() { hash_timers_tick(nullptr, HASH_TIMERS_TICK); }


// ---------------------------------------------------------------- commands

namespace {

// A command's message in its window (the Status window when it cannot take text).
void hash_print(HWND window, const char* text) {
  if (!window_is_printable(window)) window = status_window;
  if (window) window_print(window, text, colour_info);
}

// A -s message: the string-table text formatted, printed when `say` is set.
void hash_say(bool say, HWND window, int id, ...) {
  if (!say) return;
  char text[TEXT_MAX];
  va_list args;
  va_start(args, id);
  vsnprintf(text, sizeof text, string_table_get(id), args);
  va_end(args);
  hash_print(window, text);
}

// Formats a string-table text and leaves it as the command's error.
int hash_error(int id, const char* a, const char* b = "", const char* c = "") {
  char text[TEXT_MAX];
  snprintf(text, sizeof text, string_table_get(id), a, b, c);
  return script_error(nullptr, text, nullptr, SCRIPT_ERROR_TEXT);
}

// The first parameter after an optional switch group; the group goes to *group.
int hash_switches(char* const* argv, const char** group) {
  *group = "";
  if (argv[1] && argv_is_switch(argv[1])) {
    *group = argv[1];
    return 2;
  }
  return 1;
}

// The switch group, and the table the first parameter names (the "no such table" error
// when there is none); `needed` parameters must be there (insufficient parameters else).
// *next is the index after the table's name. NULL after an error.
hash_table_rec* hash_command_table(char* const* argv, int needed, const char** group, int* next) {
  int i = hash_switches(argv, group);
  for (int k = 0; k < needed; k++) {
    if (!argv[i + k]) {
      script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
      return nullptr;
    }
  }
  const char* name = argv_word(argv[i]);
  hash_table_rec* table = hash_table_find(name);
  if (!table) hash_error(STR_HASH_NO_TABLE, argv[0], name);
  *next = i + 1;
  return table;
}

// A table name may hold no blank and at most 90 characters; so may an item name, which must
// not be empty either.
bool hash_name_valid(const char* name) {
  size_t n = strlen(name);
  return n > 0 && n <= static_cast<size_t>(HASH_NAME_LIMIT) && !strchr(name, ' ');
}
bool hash_item_name_valid(const char* name) {
  size_t n = strlen(name);
  return n > 0 && n <= static_cast<size_t>(HASH_NAME_LIMIT);
}

// A file parameter (double quotes allowed over several words) completed to the program
// folder. The index of the last word used, or -1.
int hash_file_param(char* const* argv, int index, char* path) {
  char name[TEXT_MAX];
  int last = argv_quoted_token(argv, index, name, sizeof name, 0);
  if (last < 0) return -1;
  const char* word = argv_word(name);
  if (!*word) return -1;
  path_compose_default(path, word);
  return last;
}

// Text data as the commands store it: a fresh copy, NULL when memory ran out.
char* text_copy(const char* text, size_t length) {
  char* copy = static_cast<char*>(malloc(length + 1));
  if (!copy) return nullptr;
  if (length) memcpy(copy, text, length);
  copy[length] = 0;
  return copy;
}

// Sets an item to a copy of the data (binary when length >= 0) and frees replaced data.
// 0 when memory ran out (the table is unchanged).
int hash_store(hash_table_rec* table, const char* item, const char* data, int length) {
  char* copy = text_copy(data, length >= 0 ? static_cast<size_t>(length) : strlen(data));
  if (!copy) return 0;
  void* stored = hash_item_set(item, copy, length >= 0 ? length : HASH_TEXT, &table->header);
  if (!stored) {
    free(copy);
    return 0;
  }
  if (stored != copy) free(stored);
  return 1;
}

}  // namespace

size_t hash_item_text(const hash_item* item, char* out, size_t size) {
  if (!size) return 0;
  const char* data = item && item->data ? static_cast<const char*>(item->data) : "";
  size_t n = item && item->length >= 0 ? strnlen(data, static_cast<size_t>(item->length))
                                        : strlen(data);
  if (n > static_cast<size_t>(IDENTIFIER_VALUE_MAX)) n = IDENTIFIER_VALUE_MAX;
  if (n > size - 1) n = size - 1;
  memcpy(out, data, n);
  out[n] = 0;
  return n;
}

int cmd_hmake(HWND window, char** argv, char*, int show) {
  const char* group;
  int i = hash_switches(argv, &group);
  if (!argv[i]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  const char* name = argv_word(argv[i]);
  if (!hash_name_valid(name)) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
  if (hash_table_find(name)) return hash_error(STR_HASH_EXISTS, argv[0], name);
  long size = HASH_SIZE_DEFAULT;
  if (argv[i + 1]) {
    const char* word = argv_word(argv[i + 1]);
    size = is_integer(word) ? strtol(word, nullptr, 10) : 0;
    if (size < 1 || size > HASH_SIZE_MAX)
      return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
  }
  hash_table_rec* table = hash_table_create(name, static_cast<int>(size));
  if (!table) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_MEMORY);
  hash_say(argv_switch_has(group, 's') && show, window, STR_HASH_MADE, table->name, table->size);
  return 1;
}

int cmd_hfree(HWND window, char** argv, char*, int show) {
  const char* group;
  int i = hash_switches(argv, &group);
  if (!argv[i]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  const char* name = argv_word(argv[i]);
  bool say = argv_switch_has(group, 's') && show;
  if (argv_switch_has(group, 'w')) {
    int count = 0;
    for (hash_table_rec* table = hash_tables; table;) {
      hash_table_rec* next = table->next;
      if (wildcard_match(name, table->name, 0)) {
        hash_table_free(table);
        count++;
      }
      table = next;
    }
    hash_say(say, window, STR_HASH_FREED_MATCHING, count, name);
    return 1;
  }
  hash_table_rec* table = hash_table_find(name);
  if (!table) return hash_error(STR_HASH_NO_TABLE, argv[0], name);
  hash_say(say, window, STR_HASH_FREED, table->name, table->size);
  hash_table_free(table);
  return 1;
}

int cmd_hadd(HWND window, char** argv, char* b, int show) {
  const char* group;
  int i = hash_switches(argv, &group);
  if (!argv[i] || !argv[i + 1]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  const char* name = argv_word(argv[i]);
  const char* item = argv_word(argv[i + 1]);
  long seconds = argv_switch_number(group, 'u', 0);
  bool binary = argv_switch_has(group, 'b');
  if (!hash_item_name_valid(item) || (seconds >= 0 && seconds < 1) || (binary && !argv[i + 2]))
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
  hash_table_rec* table = hash_table_find(name);
  if (!table && argv_switch_has(group, 'm')) {
    if (!hash_name_valid(name)) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
    table = hash_table_create(name, HASH_SIZE_DEFAULT);
    if (!table) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_MEMORY);
  }
  if (!table) return hash_error(STR_HASH_NO_TABLE, argv[0], name);

  int stored;
  if (binary) {
    line_list* variable = binvar_find(argv_word(argv[i + 2]), nullptr);
    if (!variable) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
    const char* bytes = reinterpret_cast<const char*>(binvar_data(variable));
    size_t length = binvar_length(variable);
    if (argv_switch_has(group, 'c')) {
      // The bytes as text: up to the first zero byte, at most 949 of them.
      size_t n = strnlen(bytes, length);
      if (n > static_cast<size_t>(IDENTIFIER_VALUE_MAX)) n = IDENTIFIER_VALUE_MAX;
      std::string text(bytes, n);
      stored = hash_store(table, item, text.c_str(), HASH_TEXT);
    } else {
      stored = hash_store(table, item, bytes, static_cast<int>(length));
    }
  } else {
    b[0] = 0;
    if (argv[i + 2]) argv_join(i + 2, b, argv, IDENTIFIER_VALUE_MAX + 1);
    stored = hash_store(table, item, argv_word(b), HASH_TEXT);
  }
  if (!stored) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_MEMORY);
  if (seconds >= 1) {
    if (!hash_item_timer_set(table->name, item, static_cast<int>(seconds)))
      return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_MEMORY);
  } else {
    hash_timers_tick(table->name, HASH_TIMERS_DROP_ITEM, item);
  }
  hash_say(argv_switch_has(group, 's') && show, window, STR_HASH_ADDED, item, table->name);
  return 1;
}

int cmd_hdel(HWND window, char** argv, char*, int show) {
  const char* group;
  int i;
  hash_table_rec* table = hash_command_table(argv, 2, &group, &i);
  if (!table) return 0;
  const char* item = argv_word(argv[i]);
  bool say = argv_switch_has(group, 's') && show;
  if (argv_switch_has(group, 'w')) {
    int count = 0;
    int bucket = 0;
    hash_item* next = nullptr;
    for (hash_item* it = hash_table_next(&table->header, &bucket, nullptr); it; it = next) {
      next = hash_table_next(&table->header, &bucket, it);
      if (!wildcard_match(item, it->key, 0)) continue;
      std::string key = it->key;
      hash_timers_tick(table->name, HASH_TIMERS_DROP_ITEM, key.c_str());
      free(hash_item_delete(key.c_str(), &table->header));
      count++;
    }
    hash_say(say, window, STR_HASH_DELETED_MATCHING, count, item, table->name);
    return 1;
  }
  hash_timers_tick(table->name, HASH_TIMERS_DROP_ITEM, item);
  hash_item* found = nullptr;
  hash_item_get(item, &found, &table->header);
  if (!found) return 1;
  free(hash_item_delete(item, &table->header));
  hash_say(say, window, STR_HASH_DELETED, item, table->name);
  return 1;
}

// ---- /hsave and /hload

namespace {

// A value as the text form writes it: carriage returns, line feeds and end-of-file
// characters taken out, at most 949 characters.
std::string text_form_value(const char* data, size_t length) {
  std::string out;
  for (size_t k = 0; k < length && out.size() < static_cast<size_t>(IDENTIFIER_VALUE_MAX); k++) {
    char c = data[k];
    if (c == '\r' || c == '\n' || c == 26) continue;
    out.push_back(c);
  }
  return out;
}

// The bytes of a save, gathered and written a block at a time: a table of many items is
// written with few calls into the runtime.
struct save_writer {
  FILE* file;
  std::string pending;
  bool failed = false;
};

void writer_put(save_writer* w, const char* bytes, size_t length) {
  w->pending.append(bytes, length);
  if (w->pending.size() < 4096 || w->failed) return;
  if (fwrite(w->pending.data(), 1, w->pending.size(), w->file) != w->pending.size()) w->failed = true;
  w->pending.clear();
}

// Writes what is left; false when any write failed.
bool writer_finish(save_writer* w) {
  if (!w->failed && !w->pending.empty() &&
      fwrite(w->pending.data(), 1, w->pending.size(), w->file) != w->pending.size())
    w->failed = true;
  w->pending.clear();
  return !w->failed;
}

void write_block(save_writer* w, const char* bytes, size_t length) {
  char size[2] = {static_cast<char>(length & 0xFF), static_cast<char>((length >> 8) & 0xFF)};
  writer_put(w, size, 2);
  writer_put(w, bytes, length);
}

// A line of the text form and its line feed.
void write_line(save_writer* w, const std::string& line) {
  writer_put(w, line.data(), line.size());
  writer_put(w, "\n", 1);
}

// Writes every item of the table (bucket order, chain order). false on a write error.
bool hash_save_items(FILE* file, hash_table_rec* table, bool binary, bool data_only,
                     bool with_timed) {
  save_writer w;
  w.file = file;
  int bucket = 0;
  for (hash_item* it = hash_table_next(&table->header, &bucket, nullptr); it && !w.failed;
       it = hash_table_next(&table->header, &bucket, it)) {
    if (!with_timed && hash_item_timer_left(table->name, it->key) > 0) continue;
    const char* data = it->data ? static_cast<const char*>(it->data) : "";
    size_t length = it->length >= 0 ? static_cast<size_t>(it->length) : strlen(data);
    if (binary) {
      if (!data_only) write_block(&w, it->key, strlen(it->key));
      write_block(&w, data, length);
    } else {
      if (!data_only) write_line(&w, text_form_value(it->key, strlen(it->key)));
      // Binary data is written as text up to its first zero byte.
      write_line(&w, text_form_value(data, strnlen(data, length)));
    }
  }
  return writer_finish(&w);
}

enum load_result { LOAD_DONE, LOAD_END, LOAD_BAD };

// The bytes of a load, read a block at a time: a file of many items is read with few calls
// into the runtime.
struct load_reader {
  FILE* file;
  char block[65536];
  size_t at = 0, end = 0;
};

// Reads the next block; false at the end of the file.
bool reader_fill(load_reader* r) {
  r->at = 0;
  r->end = fread(r->block, 1, sizeof r->block, r->file);
  return r->end > 0;
}

// The next byte, or EOF.
int reader_byte(load_reader* r) {
  if (r->at == r->end && !reader_fill(r)) return EOF;
  return static_cast<unsigned char>(r->block[r->at++]);
}

// Up to `length` bytes into out; the number read.
size_t reader_bytes(load_reader* r, char* out, size_t length) {
  size_t got = 0;
  while (got < length) {
    if (r->at == r->end && !reader_fill(r)) break;
    size_t n = r->end - r->at < length - got ? r->end - r->at : length - got;
    memcpy(out + got, r->block + r->at, n);
    r->at += n;
    got += n;
  }
  return got;
}

// Appends the bytes to a line but its end-of-file characters, keeping at most `keep`
// characters; *over is set when a character had to be left out for that.
void line_append(std::string* line, const char* bytes, size_t length, size_t keep, bool* over) {
  while (length) {
    const char* eof = static_cast<const char*>(memchr(bytes, 26, length));
    size_t n = eof ? static_cast<size_t>(eof - bytes) : length;
    size_t room = keep - line->size();
    if (n > room) *over = true;
    line->append(bytes, n < room ? n : room);
    if (!eof) return;
    bytes += n + 1;
    length -= n + 1;
  }
}

// One line of a text-form file, its line end and end-of-file characters taken out.
// LOAD_END at the end of the file; LOAD_BAD for a line longer than `limit`.
load_result read_text_line(load_reader* file, std::string* line, size_t limit) {
  line->clear();
  if (file->at == file->end && !reader_fill(file)) return LOAD_END;
  // One character past the limit is kept: a line at the limit may still end in "\r".
  bool too_long = false;
  for (;;) {
    if (file->at == file->end && !reader_fill(file)) break;
    const char* start = file->block + file->at;
    size_t available = file->end - file->at;
    const char* feed = static_cast<const char*>(memchr(start, '\n', available));
    size_t n = feed ? static_cast<size_t>(feed - start) : available;
    line_append(line, start, n, limit + 1, &too_long);
    file->at += feed ? n + 1 : n;
    if (feed) break;
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  if (line->size() > limit) too_long = true;
  return too_long ? LOAD_BAD : LOAD_DONE;
}

// One 16-bit length and its bytes. LOAD_END when the file ends before the length;
// LOAD_BAD when it ends inside the record or the length is above `limit`.
load_result read_block(load_reader* file, std::vector<char>* bytes, size_t limit) {
  char size[2];
  size_t got = reader_bytes(file, size, 2);
  if (got == 0) return LOAD_END;
  if (got == 1) return LOAD_BAD;
  size_t length = static_cast<unsigned char>(size[0]) |
                  (static_cast<size_t>(static_cast<unsigned char>(size[1])) << 8);
  if (length > limit) return LOAD_BAD;
  bytes->assign(length, 0);
  if (length && reader_bytes(file, bytes->data(), length) != length) return LOAD_BAD;
  return LOAD_DONE;
}

// Loads the items of a file into the table. false on a bad or truncated record (the items
// read before it stay) or when memory ran out.
bool hash_load_items(FILE* source, hash_table_rec* table, bool binary, bool data_only) {
  std::unique_ptr<load_reader> reader(new (std::nothrow) load_reader);
  if (!reader) return false;
  reader->file = source;
  load_reader* file = reader.get();
  int number = 0;
  char numbered[16];
  // Kept from item to item, so that a line costs no allocation of its own.
  std::string item, data;
  std::vector<char> name_bytes, data_bytes;
  for (;;) {
    if (data_only) {
      snprintf(numbered, sizeof numbered, "%d", ++number);
      item = numbered;
    } else if (binary) {
      load_result r = read_block(file, &name_bytes, HASH_NAME_LIMIT);
      if (r == LOAD_END) return true;
      if (r == LOAD_BAD) return false;
      item.assign(name_bytes.begin(), name_bytes.end());
      if (!hash_item_name_valid(item.c_str()) || item.size() != name_bytes.size()) return false;
    } else {
      load_result r = read_text_line(file, &item, HASH_NAME_LIMIT);
      if (r == LOAD_END) return true;
      if (r == LOAD_BAD) return false;
      if (item.empty()) {
        // A blank last line is no record.
        int c = reader_byte(file);
        if (c == EOF) return true;
        return false;
      }
    }
    if (binary) {
      load_result r = read_block(file, &data_bytes, BINVAR_MAX);
      if (r == LOAD_END) return data_only;  // a name without its data is cut short
      if (r == LOAD_BAD) return false;
      if (!hash_store(table, item.c_str(), data_bytes.data(), static_cast<int>(data_bytes.size())))
        return false;
    } else {
      load_result r = read_text_line(file, &data, IDENTIFIER_VALUE_MAX);
      if (r == LOAD_END) return data_only;
      if (r == LOAD_BAD) return false;
      if (!hash_store(table, item.c_str(), data.c_str(), HASH_TEXT)) return false;
    }
  }
}

}  // namespace

int cmd_hsave(HWND window, char** argv, char*, int show) {
  const char* group;
  int i;
  hash_table_rec* table = hash_command_table(argv, 2, &group, &i);
  if (!table) return 0;
  char path[MAX_PATH + 1];
  if (hash_file_param(argv, i, path) < 0)
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
  if (script_file_refused("/hsave", path)) return 0;
  bool append = argv_switch_has(group, 'a');
  if (file_exists(path, FILE_ANY) && !append && !argv_switch_has(group, 'o'))
    return hash_error(STR_HASH_SAVE_ERROR, argv[0], table->name, path);
  FILE* file = fopen(path, append ? "ab" : "wb");
  if (!file) return hash_error(STR_HASH_SAVE_ERROR, argv[0], table->name, path);
  setvbuf(file, nullptr, _IOFBF, 4096);
  bool written = hash_save_items(file, table, argv_switch_has(group, 'b'),
                                 argv_switch_has(group, 'n'), argv_switch_has(group, 'u'));
  if (fclose(file) != 0) written = false;
  if (!written) return hash_error(STR_HASH_SAVE_ERROR, argv[0], table->name, path);
  hash_say(argv_switch_has(group, 's') && show, window, STR_HASH_SAVED, table->name,
           path_strip_program_dir(path));
  return 1;
}

int cmd_hload(HWND window, char** argv, char*, int show) {
  const char* group;
  int i;
  hash_table_rec* table = hash_command_table(argv, 2, &group, &i);
  if (!table) return 0;
  char path[MAX_PATH + 1];
  if (hash_file_param(argv, i, path) < 0)
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
  if (script_file_refused("/hload", path)) return 0;
  FILE* file = fopen(path, "rb");
  if (!file) return hash_error(STR_HASH_LOAD_ERROR, argv[0], table->name, path);
  bool loaded = hash_load_items(file, table, argv_switch_has(group, 'b'), argv_switch_has(group, 'n'));
  fclose(file);
  if (!loaded) return hash_error(STR_HASH_LOAD_ERROR, argv[0], table->name, path);
  hash_say(argv_switch_has(group, 's') && show, window, STR_HASH_LOADED, table->name,
           path_strip_program_dir(path));
  return 1;
}

// ---------------------------------------------------------------- identifiers

namespace {

int hash_finish(line_list* first, line_list* word, int r) {
  if (r == 2) identifier_params_drop(first, word);
  return r;
}

bool property_is(const line_list* word, const char* name) {
  const char* property = identifier_property(word);
  return property && !str_nocase_compare(property, name);
}

// The N-th item of a table in bucket order (from 1), or NULL. A script that walks the table
// with $hget(table, N) asks for N, N + 1, ...: each answer goes on from the one before.
hash_item* hash_item_at(hash_table_rec* table, long n) {
  if (n < 1 || n > INT_MAX) return nullptr;
  return hash_table_nth(&table->header, static_cast<int>(n));
}

// An item's name, or its data with the .data property.
void hash_item_answer(const line_list* word, const hash_item* item, char* result) {
  if (property_is(word, "data"))
    hash_item_text(item, result, IDENTIFIER_VALUE_MAX + 1);
  else
    str_copy(result, item->key, IDENTIFIER_VALUE_MAX + 1);
}

}  // namespace

// $hget(name|N) with .size; $hget(name,item|N) with .item and .data; $hget(name,item,&bin).
int id_hget(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 3, 1, 3);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  const char* name = identifier_param_text(word, 1);
  hash_table_rec* table = nullptr;
  if (word->w2 == 1 && is_integer(name)) {
    long n = strtol(name, nullptr, 10);
    long count = 0;
    for (hash_table_rec* t = hash_tables; t; t = t->next)
      if (++count == n) table = t;
    if (n == 0) {
      snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%ld", count);
      return hash_finish(first, word, 2);
    }
  } else {
    table = hash_table_find(name);
  }
  if (!table) return hash_finish(first, word, 2);

  if (word->w2 == 1) {
    if (property_is(word, "size"))
      snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%d", table->size);
    else
      str_copy(result, table->name, IDENTIFIER_VALUE_MAX + 1);
    return hash_finish(first, word, 2);
  }

  const char* item_name = identifier_param_text(word, 2);
  if (word->w2 == 3) {
    // The data goes into the binary variable; the result is its length.
    hash_item* item = nullptr;
    hash_item_get(item_name, &item, &table->header);
    const char* variable = identifier_param_text(word, 3);
    if (!binvar_name_valid(variable)) return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
    size_t length = 0;
    if (item) {
      const char* data = item->data ? static_cast<const char*>(item->data) : "";
      length = item->length >= 0 ? static_cast<size_t>(item->length) : strlen(data);
      if (length > static_cast<size_t>(BINVAR_MAX)) length = BINVAR_MAX;
      if (!binvar_set(variable, reinterpret_cast<const unsigned char*>(data), length))
        return identifier_error(IDERR_MEMORY, word->text);
    }
    snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%zu", length);
    return hash_finish(first, word, 2);
  }

  // A number counts the items with .item or .data (0: their number); otherwise it names one.
  bool indexed = is_integer(item_name) &&
                 (property_is(word, "item") || property_is(word, "data") || atol(item_name) == 0);
  if (indexed) {
    long n = strtol(item_name, nullptr, 10);
    if (n == 0) {
      snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%d", hash_table_count(&table->header));
    } else if (hash_item* item = hash_item_at(table, n)) {
      hash_item_answer(word, item, result);
    }
    return hash_finish(first, word, 2);
  }
  hash_item* item = nullptr;
  hash_item_get(item_name, &item, &table->header);
  if (item) {
    if (property_is(word, "item"))
      str_copy(result, item->key, IDENTIFIER_VALUE_MAX + 1);
    else
      hash_item_text(item, result, IDENTIFIER_VALUE_MAX + 1);
  }
  return hash_finish(first, word, 2);
}

// $hfind(table,text,N[,how]), $hmatch(table,mask,N), $hregex(table,re,N): the N-th item (in
// bucket order) that the text finds, 0 their number; .data gives the item's data.
// how: n the item equals the text (without regard to case, the default), w the text is a
// wildcard mask over the items, W each item is a mask over the text, r the text is a
// regular expression over the items, R each item is one over the text.
int id_hfind(ID_HANDLER_ARGS) {
  bool is_match = !str_nocase_compare_n(word->text + 1, "hmatch", 6);
  bool is_regex = !str_nocase_compare_n(word->text + 1, "hregex", 6);
  int most = is_match || is_regex ? 3 : 4;
  int r = id_params_step(window, first, word, work_a, work_b, most, 3, most);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  hash_table_rec* table = hash_table_find(identifier_param_text(word, 1));
  const char* text = identifier_param_text(word, 2);
  long n = id_read_long(identifier_param_text(word, 3));
  char how = is_match ? 'w' : is_regex ? 'r' : 'n';
  if (word->w2 == 4 && identifier_param_text(word, 4)[0]) how = identifier_param_text(word, 4)[0];
  if (!strchr("nwWrR", how)) return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
  if (!table || n < 0) return hash_finish(first, word, 2);

  HWND where = run ? run->window : window;
  long count = 0;
  int bucket = 0;
  char subject[IDENTIFIER_BUFFER_SIZE];
  for (hash_item* it = hash_table_next(&table->header, &bucket, nullptr); it;
       it = hash_table_next(&table->header, &bucket, it)) {
    bool hit = false;
    switch (how) {
      case 'n': hit = str_nocase_compare(it->key, text) == 0; break;
      case 'w': hit = wildcard_match(text, it->key, 0) != 0; break;
      case 'W': hit = wildcard_match(it->key, text, 0) != 0; break;
      case 'r':
        str_copy(subject, it->key, IDENTIFIER_VALUE_MAX + 1);
        hit = regex_match(where, text, subject, sizeof subject, nullptr, nullptr) > 0;
        break;
      case 'R':
        str_copy(subject, text, IDENTIFIER_VALUE_MAX + 1);
        hit = regex_match(where, it->key, subject, sizeof subject, nullptr, nullptr) > 0;
        break;
    }
    if (!hit) continue;
    if (++count == n) {
      hash_item_answer(word, it, result);
      return hash_finish(first, word, 2);
    }
  }
  if (n == 0) snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%ld", count);
  return hash_finish(first, word, 2);
}
