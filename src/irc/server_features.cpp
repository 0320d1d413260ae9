/*
 * Keeps server_features in step with what the server announces. irc_detect_server_software turns
 * the 004 name and version into feature_bits, and irc_parse_isupport_token stores one 005 word at
 * a time. network_from_welcome takes a network name from the 001 text unless a NETWORK token
 * already gave one. prefix_table_build turns the given or default texts into the member prefix
 * table, with one rank bit per symbol, plus the channel-type and channel-mode lists; the rank
 * queries below read that table, so new PREFIX text changes ranks only when it runs again.
 * whois_batch packs nick lists into WHOIS lines and sends them through server_send_line.
 */
#include "irc/server_features.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "core/util.h"
#include "irc/channel.h"
#include "irc/parser.h"
#include "irc/server.h"

namespace {

// Copies at most SERVER_FEATURE_TEXT_MAX characters of text (n of them at most) into a table.
void table_copy(char* out, const char* text, size_t n) {
  // Clamps n, so out must hold SERVER_FEATURE_TEXT_MAX + 1 bytes; the copy also stops early at a
  // NUL in text.
  if (n > (size_t)SERVER_FEATURE_TEXT_MAX) n = SERVER_FEATURE_TEXT_MAX;
  size_t i = 0;
  for (; i < n && text[i]; i++) out[i] = text[i];
  out[i] = 0;
}

// Removes the symbols in `drop` from the prefix table together with their letters.
void prefix_remove(const char* drop) {
  // Compacts both tables in one pass, with symbol i and letter i paired by position, so a letter
  // is kept or dropped with its symbol. Example: symbols "@$+", letters "obv" and drop "$" give
  // "@+" and "ov".
  char* symbols = server_features.prefix_symbols;
  char* letters = server_features.prefix_letters;
  size_t letter_count = strlen(letters);
  size_t out = 0, letter_out = 0;
  for (size_t i = 0; symbols[i]; i++) {
    if (strchr(drop, symbols[i])) continue;
    symbols[out++] = symbols[i];
    if (i < letter_count) letters[letter_out++] = letters[i];
  }
  symbols[out] = 0;
  // Terminates the letters only when some were dropped or they outran the symbols; otherwise they
  // already end at letter_count.
  if (letter_out < letter_count) letters[letter_out] = 0;
}

// Appends c at most once: nothing happens when c is already present or when size leaves no room
// for it and the NUL.
void text_append_char(char* text, size_t size, char c) {
  size_t n = strlen(text);
  if (!strchr(text, c) && n + 1 < size) {
    text[n] = c;
    text[n + 1] = 0;
  }
}

// Case-insensitive prefix test; an empty prefix always matches.
int starts_nocase(const char* text, const char* prefix) {
  return _strnicmp(text, prefix, strlen(prefix)) == 0;
}

// The dotted version after a prefix as up to three numbers.
void version_parts(const char* text, long parts[3]) {
  parts[0] = parts[1] = parts[2] = 0;
  for (int i = 0; i < 3 && text; i++) {
    parts[i] = strtol(text, nullptr, 10);
    text = strchr(text, '.');
    if (text) text++;
  }
}

// Sends under flood class 0; the result of server_send_line is not passed on.
void send_once(const char* line) { server_send_line(line, 0); }

}  // namespace

// Zeroing clears every _given flag, so prefix_table_build fills each table with its defaults;
// MODES starts at 3, the same floor the MODES token keeps.
void server_features_reset() {
  memset(&server_features, 0, sizeof server_features);
  server_features.modes_per_line = 3;
  prefix_table_build();
}

int network_name_valid(const char* name) {
  // The name also names the network's list file: plain characters only, no path parts.
  if (!name || !*name || *name == '.') return 0;
  size_t n = 0;
  for (; name[n]; n++) {
    unsigned char c = (unsigned char)name[n];
    if (!isalnum(c) && c != '-' && c != '_' && c != '.') return 0;
  }
  // The length is checked after the character scan, so a name of SERVER_NETWORK_MAX + 1 valid
  // characters is still refused.
  return n <= (size_t)SERVER_NETWORK_MAX;
}

