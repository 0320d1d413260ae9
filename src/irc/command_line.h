// The command line of the program: its words, the start-up switches, and the irc: links
// and chat files that tell the program where to connect.
#pragma once
#include <windows.h>
#include <cstddef>

// Where to connect and what to join, from an irc: link, a chat file or the switches.
struct link_target {
  char server[90];     // host name or address
  unsigned short port; // 0 means the default
  char channel[90];    // joined after connecting; "#" added when it has no channel type
  char password[90];   // server password, may be empty
  int confirm;         // ask the user before connecting
};

// What the start-up switches asked for.
struct command_line_rec {
  link_target target;      // "-s" server[:port] and "-j" channel
  int server_given;        // "-s" was on the command line
  int channel_given;       // "-j" was on the command line
  char nick[100];          // "-n" nick
  char alt_nick[100];      // "-n" ...,alternative
  int nick_given;
  char ini_name[MAX_PATH]; // "-i" name or "-r" folder: the settings file
  int ini_given;
};

// The values of the start-up command line.
extern command_line_rec command_line_values;

// Reads the next word of a command line at *cursor into `out` (at most size-1 characters,
// always terminated) and moves the cursor past it. Blanks and tabs separate words except
// inside double quotes; the quotes themselves are not part of the word. Returns 0 when no
// word is left.
int command_line_next_word(const char** cursor, char* out, size_t size);

// 1 when `word` is one whole word of the command line (case-insensitive).
int command_line_has_word(const char* text, const char* word);

// Parses the switches of a command line into `out` (cleared first). Returns the number
// of switches and words recognised.
int command_line_parse(const char* text, command_line_rec* out);

// Applies the switches at start-up, before any window exists: parses them into
// command_line_values and puts a settings file name into ini_path.
void command_line_switches(const char* text);

// Reads an irc: link: "irc:", up to two "/", server[:port], then "/" and the channel;
// trailing "/" are ignored. Control bytes are dropped, a port outside 1-65535 is 0 (the
// default) and the channel ends at a blank or ",". Returns 1 when a server was found;
// otherwise 0 with the target empty. The values are only returned, never run as a command.
int irc_url_open(const char* link, link_target* target);
// Reads a chat file (".chat" or ".cha") in either form: section "nschat" with
// "serverName", "port", "channelName", "confirmPrompt", or plain "key=value" lines with
// "server", "port", "channel", "password", "confirm". An empty or unusable port is 6667.
// Returns 1 when a server was found; otherwise 0 with the target empty.
int chat_file_open(const char* path, link_target* target);
