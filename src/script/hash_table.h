// Hash tables: the named tables of the scripts, built on the hash core (core/hash_index.h).
#pragma once
#include <cstddef>

#include "core/hash_index.h"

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

// Commands (handler convention: commands/command_common.h). Data the scripts store is a malloc'd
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