void network_from_welcome(const char* text) {
  // Once a NETWORK token has set network_given, the welcome text changes nothing, so the 005 name
  // wins.
  if (!text || server_features.network_given) return;
  static const char intro[] = "Welcome to the ";
  const char* p = text;
  size_t intro_length = sizeof intro - 1;
  while (*p && _strnicmp(p, intro, intro_length) != 0) p++;
  if (!*p) return;
  p += intro_length;
  // One word before " IRC Network", " Internet Relay Chat Network" or " Network".
  const char* endings[] = {" IRC Network", " Internet Relay Chat Network", " Network"};
  // The endings are tried in order, and each scan uses only the first place its ending appears; an
  // empty, too long or invalid name makes that ending give up and the next one is tried. Example:
  // "Welcome to the Foo IRC Network nick" gives "Foo" from the first ending.
  for (const char* ending : endings) {
    size_t ending_length = strlen(ending);
    for (const char* q = p; *q; q++) {
      if (_strnicmp(q, ending, ending_length) != 0) continue;
      size_t length = static_cast<size_t>(q - p);
      char name[SERVER_NETWORK_MAX + 1];
      if (!length || length > static_cast<size_t>(SERVER_NETWORK_MAX)) break;
      memcpy(name, p, length);
      name[length] = 0;
      if (!network_name_valid(name)) break;
      str_copy(server_features.network_name, name, SERVER_NETWORK_MAX + 1);
      // The name is also copied into the global network_name.
      str_copy(network_name, name, sizeof network_name);
      return;
    }
  }
}

void irc_detect_server_software(irc_message* message) {
  // Starts from no bits, so a new 004 replaces the earlier flags instead of adding to them; with
  // fewer than five tokens the bits stay 0.
  server_features.feature_bits = 0;
  if (!message || message->last < 4 || !message->tokens[3] || !message->tokens[4]) return;
  const char* name = message->tokens[3];
  const char* version = message->tokens[4];
  uint32_t bits = 0;
  long v[3];
  // Only the first matching version prefix counts, since the tests form one else-if chain.
  if (starts_nocase(version, "bahamut")) {
    bits |= SERVER_FEATURE_DAL | SERVER_FEATURE_DAL_NEW | SERVER_FEATURE_LIST_MASK;
  } else if (starts_nocase(version, "dal")) {
    bits |= SERVER_FEATURE_DAL;
    // The numbers follow the three-letter prefix. Example: "dal4.4.11" gives 4,4,11, which passes
    // the DAL_NEW test but not the LIST_MASK test, which needs 4.6 or later.
    version_parts(version + 3, v);
    if (v[0] >= 5 || (v[0] == 4 && v[1] >= 5) || (v[0] == 4 && v[1] == 4 && v[2] >= 11))
      bits |= SERVER_FEATURE_DAL_NEW;
    if (v[0] >= 5 || (v[0] == 4 && v[1] >= 6)) bits |= SERVER_FEATURE_LIST_MASK;
  } else if (starts_nocase(version, "u")) {
    bits |= SERVER_FEATURE_UNDERNET;
    version_parts(version + 1, v);
    if (v[0] >= 3 || (v[0] == 2 && v[1] >= 10)) bits |= SERVER_FEATURE_UNDERNET_NEW;
  } else if (starts_nocase(version, "5.")) {
    // The number after "5." must not start with 0 and must be at least 5: "5.5" passes and "5.05"
    // does not.
    if (version[2] != '0' && strtol(version + 2, nullptr, 10) >= 5) bits |= SERVER_FEATURE_EXTENDED;
  } else if (starts_nocase(version, "2.")) {
    // A minor number of 10 or more sets IRCNET. Below that, a "hybrid-" marker with a major of 6
    // or more sets HYBRID: "2.8/hybrid-6.3" gives minor 8 and major 6.
    long minor = strtol(version + 2, nullptr, 10);
    if (minor >= 10) {
      bits |= SERVER_FEATURE_IRCNET;
    } else {
      const char* hybrid = str_find_nocase(version, "hybrid-");
      if (hybrid && strtol(hybrid + 7, nullptr, 10) >= 6) bits |= SERVER_FEATURE_HYBRID;
    }
    if (starts_nocase(name, "VirginChat")) bits |= SERVER_FEATURE_VIRGIN;
  } else if (starts_nocase(version, "CR")) {
    bits |= SERVER_FEATURE_CR;
  } else if (starts_nocase(version, "glx")) {
    bits |= SERVER_FEATURE_GLX;
  }
  // The host name adds DAL or UNDERNET whatever the version said.
  const char* host = server_connection.server_name;
  if (str_find_nocase(host, "dal.")) bits |= SERVER_FEATURE_DAL;
  if (str_find_nocase(host, "undernet.")) bits |= SERVER_FEATURE_UNDERNET;
  server_features.feature_bits = bits;
  // An IRCX request goes out for each 004 that sets the EXTENDED bit; the IRCX token below sends
  // one only while the bit is still clear.
  if (bits & SERVER_FEATURE_EXTENDED) send_once("IRCX\n");
}

