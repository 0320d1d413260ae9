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

constexpr int INDEX_FIRST_SIZE = 16;

uint32_t index_slot(const hash_header* header, uint32_t hash) {
  return hash & static_cast<uint32_t>(header->index_size - 1);
}

// Files every item of the table in a new key index of `size` buckets (a power of two) and
// drops the old one. false when memory ran out (the old index, if any, stays).
bool index_build(hash_header* header, int size) {
  hash_item** index = static_cast<hash_item**>(calloc(static_cast<size_t>(size), sizeof(hash_item*)));
  if (!index) return false;
  free(header->index);
  header->index = index;
  header->index_size = size;
  for (int i = 0; i < header->size; i++) {
    for (hash_item* item = header->buckets[i]; item; item = item->next) {
      hash_item** head = &index[index_slot(header, item->index_hash)];
      item->index_next = *head;
      *head = item;
    }
  }
  return true;
}

void index_drop(hash_header* header) {
  free(header->index);
  header->index = nullptr;
  header->index_size = 0;
}

// Files a new item (already in its chain and counted) in the key index. A table of the
// scripts' fold makes its index on its first item and doubles it as it fills; when memory
// runs out the index is dropped and keys are found along their chains again.
void index_add(hash_header* header, hash_item* item) {
  if (header->mixed) return;
  if (!header->index || header->count > header->index_size) {
    int size = header->index ? header->index_size * 2 : INDEX_FIRST_SIZE;
    while (size < header->count && size < (1 << 29)) size *= 2;
    if (!index_build(header, size)) index_drop(header);  // the new item is in it when built
    return;
  }
  hash_item** head = &header->index[index_slot(header, item->index_hash)];
  item->index_next = *head;
  *head = item;
}

void index_remove(hash_header* header, hash_item* item) {
  if (!header->index) return;
  for (hash_item** link = &header->index[index_slot(header, item->index_hash)]; *link;
       link = &(*link)->index_next) {
    if (*link == item) {
      *link = item->index_next;
      return;
    }
  }
}

// ---- the items' blocks
// A block of the pool is a multiple of POOL_GRAIN bytes; larger items get a block of their
// own from the heap. The pool's blocks are carved from chunks that double in size, from
// POOL_CHUNK_FIRST to POOL_CHUNK_MAX bytes, so that a small table keeps little.
constexpr size_t POOL_GRAIN = 16;
constexpr int POOL_CLASSES = 16;   // blocks of up to 256 bytes
constexpr size_t POOL_CHUNK_FIRST = 1024;
constexpr size_t POOL_CHUNK_MAX = 65536;

struct pool_chunk {
  pool_chunk* next;
  size_t size;
};
// Where a chunk's blocks start: aligned as the heap aligns its blocks.
constexpr size_t POOL_CHUNK_HEAD = (sizeof(pool_chunk) + POOL_GRAIN - 1) / POOL_GRAIN * POOL_GRAIN;

}  // namespace

struct hash_pool {
  pool_chunk* chunks;
  char* at;                          // the free space left in the newest chunk
  char* end;
  size_t next_chunk;                 // the size of the next chunk
  hash_item* unused[POOL_CLASSES + 1];  // blocks of deleted items by class, linked by next
  int own_blocks;                    // items whose block is their own
};

