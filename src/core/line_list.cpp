#include "core/line_list.h"

#include <cstdlib>
#include <cstring>

void* (*line_list_alloc)(size_t count, size_t size) = calloc;
const char* line_list_prefix_symbols = "";
int (*line_list_alias_compare)(const char* a, const char* b);
int log_list_sort_option = 0;

// ---------------------------------------------------------------- text helpers

static inline unsigned char fold_upper(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? (unsigned char)(c - 32) : c;
}

static inline unsigned char fold_lower(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? (unsigned char)(c + 32) : c;
}

static inline int sign_of(int v) { return (v > 0) - (v < 0); }

static inline const char* node_text(const line_list* n) { return n->text ? n->text : ""; }

// Case-insensitive comparison of two counted texts, both folded to upper case.
static int compare_nocase_n(const char* a, size_t alen, const char* b, size_t blen) {
  size_t n = alen < blen ? alen : blen;
  for (size_t i = 0; i < n; i++) {
    unsigned char ca = fold_upper((unsigned char)a[i]);
    unsigned char cb = fold_upper((unsigned char)b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (alen == blen) return 0;
  return alen < blen ? -1 : 1;
}

static int compare_nocase(const char* a, const char* b) {
  return compare_nocase_n(a, strlen(a), b, strlen(b));
}

static int contains_nocase(const char* text, const char* needle) {
  size_t n = strlen(needle);
  for (; *text; text++)
    if (compare_nocase_n(text, strnlen(text, n), needle, n) == 0) return 1;
  return 0;
}

static int is_digit(char c) { return c >= '0' && c <= '9'; }

// Compares two runs of decimal digits by value, whatever their length.
static int compare_digits(const char* a, size_t alen, const char* b, size_t blen) {
  while (alen > 1 && *a == '0') a++, alen--;
  while (blen > 1 && *b == '0') b++, blen--;
  if (alen != blen) return alen < blen ? -1 : 1;
  return sign_of(memcmp(a, b, alen));
}

// ---------------------------------------------------------------- nodes

// A zero-filled node holding a copy of `text` cut to LINE_TEXT_MAX characters, in a
// zero-filled block of its length + 10 bytes. NULL when memory runs out (nothing kept).
static line_list* node_make(const char* text, intptr_t tag) {
  if (!text) text = "";
  size_t len = strnlen(text, LINE_TEXT_MAX);
  line_list* node = (line_list*)line_list_alloc(1, sizeof(line_list));
  if (!node) return nullptr;
  node->text = (char*)line_list_alloc(len + 10, 1);
  if (!node->text) {
    free(node);
    return nullptr;
  }
  memcpy(node->text, text, len);
  node->tag = tag;
  return node;
}

static void node_free(line_list* node) {
  if (node->text) free(node->text);
  if (node->text2) free(node->text2);
  free(node);
}

// Links a detached node at the tail.
static line_list* link_append(line_list* head, line_list* node) {
  node->next = nullptr;
  if (!head) {
    node->prev = node;
    return node;
  }
  line_list* tail = head->prev;
  tail->next = node;
  node->prev = tail;
  head->prev = node;
  return head;
}

// Links a detached node in front of `before` (a node of the list), or at the tail when
// `before` is NULL.
static line_list* link_before(line_list* head, line_list* before, line_list* node) {
  if (!head || !before) return link_append(head, node);
  if (before == head) {
    node->next = head;
    node->prev = head->prev;
    head->prev = node;
    return node;
  }
  node->prev = before->prev;
  node->next = before;
  before->prev->next = node;
  before->prev = node;
  return head;
}

line_list* line_list_unlink(line_list* head, line_list* node) {
  if (node == head) {
    line_list* rest = head->next;
    if (rest) rest->prev = head->prev;  // the tail (rest itself when it is the last)
    node->next = node->prev = nullptr;
    return rest;
  }
  node->prev->next = node->next;
  if (node->next)
    node->next->prev = node->prev;
  else
    head->prev = node->prev;
  node->next = node->prev = nullptr;
  return head;
}

// ---------------------------------------------------------------- operations

line_list* line_list_insert(line_list* head, const char* text, int mode, intptr_t tag) {
  line_list* node = node_make(text, tag);
  if (!node) return nullptr;
  if (mode != LINE_ORDERED_FOLD && mode != LINE_ORDERED) return link_append(head, node);

  // Ordered: by the first byte (folded to lower case in mode 1), then among equal first
  // bytes by the whole text folded to upper case; a new text goes after its equals.
  int fold = mode == LINE_ORDERED_FOLD;
  unsigned char key = (unsigned char)node->text[0];
  if (fold) key = fold_lower(key);
  line_list* at = head;
  for (; at; at = at->next) {
    const char* t = node_text(at);
    unsigned char k = (unsigned char)t[0];
    if (fold) k = fold_lower(k);
    if (k < key) continue;
    if (k > key) break;
    if (compare_nocase(node->text, t) < 0) break;
  }
  return link_before(head, at, node);
}

line_list* line_list_append_pieces(line_list* head, const char* text) {
  const size_t piece = LINE_TEXT_MAX - 1;
  size_t length = strlen(text);
  char part[LINE_TEXT_MAX];
  for (size_t at = 0; at < length; at += piece) {
    size_t size = length - at < piece ? length - at : piece;
    memcpy(part, text + at, size);
    part[size] = 0;
    head = line_list_insert(head, part, LINE_APPEND, 0);
  }
  return head;
}

line_list* line_list_prepend(line_list* head, const char* text, int drop_same, intptr_t tag) {
  line_list* node = node_make(text, tag);
  if (!node) return nullptr;
  head = link_before(head, head, node);
  if (drop_same) {
    line_list* n = node->next;
    while (n) {
      line_list* next = n->next;
      if (compare_nocase(node_text(n), node->text) == 0) {
        head = line_list_unlink(head, n);
        node_free(n);
      }
      n = next;
    }
  }
  return head;
}

line_list* line_list_drop_first(line_list* head) {
  if (!head) return nullptr;
  return line_list_remove(head, head);
}

line_list* line_list_drop_last(line_list* head) {
  if (!head) return nullptr;
  return line_list_remove(head, head->prev);
}

line_list* line_list_remove(line_list* head, line_list* node) {
  if (!head) return nullptr;
  if (!node) return head;
  head = line_list_unlink(head, node);
  node_free(node);
  return head;
}

line_list* line_list_splice(line_list* head, line_list* before, line_list* chain) {
  if (!chain) return head;
  if (!head) return chain;
  line_list* chain_tail = chain->prev;
  if (!before) {
    line_list* tail = head->prev;
    tail->next = chain;
    chain->prev = tail;
    chain_tail->next = nullptr;
    head->prev = chain_tail;
    return head;
  }
  if (before == head) {
    chain->prev = head->prev;
    chain_tail->next = head;
    head->prev = chain_tail;
    return chain;
  }
  line_list* p = before->prev;
  p->next = chain;
  chain->prev = p;
  chain_tail->next = before;
  before->prev = chain_tail;
  return head;
}

line_list* line_list_move_to_front(line_list* head, line_list* node) {
  if (!node || node == head) return head;
  if (!head) {
    node->next = nullptr;
    node->prev = node;
    return node;
  }
  head = line_list_unlink(head, node);
  return link_before(head, head, node);
}

line_list* line_list_move_to_back(line_list* head, line_list* node) {
  if (!node) return head;
  if (!head) {
    node->next = nullptr;
    node->prev = node;
    return node;
  }
  if (node == head->prev) return head;
  head = line_list_unlink(head, node);
  return link_append(head, node);
}

void line_list_free(line_list* head) {
  while (head) {
    line_list* next = head->next;
    node_free(head);
    head = next;
  }
}

int line_list_count(const line_list* head) {
  int n = 0;
  for (; head; head = head->next) n++;
  return n;
}

// ---------------------------------------------------------------- comparators

// Mode 1: entries with a group ("GROUP:" and a non-empty name) first, by group; then
// entries holding "Random" first; then the whole texts.
static int compare_group(const line_list* a, const line_list* b) {
  const char* ta = node_text(a);
  const char* tb = node_text(b);
  const char* ga = strstr(ta, "GROUP:");
  const char* gb = strstr(tb, "GROUP:");
  ga = (ga && ga[6]) ? ga + 6 : nullptr;
  gb = (gb && gb[6]) ? gb + 6 : nullptr;
  if (ga && !gb) return -1;
  if (!ga && gb) return 1;
  if (ga && gb) {
    int c = compare_nocase(ga, gb);
    if (c) return c;
  }
  int ra = contains_nocase(ta, "Random");
  int rb = contains_nocase(tb, "Random");
  if (ra != rb) return ra ? -1 : 1;
  return compare_nocase(ta, tb);
}

static int compare_tag(const line_list* a, const line_list* b) {
  if (a->tag != b->tag) return a->tag < b->tag ? -1 : 1;
  return compare_nocase(node_text(a), node_text(b));
}

// The /filter token of a node: from offset w2 up to the separator character w8 (or the end
// of the text when w8 is 0). Returns 0 when the node has no token.
static int filter_token(const line_list* n, const char** token, size_t* len) {
  const char* t = node_text(n);
  size_t tlen = strlen(t);
  if (n->w2 < 0 || (size_t)n->w2 > tlen) return 0;
  const char* p = t + n->w2;
  size_t l = tlen - (size_t)n->w2;
  char sep = (char)(n->w8 & 0xFF);
  if (sep) {
    const char* end = (const char*)memchr(p, sep, l);
    if (end) l = (size_t)(end - p);
  }
  *token = p;
  *len = l;
  return 1;
}

// A token that is a whole integer: an optional sign and at least one digit.
static int token_integer(const char* p, size_t len, int* negative, const char** digits,
                         size_t* ndigits) {
  size_t i = 0;
  *negative = 0;
  if (len && (p[0] == '-' || p[0] == '+')) {
    *negative = p[0] == '-';
    i = 1;
  }
  if (i == len) return 0;
  for (size_t j = i; j < len; j++)
    if (!is_digit(p[j])) return 0;
  *digits = p + i;
  *ndigits = len - i;
  // -0 is 0.
  size_t z = 0;
  while (z < *ndigits && (*digits)[z] == '0') z++;
  if (z == *ndigits) *negative = 0;
  return 1;
}

// Mode 3: the /filter sort. Flags in w3: 1 reverse, 2 numeric, 4 comparison alias.
static int compare_filter(const line_list* a, const line_list* b) {
  intptr_t flags = a->w3;
  const char *pa = nullptr, *pb = nullptr;
  size_t la = 0, lb = 0;
  int ha = filter_token(a, &pa, &la);
  int hb = filter_token(b, &pb, &lb);
  int result;
  if ((flags & 4) && line_list_alias_compare) {
    char ta[LINE_TEXT_MAX + 1], tb[LINE_TEXT_MAX + 1];
    if (la > LINE_TEXT_MAX) la = LINE_TEXT_MAX;
    if (lb > LINE_TEXT_MAX) lb = LINE_TEXT_MAX;
    if (ha) memcpy(ta, pa, la);
    if (hb) memcpy(tb, pb, lb);
    ta[ha ? la : 0] = 0;
    tb[hb ? lb : 0] = 0;
    result = sign_of(line_list_alias_compare(ta, tb));
  } else {
    result = 0;
    int numeric_done = 0;
    if (flags & 2) {
      int na = 0, nb = 0, nega = 0, negb = 0;
      const char *da = nullptr, *db = nullptr;
      size_t lda = 0, ldb = 0;
      if (ha) na = token_integer(pa, la, &nega, &da, &lda);
      if (hb) nb = token_integer(pb, lb, &negb, &db, &ldb);
      if (na && nb) {
        if (nega != negb)
          result = nega ? -1 : 1;
        else
          result = nega ? -compare_digits(da, lda, db, ldb) : compare_digits(da, lda, db, ldb);
        numeric_done = result != 0;
      } else if (na || nb) {
        result = na ? -1 : 1;
        numeric_done = 1;
      }
    }
    if (!numeric_done) {
      if (!ha && !hb)
        result = 0;
      else if (!ha)
        result = 1;
      else if (!hb)
        result = -1;
      else
        result = compare_nocase_n(pa, la, pb, lb);
    }
  }
  return (flags & 1) ? -result : result;
}

// Modes 4 and 44: one token per node. Flags in tag: 2 numeric, 4 nick-prefix order,
// 8 reverse. Text order ignores case in mode 4 and goes byte by byte in mode 44.
static int compare_token(const line_list* a, const line_list* b, int bytewise) {
  intptr_t flags = a->tag;
  const char* ta = node_text(a);
  const char* tb = node_text(b);
  int result = 0;
  if (flags & 4) {
    if (ta[0] != tb[0]) {
      const char* symbols = line_list_prefix_symbols ? line_list_prefix_symbols : "";
      const char* sa = ta[0] ? strchr(symbols, ta[0]) : nullptr;
      const char* sb = tb[0] ? strchr(symbols, tb[0]) : nullptr;
      if (sa && sb)
        result = sa < sb ? -1 : 1;
      else if (sa || sb)
        result = sa ? -1 : 1;
    }
  } else if (flags & 2) {
    if (is_digit(ta[0]) && is_digit(tb[0])) {
      size_t la = 0, lb = 0;
      while (is_digit(ta[la])) la++;
      while (is_digit(tb[lb])) lb++;
      result = compare_digits(ta, la, tb, lb);
    }
  }
  if (!result) result = bytewise ? sign_of(strcmp(ta, tb)) : compare_nocase(ta, tb);
  return (flags & 8) ? -result : result;
}

// Mode 5: a log file name, less a ".log" ending, split from the right into name, network
// and a numeric date part: "name.network.date", "name.date", "name.network" or "name".
// A missing part is empty and sorts before any other.
struct log_name_parts {
  const char* part[3];  // name, network, date
  size_t len[3];
};

static void log_name_split(const char* text, log_name_parts* out) {
  size_t len = strlen(text);
  if (len >= 4 && compare_nocase_n(text + len - 4, 4, ".log", 4) == 0) len -= 4;
  for (int i = 0; i < 3; i++) {
    out->part[i] = text + len;
    out->len[i] = 0;
  }
  const char* dot = nullptr;
  for (size_t i = len; i-- > 0;)
    if (text[i] == '.') {
      dot = text + i;
      break;
    }
  if (dot) {
    const char* last = dot + 1;
    size_t last_len = (size_t)(text + len - last);
    int numeric = last_len > 0;
    for (size_t i = 0; i < last_len; i++)
      if (!is_digit(last[i])) numeric = 0;
    if (numeric) {
      out->part[2] = last;
      out->len[2] = last_len;
      len = (size_t)(dot - text);
      dot = nullptr;
      for (size_t i = len; i-- > 0;)
        if (text[i] == '.') {
          dot = text + i;
          break;
        }
    }
  }
  if (dot) {
    out->part[1] = dot + 1;
    out->len[1] = (size_t)(text + len - (dot + 1));
    len = (size_t)(dot - text);
  }
  out->part[0] = text;
  out->len[0] = len;
}

static int compare_log(const line_list* a, const line_list* b) {
  // Part indexes: 0 name, 1 network, 2 date; 3 ends the order.
  static const unsigned char orders[7][3] = {
      {0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}, {0, 3, 3},
  };
  int option = log_list_sort_option;
  if (option < 0 || option > 6) option = 0;
  log_name_parts pa, pb;
  log_name_split(node_text(a), &pa);
  log_name_split(node_text(b), &pb);
  for (int i = 0; i < 3; i++) {
    int part = orders[option][i];
    if (part == 3) break;
    int c = compare_nocase_n(pa.part[part], pa.len[part], pb.part[part], pb.len[part]);
    if (c) return c;
  }
  return 0;
}

int line_list_compare(const line_list* a, const line_list* b, int mode) {
  switch (mode) {
    case LINE_SORT_GROUP: return compare_group(a, b);
    case LINE_SORT_TAG: return compare_tag(a, b);
    case LINE_SORT_FILTER: return compare_filter(a, b);
    case LINE_SORT_TOKEN: return compare_token(a, b, 0);
    case LINE_SORT_TOKEN_BYTES: return compare_token(a, b, 1);
    case LINE_SORT_LOG: return compare_log(a, b);
    default: return compare_nocase(node_text(a), node_text(b));
  }
}

// ---------------------------------------------------------------- sort

// Sorts a chain linked by next only; prev is rebuilt by the caller.
static line_list* merge_sort(line_list* list, int mode) {
  if (!list || !list->next) return list;
  line_list* slow = list;
  line_list* fast = list->next;
  while (fast && fast->next) {
    slow = slow->next;
    fast = fast->next->next;
  }
  line_list* second = slow->next;
  slow->next = nullptr;
  line_list* left = merge_sort(list, mode);
  line_list* right = merge_sort(second, mode);

  line_list* result = nullptr;
  line_list** link = &result;
  while (left && right) {
    if (line_list_compare(left, right, mode) <= 0) {
      *link = left;
      left = left->next;
    } else {
      *link = right;
      right = right->next;
    }
    link = &(*link)->next;
  }
  *link = left ? left : right;
  return result;
}

line_list* line_list_sort(line_list* head, int mode) {
  if (!head) return nullptr;
  head = merge_sort(head, mode);
  line_list* prev = nullptr;
  line_list* n = head;
  for (; n; n = n->next) {
    n->prev = prev;
    prev = n;
  }
  head->prev = prev;
  return head;
}