// Names of 64 characters or more are ignored. A word with "=" but nothing after it gets a null
// value, so the text it sets is left empty.
void irc_parse_isupport_token(const char* word) {
  if (!word || !*word) return;
  char name[64];
  const char* equals = strchr(word, '=');
  size_t name_length = equals ? (size_t)(equals - word) : strlen(word);
  if (name_length >= sizeof name) return;
  memcpy(name, word, name_length);
  name[name_length] = 0;
  const char* value = equals && equals[1] ? equals + 1 : nullptr;
  server_features_rec& f = server_features;

  if (!_stricmp(name, "WATCH")) {
    long n = value ? strtol(value, nullptr, 10) : 0;
    // Clamped to 0..1000000; a missing, zero or negative value gives 0.
    f.watch_limit = n < 1 ? 0 : (n > 1000000 ? 1000000 : (int)n);
  } else if (!_stricmp(name, "PREFIX")) {
    // "(ohv)@%+": letters in parentheses, then the symbols. Another form is not used (the
    // defaults apply): its characters would be taken for prefixes of plain nicks.
    f.prefix_symbols[0] = f.prefix_letters[0] = 0;
    // Example: "(ohv)@%+" gives the letters "ohv" (the three characters inside the parentheses)
    // and the symbols "@%+".
    const char* close = value && value[0] == '(' ? strchr(value, ')') : nullptr;
    if (close) {
      table_copy(f.prefix_letters, value + 1, (size_t)(close - value - 1));
      table_copy(f.prefix_symbols, close + 1, strlen(close + 1));
    }
    f.prefix_given = 1;
  } else if (!_stricmp(name, "CHANTYPES")) {
    f.chantypes[0] = 0;
    if (value) table_copy(f.chantypes, value, strlen(value));
    // "@" and "$" are removed here, and again in prefix_table_build.
    str_remove_chars(f.chantypes, "@$");
    f.chantypes_given = 1;
  } else if (!_stricmp(name, "CHANMODES")) {
    f.chanmodes[0] = 0;
    if (value) table_copy(f.chanmodes, value, strlen(value));
    f.chanmodes_given = 1;
  } else if (!_stricmp(name, "MODES")) {
    long n = value ? strtol(value, nullptr, 10) : 0;
    // Clamped to 3..15; a missing value gives 3.
    f.modes_per_line = n < 3 ? 3 : (n > 15 ? 15 : (int)n);
    f.modes_given = 1;
  } else if (!_stricmp(name, "NETWORK")) {
    // An invalid name leaves network_given clear, so network_from_welcome can still set a name.
    if (value && network_name_valid(value)) {
      str_copy(f.network_name, value, SERVER_NETWORK_MAX + 1);
      str_copy(network_name, f.network_name, sizeof network_name);
      f.network_given = 1;
    }
  } else if (!_stricmp(name, "STATUSMSG")) {
    f.statusmsg[0] = 0;
    if (value) table_copy(f.statusmsg, value, strlen(value));
    f.statusmsg_given = 1;
  } else if (!_stricmp(name, "SPLIT")) {
    // Answered at once with a CAPAB request; the token's value is not read.
    send_once("CAPAB SPLIT\n");
  } else if (!_stricmp(name, "SAFELIST")) {
    f.safelist = 1;
  } else if (!_stricmp(name, "IRCX")) {
    // Skips the send when a 004 already set the bit, so IRCX goes out only once.
    if (!(f.feature_bits & SERVER_FEATURE_EXTENDED)) {
      f.feature_bits |= SERVER_FEATURE_EXTENDED;
      send_once("IRCX\n");
    }
  } else if (!_stricmp(name, "WALLCHOPS")) {
    f.wallchops = 1;
  }
}