namespace {

// A block for an item of `bytes` bytes (the item and its key), its class in *block (0: a
// block of its own). The item's fields are zeroed. NULL when memory ran out.
hash_item* block_take(hash_header* header, size_t bytes, int* block) {
  int size_class = static_cast<int>((bytes + POOL_GRAIN - 1) / POOL_GRAIN);
  // The pool is made with the first item (when that fails, every item has its own block).
  if (!header->pool && header->count == 0) {
    header->pool = static_cast<hash_pool*>(calloc(1, sizeof(hash_pool)));
    if (header->pool) header->pool->next_chunk = POOL_CHUNK_FIRST;
  }
  hash_pool* pool = header->pool;
  hash_item* item = nullptr;
  if (pool && size_class <= POOL_CLASSES) {
    size_t size = static_cast<size_t>(size_class) * POOL_GRAIN;
    if ((item = pool->unused[size_class]) != nullptr) {
      pool->unused[size_class] = item->next;
    } else {
      if (static_cast<size_t>(pool->end - pool->at) < size) {
        size_t chunk_size = pool->next_chunk;
        pool_chunk* chunk = static_cast<pool_chunk*>(malloc(POOL_CHUNK_HEAD + chunk_size));
        if (chunk) {
          chunk->next = pool->chunks;
          chunk->size = chunk_size;
          pool->chunks = chunk;
          pool->at = reinterpret_cast<char*>(chunk) + POOL_CHUNK_HEAD;
          pool->end = pool->at + chunk_size;
          if (pool->next_chunk < POOL_CHUNK_MAX) pool->next_chunk *= 2;
        }
      }
      if (static_cast<size_t>(pool->end - pool->at) >= size) {
        item = reinterpret_cast<hash_item*>(pool->at);
        pool->at += size;
      }
    }
    if (item) {
      memset(item, 0, sizeof *item);
      *block = size_class;
      return item;
    }
  }
  item = static_cast<hash_item*>(calloc(1, bytes));
  if (!item) return nullptr;
  *block = 0;
  if (pool) pool->own_blocks++;
  return item;
}

void block_give(hash_header* header, hash_item* item) {
  hash_pool* pool = header->pool;
  if (item->block && pool) {
    item->next = pool->unused[item->block];
    pool->unused[item->block] = item;
    return;
  }
  if (pool && pool->own_blocks > 0) pool->own_blocks--;
  free(item);
}

// Gives back every item's block at once (the chains must be emptied by the caller).
void pool_drop(hash_header* header) {
  hash_pool* pool = header->pool;
  if (!pool) return;
  for (pool_chunk* chunk = pool->chunks; chunk;) {
    pool_chunk* next = chunk->next;
    free(chunk);
    chunk = next;
  }
  free(pool);
  header->pool = nullptr;
}

// Puts an item at the front of a chain.
void chain_push(hash_item** head, hash_item* item) {
  item->next = *head;
  if (item->next) item->next->back = &item->next;
  item->back = head;
  *head = item;
}

// The key's item, or NULL when the key is absent: through the key index when the table has
// one, else along the key's chain.
hash_item* find_item(const char* key, const hash_header* header) {
  if (!header || !header->buckets || header->size < 1) return nullptr;
  if (!key) key = "";
  const unsigned char* lower = lower_table();
  int first = fold(lower, key[0]);
  if (header->index) {
    uint32_t hash = mix_key(lower, key);
    for (hash_item* item = header->index[index_slot(header, hash)]; item; item = item->index_next)
      if (item->index_hash == hash && item->first == first && keys_equal(lower, item->key, key))
        return item;
    return nullptr;
  }
  for (hash_item* item = header->buckets[bucket_in(header, lower, key, header->size)]; item;
       item = item->next)
    if (item->first == first && keys_equal(lower, item->key, key)) return item;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- the core

int hash_table_init(hash_header* header, int size) {
  if (!header) return 0;
  size = odd_size(size);
  *header = hash_header{};
  header->buckets = static_cast<hash_item**>(calloc(static_cast<size_t>(size), sizeof(hash_item*)));
  if (!header->buckets) return 0;
  header->size = size;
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
  if (hash_item* item = find_item(key, header)) {
    void* old = item->data;
    item->data = data;
    item->length = length;
    return old;
  }
  // The key's copy lives right behind the item, in one block: a look-up that finds the
  // item finds its key in the same place in memory.
  size_t key_length = strlen(key);
  int block = 0;
  hash_item* item = block_take(header, sizeof(hash_item) + key_length + 1, &block);
  if (!item) return nullptr;
  item->block = block;
  const unsigned char* lower = lower_table();
  item->key = reinterpret_cast<char*>(item + 1);
  memcpy(item->key, key, key_length + 1);
  item->first = fold(lower, key[0]);
  item->data = data;
  item->length = length;
  item->index_hash = header->mixed ? 0 : mix_key(lower, key);
  chain_push(&header->buckets[bucket_in(header, lower, key, header->size)], item);
  header->count++;
  header->cursor_item = nullptr;
  index_add(header, item);
  return data;
}

void* hash_item_get(const char* key, hash_item** item, const hash_header* header) {
  hash_item* found = find_item(key, header);
  if (item) *item = found;
  return found ? found->data : nullptr;
}

void* hash_item_delete(const char* key, hash_header* header) {
  hash_item* item = find_item(key, header);
  if (!item) return nullptr;
  *item->back = item->next;
  if (item->next) item->next->back = item->back;
  index_remove(header, item);
  header->count--;
  header->cursor_item = nullptr;
  void* data = item->data;
  block_give(header, item);
  return data;
}

void hash_table_clear(hash_header* header, int free_buckets) {
  if (!header) return;
  if (header->buckets) {
    // Only the items with blocks of their own are freed one by one; the pool goes at once.
    bool walk = !header->pool || header->pool->own_blocks > 0;
    for (int i = 0; i < header->size; i++) {
      hash_item* item = walk ? header->buckets[i] : nullptr;
      while (item) {
        hash_item* next = item->next;
        if (!item->block) free(item);
        item = next;
      }
      header->buckets[i] = nullptr;
    }
  }
  pool_drop(header);
  index_drop(header);
  header->count = 0;
  header->cursor_item = nullptr;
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
  return header && header->buckets ? header->count : 0;
}

hash_item* hash_table_nth(hash_header* header, int n) {
  if (!header || !header->buckets || n < 1 || n > header->count) return nullptr;
  int bucket = 0;
  int number = 1;
  hash_item* item;
  if (header->cursor_item && header->cursor_number <= n) {
    item = header->cursor_item;
    number = header->cursor_number;
    bucket = header->cursor_bucket;
  } else {
    item = hash_table_next(header, &bucket, nullptr);
  }
  for (; item && number < n; number++) item = hash_table_next(header, &bucket, item);
  header->cursor_item = item;
  header->cursor_number = number;
  header->cursor_bucket = bucket;
  return item;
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
      chain_push(&buckets[bucket_in(header, lower, item->key, size)], item);
      item = next;
    }
  }
  free(header->buckets);
  header->buckets = buckets;
  header->size = size;
  header->cursor_item = nullptr;
  return 1;
}

void hash_index_fit(hash_header* header, int count) {
  if (!header || !header->buckets || count <= header->size) return;
  if (count > 0x3FFFFFFF / 4) return;
  hash_table_resize(header, 4 * count + 1);
}
