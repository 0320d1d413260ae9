#include "core/hash_index.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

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

// The mixing fold of an index (FNV-1a over the lower-cased bytes): every byte reaches every
// bit, so keys that differ in one digit land in different buckets.
uint32_t mix_key(const unsigned char* lower, const char* key) {
  uint32_t h = 2166136261u;
  for (const char* p = key; *p; p++) h = (h ^ static_cast<uint32_t>(fold(lower, *p))) * 16777619u;
  return h;
}

uint32_t bucket_in(const hash_header* header, const unsigned char* lower, const char* key,
                   int size) {
  uint32_t h = header->mixed ? mix_key(lower, key) : fold_key(lower, key);
  return h % static_cast<uint32_t>(size);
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
  hash_item** link = &header->buckets[bucket_in(header, lower, key, header->size)];
  for (; *link; link = &(*link)->next) {
    hash_item* item = *link;
    if (item->first == first && keys_equal(lower, item->key, key)) return link;
  }
  return nullptr;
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
  header->mixed = 0;
  return 1;
}

int hash_index_init(hash_header* header, int size) {
  if (!hash_table_init(header, size)) return 0;
  header->mixed = 1;
  return 1;
}

int hash_bucket_of(const char* key, const hash_header* header) {
  if (!header || !header->buckets || header->size < 1) return -1;
  return static_cast<int>(bucket_in(header, lower_table(), key ? key : "", header->size));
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
  // The key's copy lives right behind the item, in one block: a look-up that finds the
  // item finds its key in the same place in memory.
  size_t key_length = strlen(key);
  hash_item* item = static_cast<hash_item*>(calloc(1, sizeof(hash_item) + key_length + 1));
  if (!item) return nullptr;
  item->key = reinterpret_cast<char*>(item + 1);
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
      hash_item** head = &buckets[bucket_in(header, lower, item->key, size)];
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

void hash_index_fit(hash_header* header, int count) {
  if (!header || !header->buckets || count <= header->size) return;
  if (count > 0x3FFFFFFF / 4) return;
  hash_table_resize(header, 4 * count + 1);
}