// Each table gets defaults only when its token was not given or left it empty; the defaults depend
// on feature_bits as they stand at the call.
void prefix_table_build() {
  server_features_rec& f = server_features;
  uint32_t bits = f.feature_bits;
  if (!f.prefix_given || !f.prefix_symbols[0]) {
    char symbols[8] = "", letters[8] = "";
    size_t n = 0;
    auto add = [&](char s, char l) {
      symbols[n] = s;
      letters[n] = l;
      symbols[++n] = 0;
      letters[n] = 0;
    };
    // The defaults run from highest to lowest rank. With no bits the result is "@%+" with "ohv";
    // with EXTENDED it is ".@+" with "qov".
    if (bits & SERVER_FEATURE_EXTENDED) add('.', 'q');
    add('@', 'o');
    if (!(bits & SERVER_FEATURE_EXTENDED)) add('%', 'h');
    add('+', 'v');
    if (bits & SERVER_FEATURE_CR) add('-', 'u');
    strcpy(f.prefix_symbols, symbols);
    strcpy(f.prefix_letters, letters);
  }
  // Both texts are at most 40 characters here; a letter list shorter than the symbols
  // leaves the extra symbols without a letter.
  f.prefix_symbols[SERVER_FEATURE_TEXT_MAX] = 0;
  f.prefix_letters[SERVER_FEATURE_TEXT_MAX] = 0;
  prefix_remove("$");
  // A member's status is a 32-bit mask with one bit per position: keep at most 32 symbols,
  // and no letters beyond the symbols.
  f.prefix_symbols[32] = 0;
  size_t count = strlen(f.prefix_symbols);
  if (strlen(f.prefix_letters) > count) f.prefix_letters[count] = 0;
  memset(f.prefix_rank, 0, sizeof f.prefix_rank);
  // One bit per symbol, highest for the first: with "@%+" the count is 3, so "@" gets 4, "%" 2 and
  // "+" 1, which lets own_operator_status compare masks with >=.
  for (size_t i = 0; i < count; i++) f.prefix_rank[i] = 1u << (count - 1 - i);

  // The defaults start from "#&"; text_append_char keeps "+" from appearing twice when both
  // UNDERNET and IRCNET are set.
  if (!f.chantypes_given || !f.chantypes[0]) {
    char* types = f.chantypes;
    strcpy(types, "#&");
    if (bits & SERVER_FEATURE_UNDERNET) text_append_char(types, sizeof f.chantypes, '+');
    if (bits & SERVER_FEATURE_EXTENDED) text_append_char(types, sizeof f.chantypes, '%');
    if (bits & SERVER_FEATURE_IRCNET) {
      text_append_char(types, sizeof f.chantypes, '+');
      text_append_char(types, sizeof f.chantypes, '!');
    }
  }
  f.chantypes[SERVER_FEATURE_TEXT_MAX] = 0;
  str_remove_chars(f.chantypes, "@$");

  if (!f.chanmodes_given || !f.chanmodes[0]) {
    // The CR default lacks the "e" list mode.
    strcpy(f.chanmodes, (bits & SERVER_FEATURE_CR) ? "bI,k,l" : "bIe,k,l");
  }
  f.chanmodes[SERVER_FEATURE_TEXT_MAX] = 0;
}

int nick_has_status(window_rec* channel, const char* nick, const char* symbols) {
  // The mask is 0 when none of the given symbols is in the table, so unknown symbols never match.
  uint32_t wanted = status_of_symbols(symbols);
  return wanted && (channel_nick_rank(channel, nick) & wanted) ? 1 : 0;
}

int nick_has_mode(window_rec* channel, const char* nick, const char* letters) {
  uint32_t wanted = status_of_letters(letters);
  return wanted && (channel_nick_rank(channel, nick) & wanted) ? 1 : 0;
}

int own_operator_status(window_rec* channel) {
  // Ranks are powers of 2 in table order: "@" or any symbol above it.
  uint32_t op = rank_of_symbol('@');
  uint32_t mask = channel_nick_rank(channel, server_own_nick());
  // With no "@" in the table op is 0, and only the user-mode test below can succeed.
  if (op && mask >= op) return 1;
  if (server_features.feature_bits & SERVER_FEATURE_LIST_MASK) {
    const char* modes = server_connection.user_modes;
    if (strchr(modes, 'a') || strchr(modes, 'A')) return 1;
  }
  return 0;
}

// Nicks are split at blanks and commas. The first nick costs "WHOIS " plus its length and each
// later one a comma plus its length, against a limit of 450 or size - 2. Example: with
// one_per_line 0, "a b,c" gives "WHOIS a,b,c\n" and leaves the cursor at the end.
int whois_batch_next(const char** cursor, char* out, size_t size, int one_per_line) {
  constexpr size_t LINE_MAX = 450;
  static const char head[] = "WHOIS ";
  if (!cursor || !*cursor || size < sizeof head + 2) return 0;
  size_t limit = size - 2 < LINE_MAX ? size - 2 : LINE_MAX;   // room for "\n" and NUL
  const char* p = *cursor;
  size_t n = 0;
  int nicks = 0;
  for (;;) {
    while (*p == ' ' || *p == ',') p++;
    if (!*p) break;
    const char* end = p;
    while (*end && *end != ' ' && *end != ',') end++;
    size_t length = (size_t)(end - p);
    size_t need = (nicks ? 1 : sizeof head - 1) + length;
    if (n + need > limit) {
      // The cursor still points at this nick, so the next call starts with it.
      if (nicks) break;      // the nick starts the next line
      p = end;               // too long for any line
      continue;
    }
    if (!nicks) {
      memcpy(out, head, sizeof head - 1);
      n = sizeof head - 1;
    } else {
      out[n++] = ',';
    }
    memcpy(out + n, p, length);
    n += length;
    nicks++;
    p = end;
    if (one_per_line) break;
  }
  *cursor = p;
  if (!nicks) return 0;
  out[n++] = '\n';
  out[n] = 0;
  return 1;
}

void whois_batch(const char* nicks) {
  char line[TEXT_MAX];
  // With HYBRID set, each line carries one nick.
  int one_per_line = (server_features.feature_bits & SERVER_FEATURE_HYBRID) != 0;
  while (whois_batch_next(&nicks, line, sizeof line, one_per_line)) server_send_line(line, 0);
}
