// Pieces shared by the DCC sends, gets and chats: the DCC settings, addresses, the cleaning
// of names that come from peers, the acknowledgement reader and the status texts.
#pragma once
#include <windows.h>
#include <cstddef>

// ---- settings: [dcc] "n0", comma-separated numbers in this order.
struct dcc_settings_rec {
  int packet_size;        // block size of a send (512 to 8192 when used), default 8192
  int fill_spaces;        // offers write blanks of file names as "_"
  int minimise_send;      // send windows open minimised
  int total_max_cps;      // total rate of file-server sends, 0 off, else at least 128
  int max_cps;            // rate limit of every send (/dcc maxcps), 0 off
  int max_remote_sends;   // most remotely requested sends at once, default 20
  int transfer_timeout;   // seconds without movement before a transfer fails, default 120
  int dialog_timeout;     // seconds before an unanswered request is cancelled, default 60
  int fserve_timeout;     // idle seconds before a file-server session closes, default 120
  int beep_send;          // beep on completion
  int beep_get;
  int beep_chat;
  int close_send;         // close the window on completion
  int close_get;
  int close_chat;
  int exists_action;      // a get whose file exists: 0 ask, 1 resume, 2 overwrite
  int ignore_on;          // the DCC file-type ignore is on (/dcc ignore on|off)
  int ignore_mode;        // 1 ignore all except the masks, 2 ignore only the masks
  int max_fileservers;    // most file-server sessions at once, default 5
  int max_gets_per_user;  // most sends one file-server peer may run, default 2
  int port_first;         // the DCC port range, default 1024..5000
  int port_last;
};
extern dcc_settings_rec dcc_settings;
constexpr int DCC_SETTINGS_FIELDS = 22;

// Reads [dcc] at start-up (missing fields take their defaults) and sets the port range.
void dcc_settings_load();
void dcc_settings_save();
// The settings from a "n0" text (defaults for missing or bad fields); the text of the
// settings.
void dcc_settings_parse(const char* text, dcc_settings_rec* out);
void dcc_settings_format(const dcc_settings_rec* settings, char* out, size_t size);

// ---- addresses
// "%d.%d.%d.%d" of a host-order number, first octet most significant.
void dcc_ip_text(unsigned long ip, char* out, size_t size);
// The host-order number of a dotted address; 0 when the text is not one.
unsigned long dcc_ip_number(const char* text);
// 1 for a host name to be looked up: a text with something besides digits and dots in it.
int dcc_is_host_name(const char* text);
// 1 when an offer may be connected to automatically: not 0 or 255.255.255.255 and a port
// from 1024 up (loopback is allowed).
int dcc_endpoint_allowed(unsigned long ip, unsigned port);

// ---- names from peers
// The file name of an offer, reduced to what follows the last "/", "\" or ":". 1 with the
// name in out; 0 when it is refused: empty, ".", "..", control characters, a trailing dot or
// blank, characters no file name may hold, a device name (CON, NUL, COM1 ...) or too long.
int dcc_file_name_clean(const char* offered, char* out, size_t size);
// 1 for a device name with or without extension (CON, PRN, AUX, NUL, COM1-9, LPT1-9 ...).
int dcc_is_device_name(const char* name);
// A nick made fit to be a folder name: "\", "/", ":", "..", control characters and the
// characters no file name may hold are dropped, trailing dots and blanks too; a device name
// gets "_" added; an empty result is "_".
void dcc_nick_folder_clean(const char* nick, char* out, size_t size);
// 1 when a file of this name may not be saved into the program folder (script files,
// ".ini", ".exe", ".dll").
int dcc_file_refused_in_program_folder(const char* name);
// 1 when the name matches one of the masks of files that may hold programs or macros.
int dcc_file_is_risky(const char* name);

// ---- acknowledgements: 4-byte big-endian totals that may arrive in pieces.
struct dcc_ack_reader {
  unsigned char bytes[4];
  int count;              // bytes of the total being read
};
// Feeds received bytes; returns the number of whole totals completed, the last of them in
// *last (unchanged when none completed).
int dcc_ack_feed(dcc_ack_reader* reader, const unsigned char* data, int length,
                 unsigned long* last);

// ---- file-type ignore of offers (/dcc ignore)
// 1 when an offered file is refused by the DCC file-type ignore.
int dcc_file_type_ignored(const char* file);

// ---- printing
// Prints a line in the Status window in the info colour (highlighted when `highlight`).
void dcc_status_print(const char* text, int highlight = 0);
// A size in the short form: bytes below 1 KB, else KB or MB with two decimals.
void dcc_size_short(unsigned long long size, char* out, size_t size_out);

// ---- sockets
// Makes a socket non-blocking and selects events on the frame window with the message
// (one of the WM_DCC_* socket messages of core/ids.h).
int dcc_socket_select(UINT_PTR socket, UINT message, long events);
// Closes a socket when it is one; sets it to -1.
void dcc_socket_close(UINT_PTR* socket);
constexpr UINT_PTR DCC_NO_SOCKET = static_cast<UINT_PTR>(~0ull);

// 1 when the lock switches the feature off (LOCK_DCC_SEND, LOCK_CHATS or LOCK_FSERVE): its
// line, "* DCC Send locked in options dialog" and the like, is printed in the Status window.
int dcc_locked(int flag);

