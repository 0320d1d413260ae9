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

// One second of the item timers: items whose time ran out are deleted.
void hash_item_timers_tick();

#include <windows.h>
// Commands (handler convention: commands/handlers.h). Not yet available.
int cmd_hmake(HWND window, char** argv, char* a, int show);
int cmd_hfree(HWND window, char** argv, char* a, int show);
int cmd_hadd(HWND window, char** argv, char* b, int show);
int cmd_hdel(HWND window, char** argv, char* a, int show);
int cmd_hload(HWND window, char** argv, char* b, int show);
int cmd_hsave(HWND window, char** argv, char* b, int show);

#include "script/identifier.h"
// Identifier handlers (convention: script/identifier.h). Not yet available.
// $hfind, $hmatch, $hregex
int id_hfind(ID_HANDLER_ARGS);
int id_hget(ID_HANDLER_ARGS);
