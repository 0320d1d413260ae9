// The hash core (headers and items): it serves the scripts' named tables, the nick index of
// each channel window and the internal address list. Keys compare without regard to case; an
// item's data belongs to the caller (the core never frees it).
#pragma once
#include <cstddef>

// One item: an owned copy of the key (in the item's own block, freed with it), the key's first
// character lower-cased (a quick test before comparing keys), the caller's data and its length
// (HASH_TEXT for text data), and the next item of its bucket's chain. New items go to the
// front of their chain.
struct hash_item {
  char* key;
  int first;
  void* data;
  int length;
  hash_item* next;
};

// Data length of text data (its length is its text length).
constexpr int HASH_TEXT = -1;

// A hash table header: the bucket count, the bucket array, and which fold files the keys:
// 0 the scripts' fold (h = (h XOR byte) * 2), 1 a mixing fold for the program's own indexes,
// whose keys (nicks such as "guest123") differ in few bits that the scripts' fold keeps.
struct hash_header {
  int size;
  hash_item** buckets;
  int mixed;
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
// The number of items (a walk over the table).
int hash_table_count(const hash_header* header);
// Grows an index that holds `count` items to four buckets an item once its chains would
// average more than one item (a failed resize keeps the table as it is).
void hash_index_fit(hash_header* header, int count);
// Gives the table `size` buckets (made odd as hash_table_init does) and files every item
// into its new bucket; no item is copied. 1 done; 0 when memory ran out (the table is left as
// it was).
int hash_table_resize(hash_header* header, int size);
