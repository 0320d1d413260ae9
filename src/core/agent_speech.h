// The speech of IRC events through the first agent character, as the IRC and DCC handlers
// reach it. Defined with the agent in remote/agent_speech.cpp.
#pragma once
#include <windows.h>

// The groups of the event settings: the "channel", "private" and "other" fields and the three
// "enable" switches.
enum { AGENT_GROUP_CHANNEL = 0, AGENT_GROUP_PRIVATE = 1, AGENT_GROUP_OTHER = 2 };
// Fields of the "channel" group.
enum { AGENT_CHANNEL_MESSAGES = 0, AGENT_CHANNEL_NOTICES = 1 };
// Fields of the "private" group.
enum { AGENT_PRIVATE_MESSAGES = 0, AGENT_PRIVATE_NOTICES = 1 };

// The event codes a handler speaks (the others are listed in remote/agent_speech.cpp).
enum {
  AGENT_EVENT_CHANNEL_MESSAGE = 1, AGENT_EVENT_CHANNEL_ACTION = 2,
  AGENT_EVENT_PRIVATE_MESSAGE = 3, AGENT_EVENT_PRIVATE_ACTION = 4,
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
