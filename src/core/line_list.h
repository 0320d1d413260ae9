// The one list type of the program: a doubly linked chain of nodes held by its head.
// The head's prev designates the tail; the tail's next is NULL.
#pragma once
#include <cstddef>
#include <cstdint>

// Longest text a node keeps; longer texts are cut.
constexpr int LINE_TEXT_MAX = 949;

struct line_list {
  char* text;          // owned, at most LINE_TEXT_MAX characters
  char* text2;         // owned, may be NULL
  intptr_t w2, w3, w4, w5, w6;  // per-use words, zero on insert
  intptr_t tag;        // given by the inserting caller
  intptr_t w8, w9, w10, w11, w12;  // per-use words, zero on insert
  line_list* next;     // following node, NULL at the tail
  line_list* prev;     // preceding node; in the head, the tail
};

// Insert modes.
enum { LINE_APPEND = 0, LINE_ORDERED_FOLD = 1, LINE_ORDERED = 2 };

// Sort comparator modes.
enum {
  LINE_SORT_TEXT = 0,
  LINE_SORT_GROUP = 1,
  LINE_SORT_TAG = 2,
  LINE_SORT_FILTER = 3,
  LINE_SORT_TOKEN = 4,
  LINE_SORT_LOG = 5,
  LINE_SORT_TOKEN_BYTES = 44,
};
// What the sorts take from their callers:
// - the nick prefix symbols in rank order that the nick-prefix order of the token sorts
//   follows: the server's (set at start-up to the server's features);
extern const char* line_list_prefix_symbols;
// - the comparison that the /filter sort's alias flag (4) hands the two tokens to: set by
//   the caller around its sort; NULL when no alias is given, and the tokens then compare as
//   text;
extern int (*line_list_alias_compare)(const char* a, const char* b);
// - the order of the parts of a log file name (mode LINE_SORT_LOG), set by the caller
//   around its sort:
//   0 name, network, date    1 name, date, network    2 network, name, date
//   3 network, date, name    4 date, name, network    5 date, network, name
//   6 name only (files with the same name keep their order)
//   Any other value sorts as 0.
extern int log_list_sort_option;

line_list* line_list_insert(line_list* head, const char* text, int mode, intptr_t tag);
line_list* line_list_prepend(line_list* head, const char* text, int drop_same, intptr_t tag);
// Appends a text of any length in order, as pieces of at most LINE_TEXT_MAX - 1 characters
// (an empty text appends nothing); the new head.
line_list* line_list_append_pieces(line_list* head, const char* text);
line_list* line_list_drop_first(line_list* head);
line_list* line_list_drop_last(line_list* head);
line_list* line_list_remove(line_list* head, line_list* node);
// Takes `node` (a node of the list) out of it without freeing it, its links cleared; returns
// the new head.
line_list* line_list_unlink(line_list* head, line_list* node);
line_list* line_list_splice(line_list* head, line_list* before, line_list* chain);
line_list* line_list_move_to_front(line_list* head, line_list* node);
line_list* line_list_move_to_back(line_list* head, line_list* node);
void line_list_free(line_list* head);
int line_list_count(const line_list* head);
line_list* line_list_sort(line_list* head, int mode);

// The order of two nodes under a sort mode: negative when a goes first, positive when b
// goes first, 0 when they are equal (the sort keeps equal nodes in their order).
int line_list_compare(const line_list* a, const line_list* b, int mode);

// Allocator of nodes and text blocks: calloc-compatible (zero-filled, released by free).
// Tests replace it to make an allocation fail; the program leaves it as calloc.
extern void* (*line_list_alloc)(size_t count, size_t size);
