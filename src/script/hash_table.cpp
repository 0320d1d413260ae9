#include "script/hash_table.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

hash_table_rec* hash_tables;
line_list* hash_item_timers;

namespace {

// The platform's lower-casing of every byte, made once: hashing and comparing use the same
// folding, so keys that compare equal always land in the same bucket.
const unsigned char* lower_table() {
  static unsigned char table[256];
  static bool made = false;
  if (!made) {
    char text[257];
    for (int i = 0; i < 256; i++) text[i] = static_cast<char>(i);
    text[256] = 0;
    CharLowerBuffA(text + 1, 255);  // byte 0 stays 0
    for (int i = 0; i < 256; i++) table[i] = static_cast<unsigned char>(text[i]);
    made = true;
  }
  return table;
}

int fold(const unsigned char* lower, char c) { return lower[static_cast<unsigned char>(c)]; }

// Case-insensitive equality under the table's folding.
bool keys_equal(const unsigned char* lower, const char* a, const char* b) {
  for (;; a++, b++) {
    int ca = fold(lower, *a), cb = fold(lower, *b);
    if (ca != cb) return false;
    if (!ca) return true;
  }
}

uint32_t fold_key(const unsigned char* lower, const char* key) {
  uint32_t h = 0;
  for (const char* p = key; *p; p++) h = (h ^ static_cast<uint32_t>(fold(lower, *p))) * 2u;
  return h;
}

int odd_size(int size) {
  if (size < 1) return 1;
  if (size % 2 == 0) return size + 1;  // INT_MAX is odd: no overflow
  return size;
}

// The link that points at the key's item (its chain's head or the previous item's next),
// or NULL when the key is absent.
hash_item** find_link(const char* key, const hash_header* header) {
  if (!header || !header->buckets || header->size < 1) return nullptr;
  if (!key) key = "";
  const unsigned char* lower = lower_table();
  int first = fold(lower, key[0]);
  hash_item** link = &header->buckets[fold_key(lower, key) % static_cast<uint32_t>(header->size)];
  for (; *link; link = &(*link)->next) {
    hash_item* item = *link;
    if (item->first == first && keys_equal(lower, item->key, key)) return link;
  }
  return nullptr;
}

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

// ---------------------------------------------------------------- the core

int hash_table_init(hash_header* header, int size) {
  if (!header) return 0;
  size = odd_size(size);
  header->size = 0;
  header->buckets = static_cast<hash_item**>(calloc(static_cast<size_t>(size), sizeof(hash_item*)));
  if (!header->buckets) return 0;
  header->size = size;
  return 1;
}

int hash_bucket_of(const char* key, const hash_header* header) {
  if (!header || !header->buckets || header->size < 1) return -1;
  return static_cast<int>(fold_key(lower_table(), key ? key : "") %
                          static_cast<uint32_t>(header->size));
}

void* hash_item_set(const char* key, void* data, int length, hash_header* header) {
  if (!header || !header->buckets || header->size < 1) return nullptr;
  if (!key) key = "";
  if (hash_item** link = find_link(key, header)) {
    hash_item* item = *link;
    void* old = item->data;
    item->data = data;
    item->length = length;
    return old;
  }
  hash_item* item = static_cast<hash_item*>(calloc(1, sizeof(hash_item)));
  if (!item) return nullptr;
  size_t key_length = strlen(key);
  item->key = static_cast<char*>(malloc(key_length + 1));
  if (!item->key) {
    free(item);
    return nullptr;
  }
  memcpy(item->key, key, key_length + 1);
  item->first = fold(lower_table(), key[0]);
  item->data = data;
  item->length = length;
  hash_item** head = &header->buckets[hash_bucket_of(key, header)];
  item->next = *head;
  *head = item;
  return data;
}

void* hash_item_get(const char* key, hash_item** item, const hash_header* header) {
  hash_item** link = find_link(key, header);
  if (item) *item = link ? *link : nullptr;
  return link ? (*link)->data : nullptr;
}

void* hash_item_delete(const char* key, hash_header* header) {
  hash_item** link = find_link(key, header);
  if (!link) return nullptr;
  hash_item* item = *link;
  *link = item->next;
  void* data = item->data;
  free(item->key);
  free(item);
  return data;
}

void hash_table_clear(hash_header* header, int free_buckets) {
  if (!header) return;
  if (header->buckets) {
    for (int i = 0; i < header->size; i++) {
      hash_item* item = header->buckets[i];
      while (item) {
        hash_item* next = item->next;
        free(item->key);
        free(item);
        item = next;
      }
      header->buckets[i] = nullptr;
    }
  }
  if (free_buckets) {
    free(header->buckets);
    header->buckets = nullptr;
    header->size = 0;
  }
}

hash_item* hash_table_next(const hash_header* header, int* bucket, hash_item* item) {
  if (!header || !header->buckets || !bucket) return nullptr;
  if (item && item->next) return item->next;
  int i = item ? *bucket + 1 : *bucket;
  for (; i < header->size; i++) {
    if (header->buckets[i]) {
      *bucket = i;
      return header->buckets[i];
    }
  }
  *bucket = header->size;
  return nullptr;
}

int hash_table_count(const hash_header* header) {
  int count = 0;
  int bucket = 0;
  for (hash_item* item = hash_table_next(header, &bucket, nullptr); item;
       item = hash_table_next(header, &bucket, item))
    count++;
  return count;
}

int hash_table_resize(hash_header* header, int size) {
  if (!header || !header->buckets) return 0;
  size = odd_size(size);
  if (size == header->size) return 1;
  hash_item** buckets = static_cast<hash_item**>(calloc(static_cast<size_t>(size), sizeof(hash_item*)));
  if (!buckets) return 0;
  const unsigned char* lower = lower_table();
  for (int i = 0; i < header->size; i++) {
    hash_item* item = header->buckets[i];
    while (item) {
      hash_item* next = item->next;
      hash_item** head = &buckets[fold_key(lower, item->key) % static_cast<uint32_t>(size)];
      item->next = *head;
      *head = item;
      item = next;
    }
  }
  free(header->buckets);
  header->buckets = buckets;
  header->size = size;
  return 1;
}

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
    if (_stricmp(table->name, name) == 0) return table;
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
    } else if (split && table && _stricmp(name, table) == 0 &&
               (mode == HASH_TIMERS_DROP_TABLE ||
                (mode == HASH_TIMERS_DROP_ITEM && item && _stricmp(entry_item, item) == 0))) {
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
        _stricmp(name, table) == 0 && _stricmp(entry_item, item) == 0)
      return static_cast<int>(node->tag);
  }
  return 0;
}

void hash_item_timers_tick() { hash_timers_tick(nullptr, HASH_TIMERS_TICK); }

// Commands: not yet available; each reports itself through script_error and fails.
#include "commands/handlers.h"
int cmd_hmake(HWND window, char** argv, char*, int) { return cmd_not_available(window, argv); }
int cmd_hfree(HWND window, char** argv, char*, int) { return cmd_not_available(window, argv); }
int cmd_hadd(HWND window, char** argv, char*, int) { return cmd_not_available(window, argv); }
int cmd_hdel(HWND window, char** argv, char*, int) { return cmd_not_available(window, argv); }
int cmd_hload(HWND window, char** argv, char*, int) { return cmd_not_available(window, argv); }
int cmd_hsave(HWND window, char** argv, char*, int) { return cmd_not_available(window, argv); }

ID_HANDLER_STUB(id_hfind)
ID_HANDLER_STUB(id_hget)
