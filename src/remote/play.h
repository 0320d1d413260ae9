// /play: sending the lines of files to channels and nicks, one line per tick of timer 122,
// through a queue of requests of which one plays at a time.
#pragma once
#include <windows.h>

struct line_list;
struct script_file_rec;

// Request flags.
enum { PLAY_COMMANDS = 1, PLAY_ECHO = 2, PLAY_NOTICE = 4 };
// Request types.
enum { PLAY_FILE = 0, PLAY_RANDOM = 1, PLAY_LINE = 2, PLAY_TOPIC = 3 };
// play_stop reasons.
enum { PLAY_STOPPED = 0, PLAY_COMPLETE = 1, PLAY_SILENT = 2, PLAY_STOP_ALL = 5 };
// play_file_load results.
enum { PLAY_LOADED = 1, PLAY_CANNOT_OPEN = 2, PLAY_NO_TOPIC = 3, PLAY_NO_MEMORY = 4 };

// The message commands that lines go out with: their handlers belong to the commands, which
// app/ names here at start-up (app/hooks.cpp). While one is unset, its lines are dropped.
struct play_senders_rec {
  int (*notice)(HWND window, char** argv, char* a, char* b, int send, int show);
  int (*msg)(HWND window, char** argv, char* a, char* b, int send, int show);
  int (*echo)(HWND window, char** argv, char* a, int show);
};
extern play_senders_rec play_senders;

constexpr int PLAY_TARGET_SIZE = 100;
constexpr int PLAY_TOPIC_SIZE = 100;

struct play_request {
  HWND window;                     // where /play was given; confirmations go there
  int flags;                       // PLAY_COMMANDS, PLAY_ECHO, PLAY_NOTICE
  int paused;                      // another request took over before this one finished
  char target[PLAY_TARGET_SIZE];   // channel, nick or window name ("Status Window" for -s)
  char file[MAX_PATH];             // the full path (for -b the clipboard's copy)
  char topic[PLAY_TOPIC_SIZE];     // the section name of a topic request
  int line_count;                  // lines loaded
  int position;                    // the number of the next line to send, from 1
  int chosen_line;                 // the start line (-f), the line (-l) or the random line
  int type;                        // PLAY_FILE ...
  int delay;                       // milliseconds between lines
  int show;                        // confirmations printed, lines sent with echo
  int clipboard;                   // the file is deleted when the request ends
  line_list* lines;                // the lines still to send
  script_file_rec* script_file;    // the file whose lines ran /play
  play_request* next;
  unsigned serial;                 // tells a request from a later one at the same address
};

// The queue; its head is the request that plays.
extern play_request* play_queue;
// The Pause button: while set no line is sent.
extern int play_paused;
// The file of the request that ended last ($filename in PLAYEND).
extern char play_finished_file[MAX_PATH];

// The modeless "Play Central" and "Add Play" dialogs, or 0.
extern HWND play_control_dialog;
extern HWND play_add_dialog;

// Opens Play Central (or brings it to the front); 0 when it cannot be created.
int play_control_open();
// Shows the queue as it is now in Play Central, when it is open.
void play_control_refresh();

// The fields of the Add Play dialog; [play] keeps them as
// name,"file",method,value,target,delay,priority,hide.
enum { PLAY_METHOD_FILE = 0, PLAY_METHOD_LINE = 1, PLAY_METHOD_TOPIC = 2, PLAY_METHOD_CLIPBOARD = 3,
       PLAY_METHOD_RANDOM = 4 };
struct play_add_settings {
  char name[100];          // the quick-select name
  char file[MAX_PATH];
  int method;              // PLAY_METHOD_*
  char value[100];         // the topic, or the line number of File and Line
  char target[100];        // "Status Window", "Active Window" or a name
  int delay;
  int priority;
  int hide;
};
// The /play line the dialog runs; 0 when there is nothing to run (a topic request without
// a topic, a file request without a file). active: the name "Active Window" stands for.
int play_add_command(const play_add_settings* settings, const char* active, char* out, size_t size);
void play_add_settings_format(const play_add_settings* settings, char* out, size_t size);
// 1 when the text held at least a name.
int play_add_settings_parse(const char* text, play_add_settings* settings);
// Opens Add Play (or brings it to the front); 0 when it cannot be created.
int play_add_open();

// Loads the lines of a request from its file (type, topic and chosen line set). The
// result is PLAY_LOADED ... PLAY_NO_MEMORY.
int play_file_load(play_request* request, char* buffer);
// Starts the head of the queue (or only refreshes when the queue is empty).
void play_start();
// Timer 122: sends the next line.
void play_timer_tick();
// Ends the playing request. reason 0 stopped, 1 complete, 2 silent end, 5 stop everything.
// buffer: a work buffer of TEXT_MAX bytes, or NULL.
void play_stop(int reason, char* buffer);

// Commands (handler convention: commands/command_common.h). /play and /playctrl.
int cmd_play(HWND window, char** argv, char* a, char* b, int send, int show, script_file_rec* file);

#include "script/identifier.h"
// Identifier handlers (convention: script/identifier.h).
// $play(N), $play(target[,N]) with .fname .topic .pos .lines .delay .status .type
int id_play(ID_HANDLER_ARGS);
// The connection ended: the whole queue stops.
void play_stop_server();
// The server said the nick is not on IRC: a playing request to it stops, queued requests
// to it lose their target.
void play_stop_nick(const char* nick);
