// What the program knows of the connected server's features: flags from its version,
// the 005 tokens, and the member prefix, channel-type and channel-mode tables.
#pragma once
#include <stdint.h>

struct irc_message;
struct window_rec;

// Feature flags (feature_bits).
enum {
  SERVER_FEATURE_DAL = 0x1,
  SERVER_FEATURE_DAL_NEW = 0x2,
  SERVER_FEATURE_UNDERNET = 0x4,
  SERVER_FEATURE_LIST_MASK = 0x8,
  SERVER_FEATURE_UNDERNET_NEW = 0x10,
  SERVER_FEATURE_EXTENDED = 0x20,
  SERVER_FEATURE_IRCNET = 0x40,
  SERVER_FEATURE_HYBRID = 0x80,
  SERVER_FEATURE_CR = 0x100,
  SERVER_FEATURE_GLX = 0x200,
  SERVER_FEATURE_VIRGIN = 0x400,
};

// Longest text kept in one of the tables (the fields leave room for the NUL and more).
constexpr int SERVER_FEATURE_TEXT_MAX = 40;
constexpr int SERVER_NETWORK_MAX = 50;

struct server_features_rec {
  // Member prefix symbols in rank order, highest first (at most 40 used).
  char prefix_symbols[50];
  char prefix_letters[50];        // the mode letters of the symbols, same order
  uint32_t prefix_rank[50];       // rank weight of each symbol position
  char chantypes[50];             // channel-type characters
  char chanmodes[50];             // channel-mode classes separated by ","
  char network_name[100];         // NETWORK value (at most 50 used)
  uint32_t feature_bits;
  int watch_limit;
  int safelist;
  int wallchops;
  int modes_per_line;             // 3..15
  int modes_given, prefix_given, chantypes_given, chanmodes_given, network_given;
  char statusmsg[50];             // STATUSMSG value: the signs a channel message may be sent under
  int statusmsg_given;
};

// The one record of the connection.
extern server_features_rec server_features;

// Clears everything (connect and disconnect) and builds the default tables.
void server_features_reset();
// 004: sets feature_bits from the server name (word 3) and version (word 4).
void irc_detect_server_software(irc_message* message);
// One 005 word ("NAME" or "NAME=value").
void irc_parse_isupport_token(const char* word);
// Rebuilds the prefix, channel-type and channel-mode tables.
void prefix_table_build();
// The welcome text (001) names the network ("Welcome to the NAME IRC Network ..."): the
// name becomes the network name unless a NETWORK token already gave one.
void network_from_welcome(const char* text);
// 1 when the network name may be used (it also names the network's list file).
int network_name_valid(const char* name);

// Queries: the character found, or 0.
int is_channel_name(const char* text);
int is_prefix_symbol(const char* text);
// A sign that may stand before a channel name in a message target, for the members of the
// channel of that rank ("@#chan"): one of STATUSMSG, else of the prefix symbols.
int is_status_sign(int c);
int chanmode_in_class(int letter, int mode_class);
uint32_t rank_of_letter(int letter);
uint32_t rank_of_symbol(int symbol);
int letter_of_symbol(int symbol);
int index_of_symbol(int symbol);   // -1 when absent
int index_of_letter(int letter);   // -1 when absent
uint32_t status_of_letters(const char* text);
uint32_t status_of_symbols(const char* text);
int top_symbol(uint32_t mask);
// Append the symbols (letters) whose rank is in the mask to out (size bytes in all).
void symbols_of_status(char* out, size_t size, uint32_t mask);
void letters_of_status(char* out, size_t size, uint32_t mask);

// 1 when the nick is in the channel's nick list and holds at least one of the given prefix
// symbols ("@%") or mode letters ("oh").
int nick_has_status(window_rec* channel, const char* nick, const char* symbols);
int nick_has_mode(window_rec* channel, const char* nick, const char* letters);
// 1 when the client has operator status in the channel: "@" or a higher prefix, or, on a
// server with flag 0x8, the own user mode "a" or "A".
int own_operator_status(window_rec* channel);

// WHOIS for a list of nicks (separated by blanks or ","): "WHOIS a,b,c\n" lines of at most
// 450 characters; one nick a line on servers with flag 0x80, which answer only the first.
void whois_batch(const char* nicks);
// Builds the next WHOIS line of a batch from *cursor into out (size bytes) and advances the
// cursor; 0 when no nick is left. Nicks too long for a line are skipped.
int whois_batch_next(const char** cursor, char* out, size_t size, int one_per_line);
