// Proxy client (SOCKS 4, SOCKS 5, HTTP CONNECT): opens a socket to the proxy, runs the
// request exchange driven by the frame's socket messages, and hands the connected socket
// to its owner.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

// Methods.
enum { FIREWALL_SOCKS4 = 0, FIREWALL_SOCKS5 = 1, FIREWALL_HTTP = 2 };

// Section [socks] of the settings file.
struct firewall_settings_rec {
  char hostname[256];   // "hostname" (first word); empty: the environment's SOCKS_HOST
  int port;             // "port"; 0 or missing is 1080
  char userid[100];     // "userid" (first word)
  char password[100];   // "pass", stored scrambled
  int dccs;             // "dccs": DCC connections use the proxy too
};
extern firewall_settings_rec firewall_settings;
// "enabled" and "method" ("4", "5" or "proxy").
extern int firewall_enabled;
extern int firewall_method;

// Reads section [socks] at start-up; a plain "password" key is moved to a scrambled "pass".
void firewall_load_settings();
void firewall_save_settings();
// The stored form of a password and back: keyless and reversible, so that the password is
// not readable at a glance in the file (obfuscation, not protection).
void password_scramble(char* text);
void password_unscramble(char* text);

// States of an attempt.
enum {
  FIREWALL_CONNECTING = 1,     // connecting to the proxy
  FIREWALL_FIRST_SENT = 2,     // the first request is sent
  FIREWALL_AUTH_SENT = 3,      // the authentication is sent
  FIREWALL_REQUEST_SENT = 4,   // the SOCKS 5 connect request is sent
  FIREWALL_BOUND = 5,          // BIND: the proxy listens; its second reply brings the peer
};
// What an attempt asks of the proxy.
enum { FIREWALL_CONNECT = 0, FIREWALL_BIND = 1 };
// Who an attempt serves (firewall_rec.owner): the server connection or a DCC record.
enum { FIREWALL_OWNER_SERVER = 0, FIREWALL_OWNER_SEND = 1, FIREWALL_OWNER_GET = 2,
       FIREWALL_OWNER_CHAT = 3 };
constexpr int FIREWALL_SECONDS = 180;
constexpr int FIREWALL_REPLY_MAX = 999;

// One attempt through the proxy.
struct firewall_rec {
  char host[256];          // the host to reach: a dotted address or a name
  unsigned short port;
  int state;
  int owner;               // FIREWALL_OWNER_*; 0: the server connection
  void* record;            // the DCC record served, NULL for the server
  int request;             // FIREWALL_CONNECT or FIREWALL_BIND
  int seconds_left;        // the tick fails the attempt at 0
  int method;
  int http_auth;           // the HTTP CONNECT is sent again with the user's credentials
  UINT_PTR socket;         // the proxy socket, INVALID_SOCKET when none
  unsigned long proxy_address;   // network order
  unsigned char reply[FIREWALL_REPLY_MAX + 1];
  int reply_length;
  firewall_rec* next;
};
extern firewall_rec* firewall_list;

// WM_FIREWALL_CONNECT and WM_FIREWALL_READ: the proxy socket (socket, event as the sockets
// layer gives it).
void firewall_on_connect(UINT_PTR socket, LPARAM event);
void firewall_on_read(UINT_PTR socket, LPARAM event);
// The proxy host's lookup ended (DNS queue, kind 6): owner is the attempt, result the
// dotted address or "" on failure.
void firewall_on_lookup(intptr_t owner, const char* result);
// Closes every proxy record (shut-down).
void firewall_free_all();

// One second of the proxy records: each counts down and fails at 0.
void firewall_tick();
// Closes every proxy attempt of an owner (0: the server connection).
void firewall_close_owner(int owner);
// Connects to host:port through the proxy for an owner (0: the server connection).
void firewall_connect(const char* host, unsigned short port, int owner);
// Reports a failure code's text and ends the attempt, failing its owner.
void firewall_fail(firewall_rec* rec, int code);
// The failure text of a code ("" for an unknown code).
const char* firewall_failure_text(int code);

// ---- DCC through the proxy
// What an attempt tells the DCC record it serves.
enum { FIREWALL_DCC_BOUND = 1, FIREWALL_DCC_READY = 2, FIREWALL_DCC_FAILED = 3 };
struct firewall_dcc_report {
  int what;              // FIREWALL_DCC_*
  UINT_PTR socket;       // READY: the connected socket, the record's from now on
  unsigned long ip;      // BOUND: where the proxy listens; READY: the peer (host order, 0 unknown)
  unsigned short port;   // BOUND: the port the proxy listens on; READY: the peer's
  int code;              // FAILED: the failure code (its text is in the Status window already)
};
// The proxy host as set ("hostname", else SOCKS_HOST); "" when none.
const char* firewall_host();
// Starts an attempt for a DCC record (owner FIREWALL_OWNER_SEND, _GET or _CHAT):
// FIREWALL_CONNECT reaches host:port through the proxy; FIREWALL_BIND asks a SOCKS 5 proxy to
// listen for the peer (host and port are ignored). Any earlier attempt of the record ends.
// What follows reaches the record through its owner's entry in firewall_dcc_owners, failures
// too, even one found at once.
void firewall_dcc_start(int request, const char* host, unsigned short port, int owner,
                        void* record);
// What an attempt tells its record, per owner (FIREWALL_OWNER_SEND, _GET, _CHAT): set at
// start-up to the DCC modules' firewall entries. A ready socket whose owner has no entry is
// closed.
using firewall_dcc_owner_fn = void (*)(void* record, const firewall_dcc_report& report);
extern firewall_dcc_owner_fn firewall_dcc_owners[];
// Ends the attempts of a DCC record quietly (the record closes or goes).
void firewall_close_record(const void* record);

// Builds request `step` of an attempt into out (size bytes): 0 SOCKS 4 connect, 1 SOCKS 5
// method selection, 2 HTTP CONNECT, 3 SOCKS 5 user name and password, 4 SOCKS 5 connect (or
// bind, for a BIND attempt), 5 HTTP CONNECT with the proxy authorisation. The byte count, or
// -1 when the request cannot be built (missing credentials, an over-long name).
int firewall_build_request(const firewall_rec* rec, int step, unsigned char* out, size_t size);
