// Hash tables: the hash core (headers and items) and the named tables of the scripts.
// The core serves the scripts' named tables, the nick index of each channel window and the
// internal address list. Keys compare without regard to case; an item's data belongs to the
// caller (the core never frees it).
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

// ---- named tables
constexpr int HASH_NAME_SIZE = 100;   // a table name: at most 99 characters
struct hash_table_rec {
  char name[HASH_NAME_SIZE];
  int size;                 // the size asked for
  hash_header header;       // data: malloc'd blocks owned by the table
  hash_table_rec* next;
};
// Every named table, in creation order.
extern hash_table_rec* hash_tables;

// A new table appended to the list; NULL for an empty or over-long name, an existing name or
// when memory ran out.
hash_table_rec* hash_table_create(const char* name, int size);
// The table of that name (without regard to case), or NULL.
hash_table_rec* hash_table_find(const char* name);
// Drops the table's item timers, frees every item's data, the buckets and the record.
void hash_table_free(hash_table_rec* table);
// Frees every named table and every item timer (shut-down).
void hash_tables_free_all();

// ---- item timers
#include "core/line_list.h"
// Items that expire: text the table name, a blank and the item; tag the seconds left.
extern line_list* hash_item_timers;
// Puts a timer of `seconds` for the item in front of the list (an older timer of the item is
// dropped). 1 done, 0 when memory ran out or the names are empty.
int hash_item_timer_set(const char* table, const char* item, int seconds);
// Modes of hash_timers_tick.
enum {
  HASH_TIMERS_TICK = 0,        // one second: expired items are deleted and their data freed
  HASH_TIMERS_DROP_TABLE = 1,  // removes every timer of `table`, nothing else
  HASH_TIMERS_DROP_ITEM = 2,   // removes the timer of `item` in `table`, nothing else
};
void hash_timers_tick(const char* table, int mode, const char* item = nullptr);
// The seconds left of an item's timer, 0 when it has none.
int hash_item_timer_left(const char* table, const char* item);
// One second of the item timers (the one-second tick): hash_timers_tick(NULL, 0).
void hash_item_timers_tick();

#include <windows.h>
// ---- the scripts' commands and identifiers
constexpr int HASH_NAME_LIMIT = 90;       // longest table or item name a script may use
constexpr int HASH_SIZE_DEFAULT = 100;
constexpr int HASH_SIZE_MAX = 10000;

// String-table ids (res/strings_data.rc).
enum {
  STR_HASH_EXISTS = 4701,           // "* /%s: table '%s' exists"
  STR_HASH_MADE = 4702,             // "* Made hash table '%s' (%d)"
  STR_HASH_NO_TABLE = 4703,         // "* /%s: no such table '%s'"
  STR_HASH_FREED = 4704,            // "* Freed hash table '%s' (%d)"
  STR_HASH_FREED_MATCHING = 4705,   // "* Freed %d hash table(s) matching '%s'"
  STR_HASH_ADDED = 4706,            // "* Added item '%s' to hash table '%s'"
  STR_HASH_DELETED = 4707,          // "* Deleted item '%s' from hash table '%s'"
  STR_HASH_DELETED_MATCHING = 4708, // "* Deleted %d '%s' item(s) from hash table '%s'"
  STR_HASH_SAVE_ERROR = 4709,       // "* /%s: error saving hash table '%s' to '%s'"
  STR_HASH_SAVED = 4710,            // "* Saved hash table '%s' to '%s'"
  STR_HASH_LOAD_ERROR = 4711,       // "* /%s: error loading hash table '%s' from '%s'"
  STR_HASH_LOADED = 4712,           // "* Loaded hash table '%s' from '%s'"
};

// An item's data as text into out (`size` bytes): text data, or binary data up to its first
// zero byte; at most 949 characters. Returns the length.
size_t hash_item_text(const hash_item* item, char* out, size_t size);

// Commands (handler convention: commands/handlers.h). Data the scripts store is a malloc'd
// copy owned by its table: text data (at most 949 characters) or the bytes of a binary
// variable (HASH_TEXT or the byte count as the item's length).
// /hmake [-s] name [size]
int cmd_hmake(HWND window, char** argv, char* a, int show);
// /hfree [-sw] name
int cmd_hfree(HWND window, char** argv, char* a, int show);
// /hadd [-smbcuN] table item [data]
int cmd_hadd(HWND window, char** argv, char* b, int show);
// /hdel [-sw] table item
int cmd_hdel(HWND window, char** argv, char* a, int show);
// /hload [-sbn] table file: a bad or truncated record stops the load with its error (the
// items read before it stay).
int cmd_hload(HWND window, char** argv, char* b, int show);
// /hsave [-sbnoau] table file
int cmd_hsave(HWND window, char** argv, char* b, int show);

#include "script/identifier.h"
// Identifier handlers (convention: script/identifier.h).
// $hfind, $hmatch, $hregex
int id_hfind(ID_HANDLER_ARGS);
int id_hget(ID_HANDLER_ARGS);
