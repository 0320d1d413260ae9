/*
 * Holds the program's single server connection record and the features the server announced, and
 * answers queries on them. The own nick is read from one of two table entries that the low bit of
 * nick_index selects; a nick too long for an entry is kept whole beside it. Each feature query
 * searches the strings in server_features. A symbol's or letter's position in its string indexes
 * prefix_rank, and OR-ing those weights turns a prefix string into a status mask;
 * symbols_of_status and letters_of_status turn a mask back into characters.
 */
#include <winsock2.h>

#include "core/server_state.h"

#include <string.h>

#include "core/util.h"

server_connection_rec server_connection;
char network_name[100];

namespace {

char own_address[96];

// No connection at start: no socket, and nothing left to close.
struct server_connection_init {
  server_connection_init() {
    server_connection.socket = INVALID_SOCKET;
    server_connection.closed = 1;
    server_connection.numeric_address = INADDR_NONE;
  }
} server_connection_initialised;

}  // namespace

const char* server_own_address() { return own_address; }

char* server_own_nick() {
  server_connection_rec& c = server_connection;
  char* entry = c.nick[c.nick_index & 1];
  // The whole nick counts only while the entry in use is still its cut form: a nick put in
  // the table any other way (a new connection, the options) leaves it behind.
  const size_t cut = sizeof c.nick[0] - 1;
  // Entries hold 99 characters: a 120-character nick leaves its first 99 in the entry, so the
  // length and prefix both match and the whole nick is returned.
  if (c.nick_whole[0] && strlen(entry) == cut && strncmp(c.nick_whole, entry, cut) == 0)
    return c.nick_whole;
  return entry;
}

void server_own_nick_set(const char* nick) {
  server_connection_rec& c = server_connection;
  if (!nick) nick = "";
  str_copy(c.nick[c.nick_index & 1], nick, sizeof c.nick[0]);
  // A 100-character nick already loses its last character in the entry, so it is kept whole; a
  // shorter nick clears nick_whole so no earlier long nick is left behind.
  if (strlen(nick) >= sizeof c.nick[0]) str_copy(c.nick_whole, nick, sizeof c.nick_whole);
  else c.nick_whole[0] = 0;
}

void server_own_address_set(const char* user_host) {
  str_copy(own_address, user_host ? user_host : "", sizeof own_address);
}

// Before any server has sent its prefixes, the default table applies: op, half-op, voice.
server_features_rec server_features = {"@%+", "ohv", {4, 2, 1}, "#&", "bIe,k,l", "", 0, 0, 0,
                                       0, 3, 0, 0, 0, 0, 0, "", 0};

int is_channel_name(const char* text) {
  if (!text || !*text) return 0;
  return strchr(server_features.chantypes, *text) ? (unsigned char)*text : 0;
}

int is_prefix_symbol(const char* text) {
  if (!text || !*text) return 0;
  return strchr(server_features.prefix_symbols, *text) ? (unsigned char)*text : 0;
}

int is_status_sign(int c) {
  if (!c) return 0;
  // Once STATUSMSG was given it replaces the prefix symbols, even when its value is empty; c is
  // checked first because strchr would match 0 against the terminator.
  const char* signs =
      server_features.statusmsg_given ? server_features.statusmsg : server_features.prefix_symbols;
  return strchr(signs, c) ? c : 0;
}

int chanmode_in_class(int letter, int mode_class) {
  if (letter <= 0 || letter > 255 || letter == ',') return 0;
  const char* p = server_features.chanmodes;
  // Skips mode_class commas: with "bIe,k,l", class 1 starts at "k,l" and the loop below stops at
  // the next comma; class 3 finds no third comma and yields 0.
  for (int n = 0; n < mode_class && p; n++) {
    p = strchr(p, ',');
    if (p) p++;
  }
  if (!p) return 0;
  for (; *p && *p != ','; p++)
    if ((unsigned char)*p == letter) return letter;
  return 0;
}

int index_of_symbol(int symbol) {
  // Symbol 0 would otherwise match the terminator and give the string's length as an index.
  if (symbol <= 0 || symbol > 255) return -1;
  const char* p = strchr(server_features.prefix_symbols, symbol);
  return p ? (int)(p - server_features.prefix_symbols) : -1;
}

int index_of_letter(int letter) {
  if (letter <= 0 || letter > 255) return -1;
  const char* p = strchr(server_features.prefix_letters, letter);
  return p ? (int)(p - server_features.prefix_letters) : -1;
}

uint32_t rank_of_letter(int letter) {
  int i = index_of_letter(letter);
  return i < 0 ? 0 : server_features.prefix_rank[i];
}

uint32_t rank_of_symbol(int symbol) {
  int i = index_of_symbol(symbol);
  return i < 0 ? 0 : server_features.prefix_rank[i];
}

int letter_of_symbol(int symbol) {
  int i = index_of_symbol(symbol);
  // The letters string may be shorter than the symbols string, so a symbol past its end has no
  // letter.
  if (i < 0 || (size_t)i >= strlen(server_features.prefix_letters)) return 0;
  return (unsigned char)server_features.prefix_letters[i];
}

uint32_t status_of_letters(const char* text) {
  uint32_t mask = 0;
  for (; text && *text; text++) mask |= rank_of_letter((unsigned char)*text);
  return mask;
}

uint32_t status_of_symbols(const char* text) {
  uint32_t mask = 0;
  for (; text && *text; text++) mask |= rank_of_symbol((unsigned char)*text);
  return mask;
}

int top_symbol(uint32_t mask) {
  const char* s = server_features.prefix_symbols;
  // Symbols are highest first, so the first whose weight meets the mask wins: with the defaults,
  // mask 3 (half-op and voice) gives '%'.
  for (size_t i = 0; s[i]; i++)
    if (server_features.prefix_rank[i] & mask) return (unsigned char)s[i];
  return 0;
}

// Appends to whatever text out already holds and stops at size-1 characters: an empty out with
// mask 5 and the defaults becomes "@+".
static void chars_of_status(char* out, size_t size, uint32_t mask, const char* table) {
  size_t n = strlen(out);
  for (size_t i = 0; table[i] && n + 1 < size; i++)
    if (server_features.prefix_rank[i] & mask) out[n++] = table[i];
  out[n] = 0;
}

void symbols_of_status(char* out, size_t size, uint32_t mask) {
  chars_of_status(out, size, mask, server_features.prefix_symbols);
}

void letters_of_status(char* out, size_t size, uint32_t mask) {
  chars_of_status(out, size, mask, server_features.prefix_letters);
}
