// Number identifiers: math functions, bits, $round, $rand, $bytes, $ord, $hash, $longip.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/util.h"
#include "script/id_system.h"
#include "script/id_text.h"

namespace {

const char* param(const line_list* word, int n) { return identifier_param_text(word, n); }

int finish(line_list* first, line_list* word, int r) {
  if (r == 2) identifier_params_drop(first, word);
  return r;
}

// An unsigned 32-bit number (a negative text wraps as the C conversion does).
unsigned long read_bits(const char* text) {
  // Leading spaces are skipped before the sign test.
  const char* p = text;
  while (*p == ' ') p++;
  // A negative value wraps through 32 bits, so "-1" becomes 4294967295.
  if (*p == '-') return (unsigned long)(uint32_t)(int32_t)id_read_long(p);
  unsigned long long v = strtoull(p, nullptr, 10);
  // Anything above 4294967295 saturates there, and text without digits reads as 0.
  return (unsigned long)(uint32_t)(v > 0xFFFFFFFFull ? 0xFFFFFFFFull : v);
}

int print_unsigned(char* result, unsigned long v) {
  snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%lu", v);
  return 2;
}

// The name of the identifier word after "$", compared up to "(".
int name_is(const line_list* word, const char* name) {
  size_t n = strlen(name);
  // Unlike the helper in id_state, "(" must follow the name at once, so "$abs(" matches "abs" but
  // not "a".
  return !_strnicmp(word->text + 1, name, n) && word->text[1 + n] == '(';
}

}  // namespace

// $abs $acos $asin $atan $cos $int $log $sin $sqrt $tan. A value outside a function's domain
// ($sqrt(-1), $log(0)) gives an empty result.
int id_math(ID_HANDLER_ARGS) {
  (void)run;
  // Exactly one parameter.
  int r = id_params_step(window, first, word, work_a, work_b, 99, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  long double v = id_read_number(param(word, 1));
  long double out = 0;
  // A name none of these branches match leaves out at 0.
  if (name_is(word, "abs")) out = fabsl(v);
  else if (name_is(word, "acos")) out = acosl(v);
  else if (name_is(word, "asin")) out = asinl(v);
  else if (name_is(word, "atan")) out = atanl(v);
  else if (name_is(word, "cos")) out = cosl(v);
  else if (name_is(word, "int")) out = truncl(v);
  else if (name_is(word, "log")) out = v > 0 ? logl(v) : NAN;
  else if (name_is(word, "sin")) out = sinl(v);
  else if (name_is(word, "sqrt")) out = sqrtl(v);
  else if (name_is(word, "tan")) out = tanl(v);
  result[0] = 0;
  // NaN or an infinite value, e.g. $acos(2), gives an empty result.
  if (!std::isfinite(out)) return finish(first, word, 2);
  return finish(first, word, id_result_number(result, out, word));
}

int id_and(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 99, 2, 2);
  if (r != ID_STEP_COMPUTE) return r;
  return finish(first, word, print_unsigned(result, read_bits(param(word, 1)) & read_bits(param(word, 2))));
}

int id_or(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 99, 2, 2);
  if (r != ID_STEP_COMPUTE) return r;
  return finish(first, word, print_unsigned(result, read_bits(param(word, 1)) | read_bits(param(word, 2))));
}

int id_xor(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 99, 2, 2);
  if (r != ID_STEP_COMPUTE) return r;
  return finish(first, word, print_unsigned(result, read_bits(param(word, 1)) ^ read_bits(param(word, 2))));
}

int id_not(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 99, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  // Masks the complement to 32 bits whatever the width of unsigned long.
  return finish(first, word, print_unsigned(result, (~read_bits(param(word, 1))) & 0xFFFFFFFFul));
}

// The mask of bit N (1 the lowest, 32 the highest); 0 outside 1 to 32.
static unsigned long bit_mask(const char* text) {
  long n = id_read_long(text);
  // N = 1 gives 1 and N = 32 gives 2147483648; N = 0 or 33 gives 0, so $biton and $bitoff leave
  // the value as it is and $isbit gives 0.
  return n >= 1 && n <= 32 ? (unsigned long)(uint32_t{1} << (n - 1)) : 0;
}

