// What the program knows of the connected server's features: flags from its version,
// the 005 tokens, and the member prefix, channel-type and channel-mode tables.
#pragma once
#include <stdint.h>
#include "core/server_state.h"

struct irc_message;
struct window_rec;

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
