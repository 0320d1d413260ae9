// Hash tables: the hash core (headers and items) and the named tables of the scripts.
#pragma once

struct hash_item;

// A hash table header: the bucket count and the bucket array.
struct hash_header {
  int size;
  hash_item** buckets;
};

// Makes the bucket array of `size` buckets (an even size is made odd).
void hash_table_init(hash_header* header, int size);
// Deletes every item; with free_buckets set also frees the bucket array.
void hash_table_clear(hash_header* header, int free_buckets);

// Frees every named table (shut-down).
void hash_tables_free_all();