int id_biton(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 99, 2, 2);
  if (r != ID_STEP_COMPUTE) return r;
  return finish(first, word, print_unsigned(result, read_bits(param(word, 1)) | bit_mask(param(word, 2))));
}

int id_bitoff(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 99, 2, 2);
  if (r != ID_STEP_COMPUTE) return r;
  return finish(first, word, print_unsigned(result, read_bits(param(word, 1)) & ~bit_mask(param(word, 2))));
}

int id_isbit(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 99, 2, 2);
  if (r != ID_STEP_COMPUTE) return r;
  unsigned long mask = bit_mask(param(word, 2));
  return finish(first, word, print_unsigned(result, mask && (read_bits(param(word, 1)) & mask) ? 1 : 0));
}

int id_bits(ID_HANDLER_ARGS) {
  (void)window, (void)first, (void)word, (void)work_a, (void)work_b, (void)run;
  // A fixed width: every bit handler works on 32 bits.
  strcpy(result, "32");
  return 2;
}


int id_round(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 99, 1, 2);
  if (r != ID_STEP_COMPUTE) return r;
  long double v = id_read_number(param(word, 1));
  // The decimals default to 0 and are clamped to 0 through 6.
  long d = word->w2 >= 2 ? id_read_long(param(word, 2)) : 0;
  if (d < 0) d = 0;
  if (d > 6) d = 6;
  long double scale = powl(10.0L, (long double)d);
  long double scaled = v * scale;
  // Rounds half away from zero at the scaled size: 1.25 with 1 decimal gives 12.5, then 13, then
  // 1.3. If scaling overflows, v stays unrounded.
  if (std::isfinite(scaled)) v = roundl(scaled) / scale;
  result[0] = 0;
  if (!std::isfinite(v)) return finish(first, word, 2);
  return finish(first, word, id_result_number(result, v, word));
}

// $rand(a,b), $r(a,b)
int id_rand(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 99, 2, 2);
  if (r != ID_STEP_COMPUTE) return r;
  const char* a = param(word, 1);
  const char* b = param(word, 2);
  // True for a text of exactly one ASCII digit or letter, in either case.
  auto single = [](const char* t) {
    unsigned char c = (unsigned char)t[0];
    return c && !t[1] && ((c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'));
  };
  long double u = random_next() / 1e12L;  // [0, 1)
  // When both bounds are single characters, a character code is picked between them, inclusive and
  // in either order.
  if (single(a) && single(b)) {
    int lo = (unsigned char)a[0], hi = (unsigned char)b[0];
    if (lo > hi) std::swap(lo, hi);
    // For "a" and "z": lo 97, hi 122, 26 codes. The clamp after it keeps a value rounded up to 1
    // within the range.
    int c = lo + (int)(u * (hi - lo + 1));
    if (c > hi) c = hi;
    result[0] = (char)c;
    result[1] = 0;
    return finish(first, word, 2);
  }
  long double lo = floorl(id_read_number(a)), hi = floorl(id_read_number(b));
  if (lo > hi) std::swap(lo, hi);
  // For 1 and 6 there are 6 values, and floor(u*6) runs 0 to 5, so v is 1 to 6; the bounds are
  // floored first.
  long double v = lo + floorl(u * (hi - lo + 1));
  if (v > hi) v = hi;
  result[0] = 0;
  if (!std::isfinite(v)) return finish(first, word, 2);
  // A failed print is reported as an over-long value.
  if (number_print(result, IDENTIFIER_VALUE_MAX + 1, "%0.0Lf", v) < 0)
    return identifier_error(IDERR_TOO_LONG, word->text);
  return finish(first, word, 2);
}

int id_bytes(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 99, 1, 2);
  if (r != ID_STEP_COMPUTE) return r;
  int unit = 0, flags = 0;
  if (word->w2 >= 2) {
    for (const char* f = param(word, 2); *f; f++) {
      // Letters are compared in either case; the last unit letter wins, and "3" asks size_text for
      // padding.
      switch (*f | 0x20) {
        case 'b': unit = 1; break;
        case 'k': unit = 2; break;
        case 'm': unit = 3; break;
        case 'g': unit = 4; break;
        case 't': unit = 5; break;
        case '3': flags |= SIZE_PAD; break;
        default: break;
      }
    }
  }
  const char* property = identifier_property(word);
  // The .suf property asks size_text for a suffix.
  if (property && !_stricmp(property, "suf")) flags |= SIZE_SUFFIX;
  const char* text = size_text(id_read_number(param(word, 1)), unit, flags);
  return finish(first, word, id_result_set(result, text, strlen(text), word));
}

