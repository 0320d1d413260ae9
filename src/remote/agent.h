// Agent character: animated speaking characters of the platform's agent server.
#pragma once
#include <windows.h>
#include "core/line_list.h"

struct IAgentCharacterEx;

// One loaded character, in loading order (the first one speaks IRC events).
struct agent_character_rec {
  char name[91];                  // the script's name, unique without regard to case
  char file[251];                 // the character file, or "default"
  IAgentCharacterEx* character;
  long char_id;                   // -1 until loaded
  long request_id;                // of the last request call made for it
  line_list* speech_requests;     // "sid" nodes, tag = request id
  line_list* play_requests;       // "pid" (w3 time-out left, w6 started) or "sid" (gesture)
  int commands_added;
  long properties_command, unload_command;
  int auto_hide;
  int event_pending;              // 0 none, 1 due, 2 its AGENT event is running
  line_list* spoken_lines;        // text of each pending speak or think, tag = request id
  agent_character_rec* next;
};

// The settings of section [agent] (and [lexicon]).
struct agent_settings_rec {
  int enable[3];       // speak channel, private, other events
  char char_file[91];  // the default character file
  int options[5];      // balloons, idle, sounds, size per cent, auto-hide
  int speech[13];      // speed, pitch, volume, increase, increased speed, threshold, most
                       // queued, lower nicks, lower channels, lower messages, skip non-text,
                       // its per cent, channel name only when changed
  int channel[9];      // messages, notices, ctcps, joins/parts, kicks, modes, topics, nicks, quits
  int priv[4];         // messages, notices, ctcps, nicks
  int other[7];        // connection, server notices, notify, sends/gets, chats, invites, away
  long pos_x, pos_y;
  line_list* lexicon;  // "word,replacement"
};
extern agent_settings_rec agent_settings;
// Indices of the "speech" fields.
enum {
  AGENT_SPEED = 0, AGENT_PITCH, AGENT_VOLUME, AGENT_INCREASE, AGENT_FAST_SPEED,
  AGENT_THRESHOLD, AGENT_MOST_QUEUED, AGENT_LOWER_NICKS, AGENT_LOWER_CHANNELS,
  AGENT_LOWER_MESSAGES, AGENT_SKIP_NONTEXT, AGENT_NONTEXT_PERCENT, AGENT_CHANNEL_CHANGED,
};

// The loaded characters.
extern agent_character_rec* agent_characters;

// Reads sections [agent] and [lexicon] at start-up (defaults for missing keys and fields).
void agent_load_settings();
// Writes the position when it changed (shut-down).
void agent_save_settings();
// Writes the settings the Options page edits: [agent] keys "enable", "char", "options",
// "speech", "channel", "private" and "other", and the lexicon (section [lexicon] replaced).
void agent_settings_write();
// Writes the three "enable" fields alone.
void agent_enable_save();

// Shows or hides the characters with auto-hide as the frame is shown.
void agent_sync_visibility();
// Start-up: asks the agent server for its version; notes it as not installed on "0".
void agent_check_installed();
// 1 when the start-up check found an agent server.
int agent_is_installed();
// Timers 134 (kind 0) and 137 (kind 1).
void agent_timer(int kind);
// Shut-down: unloads the characters, releases the server, saves changed settings.
void agent_shutdown();

// Initialises COM for the agent and voice commands once. 1 when COM is usable.
int agent_com_init();

// Connects to the agent server and registers the notification sink. 1 when connected.
int agent_connect();
// Loads a character (name cut to 90, file to 250 characters, "default" for the server's own).
// The record, or NULL (nothing is left behind).
agent_character_rec* agent_load_character(const char* name, const char* file);
// Unloads and frees a character.
void agent_unload(agent_character_rec* rec);
// The loaded character of that name (case ignored), or NULL.
agent_character_rec* agent_find(const char* name);
// 1 when rec is still a loaded character.
int agent_is_loaded(const agent_character_rec* rec);
// The file a load without a file uses: the "char" setting, the first ".acs" file of the
// characters folder, "default".
void agent_default_file(char* out, size_t size);
// The N-th (from 1) ".acs" file of the characters folder, its name in lower case; N = 0 only
// counts them. 1 when found (always for N = 0); count, when given, gets the number seen.
int agent_chars_file(int n, char* out, size_t size, int* count);

// Speaks (kind 1), thinks (2) or speaks with a sound file (3) the text, normalised in place
// first (an empty text does nothing and succeeds). 0 when a call failed.
enum { AGENT_SPEAK = 1, AGENT_THINK = 2, AGENT_SPEAK_FILE = 3 };
int agent_speak(agent_character_rec* rec, int kind, char* text, const char* sound_file);
// Shows the character with its animation. 0 when the call failed.
int agent_show(agent_character_rec* rec);
// Prepares a text for the speak call, in place (see agent.cpp).
void agent_text_normalise(char* text);
// The number of a character's pending speech requests.
int agent_pending_speech(const agent_character_rec* rec);

// The speech tag with the "speech" settings (the increased speed when `pending` reaches the
// threshold): "\spd=%03d\\pit=%d\\vol=%d\".
void agent_speech_tag(char* out, size_t size, int pending);

// Replaces, without regard to case, every word of the lexicon ("word,replacement" nodes) in
// the text by its replacement while the text stays within 949 characters (and `size` bytes).
void agent_lexicon_apply(char* text, size_t size, const line_list* lexicon);

// The name of the character whose AGENT event is running, or NULL ($agentname).
const char* agent_event_name();

// Commands (handler convention: commands/command_common.h); code 1 /gload ... 12 /gqreq.
int agent_command(HWND window, char** argv, char* a, char* b, int code, int show);

#include "script/identifier.h"
// Identifier handlers (convention: script/identifier.h).
int id_agent(ID_HANDLER_ARGS);
int id_agentver(ID_HANDLER_ARGS);
int id_agentstat(ID_HANDLER_ARGS);

// Removes the speech tags that text from other users may not carry ("\spd=...\",
// "\pit=...\", "\vol=...\", "\pau=...\", "\chr=...\", "\ctx=...\", "\emp\", "\rst\"),
// in place; the names are found without regard to case.
void agent_tags_strip(char* text);
// Makes text from other users plain for speech, in place: the tags removed as above, then
// every backslash left doubled (the server reads "\\" as a backslash), so that no part of the
// text can act as a tag. The text stays within `size` bytes (the last doubling that does not
// fit drops the backslash).
void agent_text_escape(char* text, size_t size);
