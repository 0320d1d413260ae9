#include "core/wildcard.h"

#include <cstdlib>
#include <cstring>

int32_t match_score = 0;

static inline unsigned char lower_of(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? (unsigned char)(c + 32) : c;
}

// "&" is a word wildcard only when a blank or the end of the mask follows it.
static inline int is_word_wildcard(const char* m) { return m[0] == '&' && (m[1] == ' ' || m[1] == 0); }

// The text from t up to its next blank or end.
static inline const char* word_end(const char* t) {
  while (*t && *t != ' ') t++;
  return t;
}

// One step of the character loop: advances mask and text over one matching element and
// adds its score. 0 when the characters do not match (the loop stops there).
static inline int match_step(const char*& m, const char*& t, int case_sensitive) {
  unsigned char mc = (unsigned char)*m, tc = (unsigned char)*t;
  if (mc == tc) {
    m++, t++;
    match_score += 16;
    return 1;
  }
  if (!case_sensitive && lower_of(mc) == lower_of(tc)) {
    m++, t++;
    match_score += 8;
    return 1;
  }
  if (mc == '?') {
    m++, t++;
    match_score += 4;
    return 1;
  }
  if (is_word_wildcard(m)) {
    m++;
    t = word_end(t);
    match_score += 2;
    return 1;
  }
  return 0;
}

// The rest of the mask after a "*" is tried at the text position where the star stood and
// then at each following one. Only the last star met is ever gone back to: the part of the
// mask between two stars ends no earlier in the text when it starts later (every element
// moves the text forward monotonically, "&" to the next blank), so whatever a later start
// of an earlier star could reach, the later star already tried. This gives the answers of
// trying every position of every star, in time linear in practice.
int wildcard_match(const char* mask, const char* text, int case_sensitive) {
  if (!mask) mask = "";
  if (!text) text = "";
  const char* m = mask;
  const char* t = text;
  const char* star_mask = nullptr;  // the mask after the last star met
  const char* star_text = nullptr;  // where the rest was last tried
  for (;;) {
    while (*m && *t && *m != '*') {
      if (!match_step(m, t, case_sensitive)) break;
    }
    if (*m == '*') {
      while (*m == '*') m++;
      star_mask = m;
      star_text = t;
      continue;
    }
    if (!*m && !*t) return 1;
    // This try failed: the last star takes one more character, while text is left.
    if (!star_mask || !*star_text) return 0;
    star_text++;
    m = star_mask;
    t = star_text;
  }
}

// ---------------------------------------------------------------- two masks

// Failed (mask1, mask2) positions, so that stars on both sides cannot make the search
// exponential: every pair of positions is tried at most once.
struct mask_memo {
  const char* base1;
  const char* base2;
  size_t width;          // length of mask2 + 1
  unsigned char* bits;   // (len1 + 1) * width bits, or NULL when it could not be had
};

static int memo_failed(const mask_memo* memo, const char* a, const char* b) {
  if (!memo->bits) return 0;
  size_t k = (size_t)(a - memo->base1) * memo->width + (size_t)(b - memo->base2);
  return (memo->bits[k >> 3] >> (k & 7)) & 1;
}

static void memo_set_failed(mask_memo* memo, const char* a, const char* b) {
  if (!memo->bits) return;
  size_t k = (size_t)(a - memo->base1) * memo->width + (size_t)(b - memo->base2);
  memo->bits[k >> 3] |= (unsigned char)(1u << (k & 7));
}

static int masks_try(const char* a, const char* b, int case_sensitive, mask_memo* memo, int depth) {
  if (memo_failed(memo, a, b)) return 0;
  const char* start_a = a;
  const char* start_b = b;
  while (*a && *b && *a != '*' && *b != '*') {
    unsigned char ca = (unsigned char)*a, cb = (unsigned char)*b;
    if (ca == cb) {
      match_score += 16;
    } else if (!case_sensitive && lower_of(ca) == lower_of(cb)) {
      match_score += 8;
    } else if (ca == '?' || cb == '?') {
      match_score += 4;
    } else if (is_word_wildcard(a)) {
      a++;
      b = word_end(b);
      match_score += 2;
      continue;
    } else {
      break;
    }
    a++, b++;
  }
  int result = 0;
  // Without a memo (no memory) the recursion is bounded so that it cannot exhaust the stack.
  if ((*a == '*' || *b == '*') && (memo->bits || depth < 64)) {
    if (*a == '*') {
      while (*a == '*') a++;
      for (const char* p = b;; p++) {
        if (masks_try(a, p, case_sensitive, memo, depth + 1)) return 1;
        if (!*p) break;
      }
    } else {
      while (*b == '*') b++;
      for (const char* p = a;; p++) {
        if (masks_try(p, b, case_sensitive, memo, depth + 1)) return 1;
        if (!*p) break;
      }
    }
  } else {
    result = !*a && !*b;
  }
  if (!result) memo_set_failed(memo, start_a, start_b);
  return result;
}

int wildcard_match_masks(const char* mask1, const char* mask2, int case_sensitive) {
  if (!mask1) mask1 = "";
  if (!mask2) mask2 = "";
  size_t len1 = strlen(mask1), len2 = strlen(mask2);
  mask_memo memo = {mask1, mask2, len2 + 1, nullptr};
  unsigned char local_bits[2048];
  size_t bytes = ((len1 + 1) * (len2 + 1) + 7) / 8;
  int allocated = 0;
  if (bytes <= sizeof local_bits) {
    memset(local_bits, 0, bytes);
    memo.bits = local_bits;
  } else {
    memo.bits = (unsigned char*)calloc(bytes, 1);
    allocated = memo.bits != nullptr;
  }
  int result = masks_try(mask1, mask2, case_sensitive, &memo, 0);
  if (allocated) free(memo.bits);
  return result;
}