int id_ord(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 99, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  const char* t = param(word, 1);
  size_t len = strlen(t);
  const char* suffix = "th";
  char last = len ? t[len - 1] : 0;
  char before = len > 1 ? t[len - 2] : 0;
  // A last digit of 1, 2 or 3 takes st, nd or rd unless the digit before it is 1, so "21" gives
  // "21st" and "112" gives "112th". The text itself is not checked, and an empty one gives "th".
  if (before != '1') {
    if (last == '1') suffix = "st";
    else if (last == '2') suffix = "nd";
    else if (last == '3') suffix = "rd";
  }
  // A result that would pass the limit is an error rather than a cut text.
  if (len + 2 > (size_t)IDENTIFIER_VALUE_MAX) return identifier_error(IDERR_TOO_LONG, word->text);
  snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%s%s", t, suffix);
  return finish(first, word, 2);
}

int id_hash(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 2, 2, 2);
  if (r != ID_STEP_COMPUTE) return r;
  long bits = id_read_long(param(word, 2));
  // The width must be 1 to 32 bits, or the parameters are invalid.
  if (bits < 1 || bits > 32) return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
  return finish(first, word, print_unsigned(result, text_hash(param(word, 1), (int)bits)));
}

// Reads "a.b.c.d" (each 0 to 255, digits only). 1 with the number in *out.
static int dotted_read(const char* text, unsigned long* out) {
  unsigned long v = 0;
  const char* p = text;
  for (int part = 0; part < 4; part++) {
    // Every part after the first must start after a dot.
    if (part && *p++ != '.') return 0;
    if (*p < '0' || *p > '9') return 0;
    unsigned n = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
      n = n * 10 + (unsigned)(*p++ - '0');
      // One to three digits and at most 255 per part, so "001" is accepted and "256" is not.
      if (++digits > 3 || n > 255) return 0;
    }
    v = (v << 8) | n;
  }
  // Any text after the fourth part rejects the whole address.
  if (*p) return 0;
  *out = v;
  return 1;
}

int id_longip(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  const char* t = param(word, 1);
  result[0] = 0;
  // Any dot means the dotted form; an address that does not read leaves the result empty.
  if (strchr(t, '.')) {
    unsigned long v;
    if (dotted_read(t, &v)) print_unsigned(result, v);
  } else if (*t >= '0' && *t <= '9') {
    unsigned long v = read_bits(t);
    snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%d.%d.%d.%d", (int)((v >> 24) & 255),
             (int)((v >> 16) & 255), (int)((v >> 8) & 255), (int)(v & 255));
  }
  return finish(first, word, 2);
}

// $duration(N[,form]): N seconds in weeks, days, hours, minutes and seconds; form 2 leaves
// the seconds out.
int id_duration(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 99, 1, 2);
  if (r != ID_STEP_COMPUTE) return r;
  long double seconds = id_read_number(param(word, 1));
  int form = word->w2 >= 2 ? (int)id_read_long(param(word, 2)) : 0;
  const char* text = duration_text(seconds, form);
  // An empty text for a finite number means the duration did not fit; a non-finite number just
  // gives an empty result.
  if (!*text && std::isfinite(seconds)) return identifier_error(IDERR_TOO_LONG, word->text);
  return finish(first, word, id_result_set(result, text, strlen(text), word));
}
