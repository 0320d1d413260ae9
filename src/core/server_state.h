// What the program knows of its one server connection, as the floors read it: the
// connection's state record, the own nick and address, the network name, and the features
// the server announced (member prefixes, channel types, channel-mode classes) with the
// queries on them. irc/ writes these; the windows read them.
#pragma once
#include <windows.h>
#include <stdint.h>
#include <time.h>
#include "core/line_list.h"

constexpr int SERVER_LINE_MAX = 999;       // line_buffer
constexpr int SERVER_CHUNK_MAX = 949;      // bytes of one recv
constexpr int SERVER_LINE_CUT = 899;       // a longer received line is handed on cut here
constexpr int SERVER_LOOKUP_BUFFER = 1024; // host entries of the asynchronous lookups
// The longest line sent without its line end: a server takes 512 bytes with CR LF.
constexpr size_t SERVER_SEND_MAX = 510;

// Stages of a failed connect, handed to the connect-failure prompt.
enum {
  FAILURE_NONE = 0,
  FAILURE_NO_LOCAL_HOST = 1,
  FAILURE_LOCAL_UNRESOLVED = 2,
  FAILURE_SERVER_UNRESOLVED = 3,
  FAILURE_CONNECT = 4,
  FAILURE_LOST = 5,
};

// The connection's state: one record for the whole program.
struct server_connection_rec {
  UINT_PTR socket;         // the server socket; INVALID_SOCKET when none
  int connecting;          // an attempt is under way (until the first data)
  int connected;           // set when the first data arrived from the server
  int registered;          // the server welcomed the client (001)
  int quitting;            // QUIT was sent; no retry while set
  int closed;              // server_disconnect ran; a second call returns at once
  int in_disconnect_event; // the DISCONNECT event runs
  int local_lookup_pending;  // the local host name is being found
  HANDLE local_lookup_handle;
  HANDLE server_lookup_handle;
  char local_lookup_buffer[SERVER_LOOKUP_BUFFER];
  char server_lookup_buffer[SERVER_LOOKUP_BUFFER];
  unsigned long numeric_address;  // server host as a dotted address, or INADDR_NONE
  line_list* address_list;  // the host's further addresses (dotted), taken by retries
  line_list* send_queue;    // lines waiting to be sent; tag -1 for the line in flight
  char line_buffer[SERVER_LINE_MAX];
  int line_length;
  int line_cut;            // a line was cut at SERVER_LINE_CUT: its rest, up to the next line
                           // feed, is dropped
  char receive_chunk[SERVER_CHUNK_MAX + 1];
  int read_paused;         // a script's DDE request is in progress
  int data_left;           // a read notification was deferred; the tick re-arms
  int failure_stage;       // FAILURE_*
  char closing_message[512];  // the text of the server's last ERROR line, or ""
  int retry_pending;       // a retry or reconnect timer is armed
  int retry_timer;         // frame timer 125 is armed
  int reconnect_timer;     // frame timer 124 is armed
  int retry_delay;         // milliseconds of the timer armed last
  int attempts;            // retries made for the current connect
  int connect_seconds;     // seconds spent in the current attempt
  int server_said_wait;    // the server said "throttled": wait 30 seconds
  char server_host[256];   // host name of the server in use
  char server_name[256];   // the address or name used for the current attempt; from 001
                           // on the name the server gives itself
  char attempt_address[64];  // a further address of the host taken by a retry, or ""
  unsigned short server_port;
  char nick[2][100];       // first and alternative nickname
  int nick_index;          // 0 or 1: the nickname in use
  int nick_choice_pending; // the entry the next own NICK takes: 0 none, 1 the first, 2 the
                           // alternative (set by the command that sent the NICK)
  char nick_whole[SERVER_LINE_CUT + 1];  // the nick in use when it is too long for its entry
                           // (which then holds its first 99 characters), else ""
  int debug_log;           // /debug: lines sent and received go to debug.log
  int away;                // the client is marked away
  int motd_pending;        // registering: guards the nick-in-use handling
  int nick_prompted;       // the user was asked for another nick
  int connect_actions_pending;  // the first end of the MOTD runs the connect actions
  char user_modes[100];    // the user mode text of the Status title ("[+i]")
  time_t connect_time;     // when the connection became current
};
extern server_connection_rec server_connection;

// The network name the server gave (NETWORK token), empty when unknown.
extern char network_name[100];

// The nick in use: the entry of the nick table that nick_index selects or, when the server
// gave a nick too long for that entry, the whole nick the entry begins.
char* server_own_nick();
// The server named the client `nick`: the entry in use takes it (its first 99 characters)
// and a longer nick is kept whole beside it, so that the client still knows it as its own.
void server_own_nick_set(const char* nick);
// The client's own user@host as the server reported it at the own JOIN ("" when unknown).
const char* server_own_address();
// Stores the own user@host (95 characters).
void server_own_address_set(const char* user_host);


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

