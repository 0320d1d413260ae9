// The hash core (headers and items): it serves the scripts' named tables, the nick index of
// each channel window and the internal address list. Keys compare without regard to case; an
// item's data belongs to the caller (the core never frees it).
#pragma once
#include <cstddef>

// One item: an owned copy of the key (in the item's own block, freed with it), the key's first
// character lower-cased (a quick test before comparing keys), the caller's data and its length
// (HASH_TEXT for text data), and the next item of its bucket's chain. New items go to the
// front of their chain. Beside the chain each item keeps the link that points at it (its
// bucket's head or the previous item's next), so that it leaves its chain without a walk, and
// its place in the header's key index.
struct hash_item {
  char* key;
  void* data;
  hash_item* next;
  hash_item** back;
  hash_item* index_next;
  int first;
  int length;
  unsigned index_hash;
  int block;   // the size class of its block in the header's pool, 0 for a block of its own
};
struct hash_pool;

// Data length of text data (its length is its text length).
constexpr int HASH_TEXT = -1;

// A hash table header: the bucket count, the bucket array, and which fold files the keys:
// 0 the scripts' fold (h = (h XOR byte) * 2), 1 a mixing fold for the program's own indexes,
// whose keys (nicks such as "guest123") differ in few bits that the scripts' fold keeps.
//
// The scripts' fold and bucket count decide the order of the items, which the scripts see
// ($hget(table, N), /hsave), so such a table never grows its buckets: a table asked for with
// 10 buckets may hold 300,000 items in chains of 27,000. Its keys are therefore also filed in
// a key index of its own, by the mixing fold, in a bucket array that grows with the items:
// finding a key costs the same at any size while the chains keep their order. An index of the
// program's own (mixed) grows its buckets instead and needs no key index.
struct hash_header {
  int size;
  hash_item** buckets;
  int mixed;
  int count;                 // items in the table
  hash_item** index;         // the key index (NULL: keys are found by walking their chain)
  int index_size;            // its bucket count, a power of two
  // Where the last hash_table_nth stopped, so that a walk by number goes on from there.
  hash_item* cursor_item;
  int cursor_number;
  int cursor_bucket;
  // The items' blocks: carved from larger blocks of the header's own, and a deleted item's
  // block used again for a new one of its size, so that filing an item costs no call into
  // the heap; they are given back all at once when the table is cleared. NULL until the
  // first item.
  hash_pool* pool;
};

// ---- the core
// Makes the bucket array of `size` buckets: an even size is made odd by adding 1, a size
// below 1 is taken as 1. The header must not hold a bucket array yet. 1 done; 0 when memory
// ran out (the header is left empty and every operation on it fails or finds nothing).
int hash_table_init(hash_header* header, int size);
// As hash_table_init, for an index of the program's own (the nick index of a channel, the
// address list): keys are filed by the mixing fold, so that similar keys spread over the
// buckets. Its callers grow it with hash_table_resize as it fills.
int hash_index_init(hash_header* header, int size);
// The bucket of a key: the key lower-cased and folded (h = (h XOR byte) * 2 in 32 bits, or
// the mixing fold of an index), modulo the bucket count. -1 for a header without buckets.
int hash_bucket_of(const char* key, const hash_header* header);
// Stores data under the key. A new key: its item goes to the front of its chain and `data`
// is returned. An existing key: the item's data and length are replaced and the OLD data is
// returned, for the caller to free (it differs from `data` unless the same block was set
// again). NULL when memory ran out or the header has no buckets (nothing changed).
void* hash_item_set(const char* key, void* data, int length, hash_header* header);
// The data of the key (and its item in *item when item is given); NULL when absent.
void* hash_item_get(const char* key, hash_item** item, const hash_header* header);
// Unlinks and frees the item of the key and its key copy; returns its data for the caller to
// free, NULL when absent.
void* hash_item_delete(const char* key, hash_header* header);
// Deletes every item (not their data); with free_buckets set also frees the bucket array and
// leaves the header empty (size 0).
void hash_table_clear(hash_header* header, int free_buckets);
// Iteration in bucket order, each bucket in chain order: the item after `item`, or the first
// with item NULL; NULL after the last. *bucket holds the walk's place: set it to 0 with item
// NULL. The current item may be deleted once the next one has been fetched.
hash_item* hash_table_next(const hash_header* header, int* bucket, hash_item* item);
// The number of items.
int hash_table_count(const hash_header* header);
// The n-th item (from 1) in iteration order, NULL when there are fewer. Asking for the next
// number after the last answer goes on from that item, so a walk by number over the table
// costs one step an item; any item added or deleted starts the next walk from the front.
hash_item* hash_table_nth(hash_header* header, int n);
// Grows an index that holds `count` items to four buckets an item once its chains would
// average more than one item (a failed resize keeps the table as it is).
void hash_index_fit(hash_header* header, int count);
// Gives the table `size` buckets (made odd as hash_table_init does) and files every item
// into its new bucket; no item is copied. 1 done; 0 when memory ran out (the table is left as
// it was).
int hash_table_resize(hash_header* header, int size);
