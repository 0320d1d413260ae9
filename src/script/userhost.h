// USERHOST actions: a command that needs the address of a nick the program does not know
// queues an action and sends "USERHOST nick"; the server's reply (302) completes the first
// queued action for that nick with the address. A USERHOST line the user sends himself waits
// in the same queue, so that a reply naming nobody is matched to the request it answers: the
// server answers the requests in the order they were sent. The queue is bounded; it is
// emptied on disconnect and at shut-down.
#pragma once
#include <windows.h>

constexpr int USERHOST_TEXT_MAX = 384;   // the nick and texts of an action (longer are cut)
constexpr int USERHOST_QUEUE_MAX = 64;   // actions waiting at most

// What completes an action.
enum userhost_kind {
  USERHOST_GUSER = 0,        // parameter levels, second info; flag2 merge (-a), flag3 /iuser
  USERHOST_RUSER = 1,        // parameter levels
  USERHOST_BAN = 2,          // parameter channel; flag2 seconds of a timed unban
  USERHOST_IGNORE = 3,       // second switch words; flag2 ignore flags, flag3 seconds
  USERHOST_DNS = 4,          // completed by the DNS queue's owner
  USERHOST_FINGER = 5,       // completed by the finger client's owner
  USERHOST_FINGER_HOST = 6,  // completed by the finger client's owner
  USERHOST_AOP = 7,          // second channels; flag2 the list command's mode
  USERHOST_UNBAN = 8,        // parameter channel
  USERHOST_AVOICE = 9,       // as USERHOST_AOP
  USERHOST_LOCALINFO = 10,   // the own host becomes the local host (/localinfo -u)
  USERHOST_PROTECT = 11,     // as USERHOST_AOP
  USERHOST_ASKED = 12,       // the user's own line: nick holds the nicks asked; completes nothing
};

// One waiting action. flag1 is the command's show flag and flag4 its source mode (the flood
// class of lines the action sends); flag2 and flag3 are the kind's own (above).
struct userhost_action {
  char nick[USERHOST_TEXT_MAX + 1];
  char parameter[USERHOST_TEXT_MAX + 1];
  int mask_type;
  char second[USERHOST_TEXT_MAX + 1];
  HWND window;
  int flag1, flag2, flag3, flag4;
  int kind;
  userhost_action* next;
};
// The queue, oldest first.
extern userhost_action* userhost_queue;

// Queues an action for the nick and sends "USERHOST %s\n" with the source mode `tag`.
// Returns 1; 0 when the queue is full or memory ran out (nothing is sent).
int userhost_request(const char* nick, const char* parameter, const char* second, int mask_type,
                     HWND window, int flag1, int flag2, int flag3, int flag4, int kind, int tag);
// The number of actions waiting.
int userhost_queue_count();

// Drops every pending USERHOST request (disconnect and shut-down).
void userhost_cancel_all();

// Notes a USERHOST line the user sent (/userhost, /raw userhost) with the nicks it asks for,
// separated by blanks; a line without nicks gets no reply and is not noted. When the queue is
// full the oldest request gives way.
void userhost_note_asked(const char* nicks);

// One USERHOST reply (302): its entries "nick[*]=[+-]user@host" separated by blanks, or ""
// when the server knew none of the nicks asked. Each entry completes the first queued
// request that asked for its nick (a request of the user's takes all its entries of the
// reply); an entry for a nick nobody asked for completes nothing; an entry without a user
// and a host around its "@" drops the action it answers with a message. A reply naming nobody
// answers the oldest request: an action prints its "no such user", the user's own request
// completes nothing. 1 when the reply answered a request of the user's.
int userhost_reply(const char* reply);
