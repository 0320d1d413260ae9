// The speech of IRC events through the first agent character, as the IRC and DCC handlers
// reach it. The agent (remote/agent_speech.cpp) is given these hooks at start-up; before
// that nothing is spoken and every switch reads as off.
#pragma once
#include <windows.h>

struct agent_speech_hooks_rec {
  int (*event_field)(int group, int field);
  int (*event_enabled)(int group);
  int (*window_speaks)(HWND window, int kind);
  int (*speak_event)(int code, const char* a, const char* b, const char* c);
  int (*speak_window_event)(int group, int field, HWND window, int kind, int code,
                            const char* a, const char* b, const char* c);
  int (*speak_group_event)(int group, int field, int code, const char* a, const char* b,
                           const char* c);
  int (*speak_mode)(HWND window, const char* nick, const char* target, int user_mode,
                    const char* modes, const char* const* params, int count);
};
extern agent_speech_hooks_rec agent_speech_hooks;

// The groups of the event settings: the "channel", "private" and "other" fields and the three
// "enable" switches.
enum { AGENT_GROUP_CHANNEL = 0, AGENT_GROUP_PRIVATE = 1, AGENT_GROUP_OTHER = 2 };
// Fields of the "channel" group.
enum {
  AGENT_CHANNEL_MESSAGES = 0, AGENT_CHANNEL_NOTICES = 1, AGENT_CHANNEL_CTCPS = 2,
  AGENT_CHANNEL_JOINS_PARTS = 3, AGENT_CHANNEL_KICKS = 4, AGENT_CHANNEL_MODES = 5,
  AGENT_CHANNEL_TOPICS = 6, AGENT_CHANNEL_NICKS = 7, AGENT_CHANNEL_QUITS = 8,
};
// Fields of the "private" group.
enum {
  AGENT_PRIVATE_MESSAGES = 0, AGENT_PRIVATE_NOTICES = 1, AGENT_PRIVATE_CTCPS = 2,
  AGENT_PRIVATE_NICKS = 3,
};
// Fields of the "other" group.
enum {
  AGENT_OTHER_CONNECTION = 0, AGENT_OTHER_SERVER_NOTICES = 1, AGENT_OTHER_NOTIFY = 2,
  AGENT_OTHER_SENDS_GETS = 3, AGENT_OTHER_CHATS = 4, AGENT_OTHER_INVITES = 5,
  AGENT_OTHER_AWAY = 6,
};

// The event codes a handler speaks, with the texts each takes in order.
enum {
  AGENT_EVENT_CHANNEL_MESSAGE = 1, AGENT_EVENT_CHANNEL_ACTION = 2,
  AGENT_EVENT_PRIVATE_MESSAGE = 3, AGENT_EVENT_PRIVATE_ACTION = 4,
  AGENT_EVENT_CHANNEL_NOTICE = 5,   // nick, channel, text
  AGENT_EVENT_PRIVATE_NOTICE = 6,   // nick, text
  AGENT_EVENT_SERVER_NOTICE = 7,    // text
  AGENT_EVENT_CTCP = 8,             // nick, channel (empty: to the user), request
  AGENT_EVENT_OWN_JOIN = 9,         // channel
  AGENT_EVENT_OWN_REJOIN = 10,      // channel
  AGENT_EVENT_JOIN = 11,            // nick, channel
  AGENT_EVENT_OWN_PART = 12,        // channel
  AGENT_EVENT_PART = 13,            // nick, channel
  AGENT_EVENT_OWN_KICK = 14,        // kicker, channel
  AGENT_EVENT_KICK = 15,            // kicker, nick kicked, reason
  AGENT_EVENT_NICK = 17,            // own new nick; or old nick, new nick
  AGENT_EVENT_INVITE = 18,          // nick, channel
  AGENT_EVENT_CONNECT = 19,         // network (empty: not known), server, own nick
  AGENT_EVENT_DISCONNECT = 20,      // own nick, network (empty: not known), server
  AGENT_EVENT_NOTIFY_ON = 21,       // nick
  AGENT_EVENT_NOTIFY_OFF = 22,      // nick
  AGENT_EVENT_AWAY = 42,
  AGENT_EVENT_BACK = 43,
  AGENT_EVENT_NOTIFY_NOBODY = 44,
  AGENT_EVENT_CHAT_OFFER = 23,      // nick
  AGENT_EVENT_CHAT_OPEN = 24,       // nick
  AGENT_EVENT_CHAT_FAILED = 25,     // nick
  AGENT_EVENT_CHAT_CLOSED = 26,     // nick
  AGENT_EVENT_GET_OFFER = 27,       // nick, file
  AGENT_EVENT_GET_START = 28,       // file, nick
  AGENT_EVENT_GET_FAILED = 29,      // file, nick
  AGENT_EVENT_GET_DONE = 30,        // file, nick
  AGENT_EVENT_SEND_START = 31,      // file, nick
  AGENT_EVENT_SEND_FAILED = 32,     // file, nick
  AGENT_EVENT_SEND_DONE = 33,       // file, nick
  AGENT_EVENT_CHAT_TEXT = 37,       // nick, text
  AGENT_EVENT_CHAT_ACTION = 38,     // nick, action text
  AGENT_EVENT_QUIT = 39,            // nick
  AGENT_EVENT_TOPIC_IS = 40,        // channel, topic (the topic reply on joining)
  AGENT_EVENT_TOPIC = 41,           // nick, channel, topic (empty: removed)
  AGENT_EVENT_CHANNEL_SOUND = 45,   // nick, channel, the text of a sound request
  AGENT_EVENT_PRIVATE_SOUND = 46,   // nick, the text of a sound request
};

// 1 when the field of the group is on (the "channel", "private" or "other" setting).
int agent_event_field(int group, int field);
// 1 when the group's "enable" switch is on.
int agent_event_enabled(int group);
// Whether text of the window is spoken: its own switch (on, off) or, by default, the enable
// switch of its kind (channel, private for queries and chats, other). Without a window, kind
// 1 is channel, 2 private and 0 other.
int agent_window_speaks(HWND window, int kind);
// Speaks one IRC event with its texts in the order the event's sentence takes them (unused
// ones NULL). 0 when nothing was spoken.
int agent_speak_event(int code, const char* a, const char* b, const char* c);
// Speaks an event of a window of a group (AGENT_GROUP_*) when the group's field is on and
// the window speaks (kind as agent_window_speaks takes it). 0 when nothing was spoken.
int agent_speak_window_event(int group, int field, HWND window, int kind, int code,
                             const char* a, const char* b, const char* c);
// Speaks an event without a window when the group's field and its "enable" switch are on.
int agent_speak_group_event(int group, int field, int code, const char* a, const char* b,
                            const char* c);
// Speaks a mode change (the "channel" modes field and the window decide): on a channel by a
// nick, or (user_mode 1) of the own user modes; modes is the mode word, params its
// parameters.
int agent_speak_mode(HWND window, const char* nick, const char* target, int user_mode,
                     const char* modes, const char* const* params, int count);
