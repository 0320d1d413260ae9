/*
 * Drives the Agent COM server's characters for script commands and identifiers. agent_connect
 * creates the server and registers a hand-built notification sink. Each loaded character gets a
 * record in a linked list. Every accepted request is recorded by id in the record's speech or play
 * list. When a request completes, the sink drops that id; a character whose lists are then empty
 * is marked, and an AGENT script event is raised for it. Two frame timers run alongside: one
 * counts down play time-outs every 500 ms, the other hides auto-hide characters 5 s after work
 * ends while the frame is hidden.
 */
#include "remote/agent.h"

#include <objbase.h>
#include <oleauto.h>
#include <agtsvr.h>
#include <agtsvr_i.c>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "core/ids.h"
#include "core/script_events.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "script/command.h"
#include "script/command_args.h"
#include "script/id_state.h"
#include "script/id_text.h"
#include "ui/colours.h"

agent_settings_rec agent_settings;
agent_character_rec* agent_characters = nullptr;

namespace {

// Ids of the string-table formats used for the commands' replies and errors.
enum {
  STR_ALREADY_LOADED = 131, STR_LOADED = 132, STR_LOAD_ERROR = 133, STR_UNLOADED = 134,
  STR_QUEUE_ON = 135, STR_QUEUE_OFF = 136, STR_NOT_LOADED = 137, STR_SHOW_ERROR = 138,
  STR_SHOWING = 139, STR_HIDE_ERROR = 140, STR_HIDING = 141, STR_MOVE_ERROR = 142,
  STR_MOVING_SPEED = 143, STR_MOVING = 144, STR_SIZING = 145, STR_TALK_ERROR = 146,
  STR_THINKS = 147, STR_SAYS_FILE = 148, STR_TALKS = 150, STR_PLAY_ERROR = 151,
  STR_PLAYS = 152, STR_POINT_ERROR = 153, STR_POINTS = 154, STR_STOPPED = 155,
  STR_BALLOON_ERROR = 156, STR_BALLOON_ON = 157, STR_BALLOON_OFF = 158, STR_IDLE_ON = 159,
  STR_IDLE_OFF = 160, STR_EFFECTS_ON = 161, STR_EFFECTS_OFF = 162, STR_LANGUAGE = 163,
  STR_HIDE_ON = 164, STR_HIDE_OFF = 165,
};

// Command codes passed to agent_command; CMD_LOAD is 1 and the others follow in order.
enum { CMD_LOAD = 1, CMD_UNLOAD, CMD_SHOW, CMD_HIDE, CMD_MOVE, CMD_SIZE, CMD_TALK, CMD_PLAY,
       CMD_POINT, CMD_STOP, CMD_OPTS, CMD_QUEUE };

// The connected server, NULL until agent_connect succeeds, and the cookie of the registered sink,
// -1 when none is registered.
IAgentEx* agent_server = nullptr;
long agent_sink_cookie = -1;
// Set once COM has been initialised; nothing here clears it.
int agent_com_ready = 0;
// agent_queue makes each new request wait on agent_last_request. agent_last_request is the id of
// the latest request that has not completed, or 0 when there is none.
int agent_queue = 0;
long agent_last_request = 0;
// Whether TIMER_AGENT0 (play time-outs) and TIMER_AGENT1 (auto-hide) are currently set on the
// frame.
int agent_timer0_running = 0, agent_timer1_running = 0;
int agent_installed = 0;
// The position last read from or written to the ini. It is LONG_MIN until the settings are loaded.
long agent_saved_x = LONG_MIN, agent_saved_y = LONG_MIN;

// ---------------------------------------------------------------- helpers

int frame_hidden() {
  // The frame counts as hidden when it does not exist, is not visible or is minimised.
  return !main_window || !IsWindowVisible(main_window) || IsIconic(main_window);
}

// Converts through a 1000-character buffer, then cuts the result at `most` characters (at most
// 999) before making the BSTR. A failed conversion gives an empty string.
BSTR bstr_make(const char* text, int most) {
  WCHAR wide[1000];
  int n = MultiByteToWideChar(CP_ACP, 0, text ? text : "", -1, wide, 1000);
  if (n <= 0) wide[0] = 0;
  wide[most < 999 ? most : 999] = 0;
  return SysAllocString(wide);
}

void print_info(HWND window, int show, const char* text) {
  if (!show) return;
  // Output goes to the given window when it can be printed to, and otherwise to the status window.
  HWND where = window && window_is_printable(window) ? window : status_window;
  window_print(where, text, colour_info);
}

// Formats a string-table message with the arguments and prints it as info. When show is 0 nothing
// is formatted.
void say(HWND window, int show, int id, ...) {
  if (!show) return;
  char text[TEXT_MAX];
  va_list args;
  va_start(args, id);
  vsnprintf(text, sizeof text, string_table_get(id), args);
  va_end(args);
  print_info(window, show, text);
}

// Reports a string-table message as a script error. Returns script_error's result, which the
// commands pass back as their own.
int fail(int id, ...) {
  char text[TEXT_MAX];
  va_list args;
  va_start(args, id);
  vsnprintf(text, sizeof text, string_table_get(id), args);
  va_end(args);
  return script_error(nullptr, text, nullptr, SCRIPT_ERROR_TEXT);
}

// Removes every node with the tag; 1 when one was found.
int list_drop_tag(line_list** head, long tag) {
  int found = 0;
  for (line_list* n = *head; n;) {
    // next is read before n is unlinked, so the walk never steps through a removed node.
    line_list* next = n->next;
    if (n->tag == tag) {
      *head = line_list_remove(*head, n);
      found = 1;
    }
    n = next;
  }
  return found;
}

// A character is idle when it has no speech, play or spoken-line entries.
int lists_empty(const agent_character_rec* c) {
  return !c->speech_requests && !c->play_requests && !c->spoken_lines;
}

// The characters folder: the Windows folder, "\msagent\chars\".
void chars_folder(char* out, size_t size) {
  char windows[MAX_PATH] = "";
  GetWindowsDirectoryA(windows, sizeof windows);
  size_t n = strlen(windows);
  // A trailing backslash is dropped so the path does not end up with two.
  if (n && windows[n - 1] == '\\') windows[n - 1] = 0;
  snprintf(out, size, "%s\\msagent\\chars\\", windows);
}

// The N-th (from 1) ".acs" file of the characters folder in lower case; 0 gives their
// number. 1 when found (or for N = 0).
int chars_file(int n, char* out, size_t size, int* count) {
  // The folder plus "*.acs"; strncat is bounded by the space left in pattern.
  char pattern[MAX_PATH + 8];
  chars_folder(pattern, sizeof pattern);
  strncat(pattern, "*.acs", sizeof pattern - strlen(pattern) - 1);
  // Critical-error boxes are suppressed during the search, and the previous mode is restored
  // afterwards.
  UINT mode = SetErrorMode(SEM_FAILCRITICALERRORS);
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(pattern, &data);
  int seen = 0, found = 0;
  if (find != INVALID_HANDLE_VALUE) {
    do {
      // Folders that match the pattern are skipped and not counted.
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      seen++;
      if (seen == n) {
        str_copy(out, data.cFileName, size);
        CharLowerA(out);
        found = 1;
        break;
      }
    } while (FindNextFileA(find, &data));
    FindClose(find);
  }
  SetErrorMode(mode);
  if (count) *count = seen;
  // With n = 0 no file matches, so the walk counts every file and count holds the total.
  return n == 0 || found;
}

// Before a request: with queuing on, the new request waits for the last one.
void request_prepare(agent_character_rec* c) {
  // Nothing waits when queuing is off or no request is outstanding.
  if (!agent_queue || !agent_last_request) return;
  long id = 0;
  // Wait makes this character's next request start only after agent_last_request has completed;
  // the id Wait returns is not kept.
  c->character->Wait(agent_last_request, &id);
}
void request_note(agent_character_rec* c, long id) {
  // Both the character's latest request and the global latest become id, and the next
  // request_prepare waits on it.
  c->request_id = id;
  agent_last_request = id;
}

// A fast show ahead of a request.
void fast_show(agent_character_rec* c) {
  long id = 0;
  request_prepare(c);
  if (SUCCEEDED(c->character->Show(1, &id))) request_note(c, id);
}

// 1 while any play entry of any character still has time left (w3 > 0 milliseconds). Used to
// decide whether the 500 ms timer is still needed.
int any_play_timeout() {
  for (agent_character_rec* c = agent_characters; c; c = c->next)
    for (line_list* n = c->play_requests; n; n = n->next)
      if (n->w3 > 0) return 1;
  return 0;
}

int has_pending(const agent_character_rec* c) { return !lists_empty(c); }

// A visible character with auto-hide on that still has a pending request.
int auto_hide_busy() {
  for (agent_character_rec* c = agent_characters; c; c = c->next) {
    if (!c->auto_hide || !has_pending(c)) continue;
    long visible = 0;
    if (SUCCEEDED(c->character->GetVisible(&visible)) && visible) return 1;
  }
  return 0;
}

void timer0_start() {
  // The timer is set only once. A failed SetTimer leaves the flag at 0, so a later call tries
  // again.
  if (agent_timer0_running || !main_window) return;
  agent_timer0_running = SetTimer(main_window, TIMER_AGENT0, 500, nullptr) != 0;
}
// The timer is killed only when it is known to be running, and the flag is cleared either way.
void timer0_stop() {
  if (agent_timer0_running && main_window) KillTimer(main_window, TIMER_AGENT0);
  agent_timer0_running = 0;
}
void timer1_stop() {
  if (agent_timer1_running && main_window) KillTimer(main_window, TIMER_AGENT1);
  agent_timer1_running = 0;
}

// Raises AGENT for every character whose event is due. The event's commands may unload
// characters (its own one too), so the walk starts again from the head after each event
// and the record is looked up again before it is touched.
void events_raise() {
  for (;;) {
    // Only records marked 1 are raised. The mark 2 belongs to the record whose event is running,
    // which agent_event_name reports; that record is skipped here.
    agent_character_rec* c = agent_characters;
    while (c && c->event_pending != 1) c = c->next;
    if (!c) return;
    // When remote events are off, the mark still returns to 0, but no event is raised.
    if (remote_enabled()) {
      c->event_pending = 2;
      event_halt_flag = 0;
      event_trigger(nullptr, "AGENT", EVENT_CODE_AGENT, 0);
    }
    // The mark is cleared only when agent_is_loaded still finds the record in the list. A record
    // unloaded by the event's commands is already freed.
    if (agent_is_loaded(c)) c->event_pending = 0;
  }
}

// ---------------------------------------------------------------- the notification sink

struct agent_sink_rec;
// A COM vtable laid out by hand: first IUnknown, then IDispatch, then the notifications in the
// interface's order. sink_vtbl must list its functions in exactly this order.
struct agent_sink_vtbl {
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(agent_sink_rec*, REFIID, void**);
  ULONG(STDMETHODCALLTYPE* AddRef)(agent_sink_rec*);
  ULONG(STDMETHODCALLTYPE* Release)(agent_sink_rec*);
  HRESULT(STDMETHODCALLTYPE* GetTypeInfoCount)(agent_sink_rec*, UINT*);
  HRESULT(STDMETHODCALLTYPE* GetTypeInfo)(agent_sink_rec*, UINT, LCID, ITypeInfo**);
  HRESULT(STDMETHODCALLTYPE* GetIDsOfNames)(agent_sink_rec*, REFIID, LPOLESTR*, UINT, LCID,
                                            DISPID*);
  HRESULT(STDMETHODCALLTYPE* Invoke)(agent_sink_rec*, DISPID, REFIID, LCID, WORD, DISPPARAMS*,
                                     VARIANT*, EXCEPINFO*, UINT*);
  HRESULT(STDMETHODCALLTYPE* Command)(agent_sink_rec*, long, IUnknown*);
  HRESULT(STDMETHODCALLTYPE* ActivateInputState)(agent_sink_rec*, long, long);
  HRESULT(STDMETHODCALLTYPE* Restart)(agent_sink_rec*);
  HRESULT(STDMETHODCALLTYPE* Shutdown)(agent_sink_rec*);
  HRESULT(STDMETHODCALLTYPE* VisibleState)(agent_sink_rec*, long, long, long);
  HRESULT(STDMETHODCALLTYPE* Click)(agent_sink_rec*, long, short, long, long);
  HRESULT(STDMETHODCALLTYPE* DblClick)(agent_sink_rec*, long, short, long, long);
  HRESULT(STDMETHODCALLTYPE* DragStart)(agent_sink_rec*, long, short, long, long);
  HRESULT(STDMETHODCALLTYPE* DragComplete)(agent_sink_rec*, long, short, long, long);
  HRESULT(STDMETHODCALLTYPE* RequestStart)(agent_sink_rec*, long);
  HRESULT(STDMETHODCALLTYPE* RequestComplete)(agent_sink_rec*, long, long);
  HRESULT(STDMETHODCALLTYPE* BookMark)(agent_sink_rec*, long);
  HRESULT(STDMETHODCALLTYPE* Idle)(agent_sink_rec*, long, long);
  HRESULT(STDMETHODCALLTYPE* Move)(agent_sink_rec*, long, long, long, long);
  HRESULT(STDMETHODCALLTYPE* Size)(agent_sink_rec*, long, long, long);
  HRESULT(STDMETHODCALLTYPE* BalloonVisibleState)(agent_sink_rec*, long, long);
  HRESULT(STDMETHODCALLTYPE* HelpComplete)(agent_sink_rec*, long, long, long);
  HRESULT(STDMETHODCALLTYPE* ListeningState)(agent_sink_rec*, long, long, long);
  HRESULT(STDMETHODCALLTYPE* DefaultCharacterChange)(agent_sink_rec*, BSTR);
  HRESULT(STDMETHODCALLTYPE* AgentPropertyChange)(agent_sink_rec*);
  HRESULT(STDMETHODCALLTYPE* ActiveClientChange)(agent_sink_rec*, long, long);
};
// The sink object: the vtable pointer comes first, as COM expects, followed by the reference
// count.
struct agent_sink_rec {
  const agent_sink_vtbl* vtbl;
  LONG refs;
};
// The single sink. agent_connect creates it and holds one reference to it.
agent_sink_rec* agent_sink = nullptr;

// One vtable serves all four interfaces, so the same object answers for each of them. Every answer
// adds a reference.
HRESULT STDMETHODCALLTYPE sink_query(agent_sink_rec* self, REFIID riid, void** out) {
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
      IsEqualIID(riid, IID_IAgentNotifySink) || IsEqualIID(riid, IID_IAgentNotifySinkEx)) {
    *out = self;
    self->refs++;
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}
ULONG STDMETHODCALLTYPE sink_addref(agent_sink_rec* self) { return ++self->refs; }
// Frees the calloc'd sink when the count drops to 0. The value returned never goes below 0.
ULONG STDMETHODCALLTYPE sink_release(agent_sink_rec* self) {
  LONG refs = --self->refs;
  if (refs <= 0) free(self);
  return refs < 0 ? 0 : refs;
}
// The sink offers no type information, and its IDispatch methods refuse calls; only vtable calls
// do work.
HRESULT STDMETHODCALLTYPE sink_type_count(agent_sink_rec*, UINT* n) {
  if (n) *n = 0;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE sink_type_info(agent_sink_rec*, UINT, LCID, ITypeInfo**) {
  return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE sink_names(agent_sink_rec*, REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
  return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE sink_invoke(agent_sink_rec*, DISPID, REFIID, LCID, WORD, DISPPARAMS*,
                                      VARIANT*, EXCEPINFO*, UINT*) {
  return E_NOTIMPL;
}

// Records are matched by the server's character id. NULL when that character has been unloaded.
agent_character_rec* find_by_id(long char_id) {
  for (agent_character_rec* c = agent_characters; c; c = c->next)
    if (c->char_id == char_id) return c;
  return nullptr;
}

// Handles a popup-menu command of a character. The unload command unloads it. The properties
// command shows the server's property sheet; when the character is idle, it also stops the
// character and makes it gesture at the sheet's centre.
HRESULT STDMETHODCALLTYPE sink_command(agent_sink_rec*, long command, IUnknown*) {
  for (agent_character_rec* c = agent_characters; c; c = c->next) {
    if (!c->commands_added) continue;
    if (command == c->unload_command) {
      agent_unload(c);
      return S_OK;
    }
    if (command != c->properties_command) continue;
    IAgentPropertySheet* sheet = nullptr;
    // The property sheet is another interface of the server object.
    if (agent_server &&
        SUCCEEDED(agent_server->QueryInterface(IID_IAgentPropertySheet, (void**)&sheet))) {
      sheet->SetVisible(1);
      if (!has_pending(c)) {
        long x = 0, y = 0, w = 0, h = 0, id = 0, char_id = c->char_id;
        // -1 is the same mask command_stop passes when both talk and play are stopped.
        c->character->StopAll(-1);
        sheet->GetPosition(&x, &y);
        sheet->GetSize(&w, &h);
        // The stop may have completed requests whose AGENT event unloaded the character.
        c = find_by_id(char_id);
        // For example, a sheet at 100,200 with size 300x400 is pointed at 250,400.
        if (c && c->character &&
            SUCCEEDED(c->character->GestureAt((short)(x + w / 2), (short)(y + h / 2), &id)))
          request_note(c, id);
      }
      sheet->Release();
    }
    return S_OK;
  }
  return S_OK;
}
// Notifications that are not used. Each only returns S_OK, and the vtable shares them by
// signature.
HRESULT STDMETHODCALLTYPE sink_2l(agent_sink_rec*, long, long) { return S_OK; }
HRESULT STDMETHODCALLTYPE sink_0(agent_sink_rec*) { return S_OK; }
HRESULT STDMETHODCALLTYPE sink_3l(agent_sink_rec*, long, long, long) { return S_OK; }
HRESULT STDMETHODCALLTYPE sink_mouse(agent_sink_rec*, long, short, long, long) { return S_OK; }

// A right click: the first time, the character's menu gets the properties and unload
// commands and the server's own menu is switched on and shown.
HRESULT STDMETHODCALLTYPE sink_click(agent_sink_rec*, long char_id, short keys, long x, long y) {
  // Clicks without bit 2 of keys set return at once.
  if (!(keys & 2)) return S_OK;
  agent_character_rec* c = find_by_id(char_id);
  // commands_added makes the two commands be added only once per character. Later right clicks are
  // left to the server's own popup menu, which is switched on below.
  if (!c || c->commands_added) return S_OK;
  IAgentCommandsEx* commands = nullptr;
  if (FAILED(c->character->QueryInterface(IID_IAgentCommandsEx, (void**)&commands))) return S_OK;
  BSTR properties = bstr_make("&Agent Properties...", 384);
  BSTR unload = bstr_make("&Unload Agent", 384);
  long a = 0, b = 0;
  // The ids are kept only when both adds succeed.
  if (SUCCEEDED(commands->Add(properties, nullptr, 1, 1, &a)) &&
      SUCCEEDED(commands->Add(unload, nullptr, 1, 1, &b))) {
    c->properties_command = a;
    c->unload_command = b;
    c->commands_added = 1;
  }
  SysFreeString(properties);
  SysFreeString(unload);
  commands->Release();
  // The server's popup menu, which agent_load_character turned off, is switched on here and shown
  // at the click's point.
  c->character->SetAutoPopupMenu(1);
  c->character->ShowPopupMenu((short)x, (short)y);
  return S_OK;
}

// Marks the play entry with this request id as started (w6 = 1), so its time-out only counts down
// from now. Starts the 500 ms timer when the entry has a time-out.
HRESULT STDMETHODCALLTYPE sink_request_start(agent_sink_rec*, long id) {
  for (agent_character_rec* c = agent_characters; c; c = c->next)
    for (line_list* n = c->play_requests; n; n = n->next) {
      if (n->tag != id) continue;
      n->w6 = 1;
      if (n->w3 > 0) timer0_start();
      break;
    }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE sink_request_complete(agent_sink_rec*, long id, long) {
  // The queue's anchor is cleared, so later requests no longer wait on a finished one.
  if (id == agent_last_request) agent_last_request = 0;
  for (agent_character_rec* c = agent_characters; c; c = c->next) {
    // The id is dropped from all three lists of every character. A character whose lists became
    // empty by this, and that has no event running or waiting, is marked to receive an AGENT
    // event.
    int found = list_drop_tag(&c->spoken_lines, id);
    found |= list_drop_tag(&c->speech_requests, id);
    found |= list_drop_tag(&c->play_requests, id);
    if (found && lists_empty(c) && c->event_pending == 0) c->event_pending = 1;
  }
  // The play timer stops once no entry has time left.
  if (agent_timer0_running && !any_play_timeout()) timer0_stop();
  // While the frame is hidden, the 5-second auto-hide timer restarts after each completion. It
  // stays off while a visible auto-hide character still has work.
  if (frame_hidden() && main_window) {
    timer1_stop();
    if (!auto_hide_busy())
      agent_timer1_running = SetTimer(main_window, TIMER_AGENT1, 5000, nullptr) != 0;
  }
  // Events are raised last, after all the bookkeeping, because their commands may unload
  // characters.
  events_raise();
  return S_OK;
}
HRESULT STDMETHODCALLTYPE sink_1l(agent_sink_rec*, long) { return S_OK; }
HRESULT STDMETHODCALLTYPE sink_4l(agent_sink_rec*, long, long, long, long) { return S_OK; }
HRESULT STDMETHODCALLTYPE sink_bstr(agent_sink_rec*, BSTR) { return S_OK; }

// The entries follow agent_sink_vtbl's order; unused notifications share the do-nothing functions
// of matching signature.
const agent_sink_vtbl sink_vtbl = {
    sink_query, sink_addref, sink_release, sink_type_count, sink_type_info, sink_names,
    sink_invoke, sink_command, sink_2l, sink_0, sink_0, sink_3l, sink_click, sink_mouse,
    sink_mouse, sink_mouse, sink_request_start, sink_request_complete, sink_1l, sink_2l,
    sink_4l, sink_3l, sink_2l, sink_3l, sink_3l, sink_bstr, sink_0, sink_2l,
};

// Unregisters the sink, then drops the sink reference and the server. Each step checks its own
// handle, so this also undoes a half-finished agent_connect.
void server_release() {
  if (agent_server && agent_sink_cookie != -1) agent_server->Unregister(agent_sink_cookie);
  agent_sink_cookie = -1;
  if (agent_sink) agent_sink->vtbl->Release(agent_sink);
  agent_sink = nullptr;
  if (agent_server) agent_server->Release();
  agent_server = nullptr;
}

// A server for one query ($agentver, $agentstat): the connected one, or a new one that the
// caller releases.
IAgentEx* server_for_query(int* temporary) {
  *temporary = 0;
  if (agent_server) return agent_server;
  if (!agent_com_init()) return nullptr;
  IAgentEx* s = nullptr;
  // A temporary server is created only to answer the query; no sink is registered with it.
  if (FAILED(CoCreateInstance(CLSID_AgentServer, nullptr,
                              CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IAgentEx,
                              (void**)&s)))
    return nullptr;
  *temporary = 1;
  return s;
}

// The version as "major.minor", or "0" when no server can be reached. agent_check_installed
// depends on that "0".
void agent_version_text(char* out, size_t size) {
  int temporary = 0;
  IAgentEx* s = server_for_query(&temporary);
  short major = 0, minor = 0;
  if (s && SUCCEEDED(s->GetVersion(&major, &minor)))
    snprintf(out, size, "%d.%d", major, minor);
  else
    str_copy(out, "0", size);
  if (s && temporary) s->Release();
}

// Reads a comma-separated list of integers into fields (defaults where missing).
void read_fields(const char* key, int* fields, const int* defaults, int count) {
  // The key's value is parsed field by field with the options cursor, and a missing field takes
  // its default. For example, "150,70" for speech sets the first two fields and leaves the other
  // eleven at their defaults.
  char text[TEXT_MAX] = "";
  GetPrivateProfileStringA("agent", key, "", text, sizeof text, ini_path);
  options_cursor_set(text);
  for (int i = 0; i < count; i++) fields[i] = options_next_field(defaults[i]);
}

// 1 when argv[i] exists and its word is not empty.
int word_at(char** argv, int i) { return argv[i] && argv_word(argv[i])[0]; }

}  // namespace

// ---------------------------------------------------------------- settings

void agent_load_settings() {
  // Defaults, field by field. The options fields, as agent_load_character reads them, are: balloon
  // on, idle on, sound effects on, 100 percent size and auto-hide off.
  static const int enable[3] = {0, 0, 0};
  static const int options[5] = {1, 1, 1, 100, 0};
  static const int speech[13] = {150, 60, 100, 1, 180, 10, 50, 1, 1, 1, 0, 50, 1};
  static const int channel[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  static const int priv[4] = {1, 1, 1, 1};
  static const int other[7] = {1, 1, 1, 1, 1, 1, 1};
  static const int pos[2] = {20, 20};
  agent_settings_rec& s = agent_settings;
  read_fields("enable", s.enable, enable, 3);
  read_fields("options", s.options, options, 5);
  read_fields("speech", s.speech, speech, 13);
  read_fields("channel", s.channel, channel, 9);
  read_fields("private", s.priv, priv, 4);
  read_fields("other", s.other, other, 7);
  int p[2];
  read_fields("pos", p, pos, 2);
  s.pos_x = p[0];
  s.pos_y = p[1];
  // The saved position becomes the loaded one, so agent_save_settings writes only after the
  // position changes.
  agent_saved_x = s.pos_x;
  agent_saved_y = s.pos_y;
  char text[TEXT_MAX] = "";
  GetPrivateProfileStringA("agent", "char", "", text, sizeof text, ini_path);
  str_copy(s.char_file, text, sizeof s.char_file);
  // The lexicon is rebuilt from scratch on every load.
  line_list_free(s.lexicon);
  s.lexicon = nullptr;
  for (int i = 0;; i++) {
    char key[16];
    snprintf(key, sizeof key, "n%d", i);
    char value[TEXT_MAX];
    // A default of byte 1 marks a missing key, so the list ends at the first gap. Values without a
    // comma are skipped but do not end the list.
    GetPrivateProfileStringA("lexicon", key, "\x01", value, sizeof value, ini_path);
    if (value[0] == 1) break;
    if (!strchr(value, ',')) continue;
    s.lexicon = line_list_insert(s.lexicon, value, LINE_APPEND, 0);
  }
}

void agent_save_settings() {
  // Only the position is saved here, and only when it differs from the value last read or written.
  if (agent_settings.pos_x == agent_saved_x && agent_settings.pos_y == agent_saved_y) return;
  char text[64];
  snprintf(text, sizeof text, "%ld,%ld", agent_settings.pos_x, agent_settings.pos_y);
  ini_write("agent", "pos", text, ini_path);
  agent_saved_x = agent_settings.pos_x;
  agent_saved_y = agent_settings.pos_y;
}

namespace {
void write_fields(const char* key, const int* fields, int count) {
  char text[TEXT_MAX] = "";
  size_t n = 0;
  // Joins the fields with commas, so {1,0,1} becomes "1,0,1". The loop stops once n reaches the
  // buffer size.
  for (int i = 0; i < count && n < sizeof text; i++)
    n += static_cast<size_t>(snprintf(text + n, sizeof text - n, i ? ",%d" : "%d", fields[i]));
  ini_write("agent", key, text, ini_path);
}
}  // namespace

void agent_enable_save() { write_fields("enable", agent_settings.enable, 3); }

// Writes every field section, the character file and the lexicon. The position is written only by
// agent_save_settings.
void agent_settings_write() {
  const agent_settings_rec& s = agent_settings;
  write_fields("enable", s.enable, 3);
  ini_write("agent", "char", s.char_file, ini_path);
  write_fields("options", s.options, 5);
  write_fields("speech", s.speech, 13);
  write_fields("channel", s.channel, 9);
  write_fields("private", s.priv, 4);
  write_fields("other", s.other, 7);
  ini_write_list("lexicon", "n", s.lexicon, ini_path);
}

// ---------------------------------------------------------------- connection and records

int agent_com_init() {
  // COM is initialised once and stays initialised.
  if (agent_com_ready) return 1;
  HRESULT hr = CoInitialize(nullptr);
  if (FAILED(hr)) {
    CoUninitialize();
    return 0;
  }
  agent_com_ready = 1;
  return 1;
}

// Connects once. It creates the server, then the sink with one reference, then registers the sink.
// Any failure releases what was made and leaves agent_server NULL.
int agent_connect() {
  if (agent_server) return 1;
  if (!agent_com_init()) return 0;
  if (FAILED(CoCreateInstance(CLSID_AgentServer, nullptr,
                              CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IAgentEx,
                              (void**)&agent_server))) {
    agent_server = nullptr;
    return 0;
  }
  agent_sink = static_cast<agent_sink_rec*>(calloc(1, sizeof(agent_sink_rec)));
  if (!agent_sink) {
    server_release();
    return 0;
  }
  agent_sink->vtbl = &sink_vtbl;
  // This reference belongs to this module and is dropped in server_release.
  agent_sink->vtbl->AddRef(agent_sink);
  long cookie = -1;
  if (FAILED(agent_server->Register(reinterpret_cast<IUnknown*>(agent_sink), &cookie))) {
    server_release();
    return 0;
  }
  agent_sink_cookie = cookie;
  return 1;
}

// Names match without regard to case, and the first match is returned.
agent_character_rec* agent_find(const char* name) {
  for (agent_character_rec* c = agent_characters; c; c = c->next)
    if (!_stricmp(c->name, name)) return c;
  return nullptr;
}

// Checks by pointer whether a record is still in the list. Used after script events, which may
// have freed it.
int agent_is_loaded(const agent_character_rec* rec) {
  for (agent_character_rec* c = agent_characters; c; c = c->next)
    if (c == rec) return 1;
  return 0;
}

int agent_chars_file(int n, char* out, size_t size, int* count) {
  return chars_file(n, out, size, count);
}

// Picks the configured file, else the first .acs file of the characters folder, else "default".
void agent_default_file(char* out, size_t size) {
  if (agent_settings.char_file[0]) {
    str_copy(out, agent_settings.char_file, size);
    return;
  }
  if (!chars_file(1, out, size, nullptr)) str_copy(out, "default", size);
}

namespace {
void record_free(agent_character_rec* rec) {
  agent_character_rec** link = &agent_characters;
  while (*link && *link != rec) link = &(*link)->next;
  if (*link) *link = rec->next;
  line_list_free(rec->speech_requests);
  line_list_free(rec->play_requests);
  line_list_free(rec->spoken_lines);
  free(rec);
}
}  // namespace

// Loads a character and applies the settings to it: balloon, idle, sound effects, size percentage,
// auto-hide and a position clamped to the screen. Returns NULL without a server or on any failure.
agent_character_rec* agent_load_character(const char* name, const char* file) {
  if (!agent_server) return nullptr;
  // The record is linked at the end of the list before loading, so the list is in load order.
  // Every failure below unlinks and frees it through record_free.
  auto* rec = static_cast<agent_character_rec*>(calloc(1, sizeof(agent_character_rec)));
  if (!rec) return nullptr;
  str_copy(rec->name, name, sizeof rec->name);
  str_copy(rec->file, file, sizeof rec->file);
  // -1 means there is no server character yet; agent_unload then skips the server's Unload.
  rec->char_id = -1;
  agent_character_rec** link = &agent_characters;
  while (*link) link = &(*link)->next;
  *link = rec;

  VARIANT key;
  VariantInit(&key);
  // For "default" (in any case) the key is left empty instead of naming a file.
  if (_stricmp(file, "default")) {
    V_VT(&key) = VT_BSTR;
    V_BSTR(&key) = bstr_make(file, 260);
  }
  long char_id = -1, request = 0;
  HRESULT hr = agent_server->Load(key, &char_id, &request);
  // VariantClear frees the BSTR made for the key.
  VariantClear(&key);
  if (FAILED(hr)) {
    record_free(rec);
    return nullptr;
  }
  rec->char_id = char_id;
  // Without the character interface, the loaded character is unloaded again on the server.
  if (FAILED(agent_server->GetCharacterEx(char_id, &rec->character)) || !rec->character) {
    rec->character = nullptr;
    agent_server->Unload(char_id);
    record_free(rec);
    return nullptr;
  }
  IAgentCharacterEx* ch = rec->character;
  // The server's popup menu stays off until the first right click adds the program's commands.
  ch->SetAutoPopupMenu(0);
  BSTR mode = nullptr;
  // When no speech mode can be read, a fixed language id is set.
  if (FAILED(ch->GetTTSModeID(&mode))) ch->SetLanguageID(0x0409);
  if (mode) SysFreeString(mode);

  const int* o = agent_settings.options;
  IAgentBalloonEx* balloon = nullptr;
  if (SUCCEEDED(ch->QueryInterface(IID_IAgentBalloonEx, (void**)&balloon))) {
    long style = 0;
    // Balloon on sets all four style bits (on, plus the size, hide and pace bits that
    // balloon_words names). Balloon off clears only bit 1 and keeps the rest.
    if (o[0]) {
      balloon->SetStyle(0xF);
    } else if (SUCCEEDED(balloon->GetStyle(&style))) {
      balloon->SetStyle(style & ~1L);
    }
    balloon->Release();
  }
  ch->SetIdleOn(o[1] ? 1 : 0);
  ch->SetSoundEffectsOn(o[2] ? 1 : 0);
  long w = 0, h = 0;
  if (SUCCEEDED(ch->GetSize(&w, &h)) && h > 0) {
    // Height scales by the size percentage, and width follows it to keep the aspect ratio,
    // computed in 64 bits. For example, 128x128 at 50 percent becomes 64x64; at 5 percent it would
    // be 6x6, which is raised to 10x10.
    long nh = h * o[3] / 100;
    long nw = static_cast<long>(static_cast<long long>(w) * nh / h);
    if (nw < 10 || nh < 10) {
      if (nw < 10) nw = 10;
      if (nh < 10) nh = 10;
    }
    ch->SetSize(nw, nh);
    w = nw;
    h = nh;
  }
  // The saved position is clamped so the whole character lies on the primary screen, with the left
  // and top edges winning when it is larger than the screen. For example, x 1900 with width 128 on
  // a 1920-wide screen becomes 1792.
  long x = agent_settings.pos_x, y = agent_settings.pos_y;
  RECT desk = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (x + w > desk.right) x = desk.right - w;
  if (y + h > desk.bottom) y = desk.bottom - h;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  // The clamped position is stored back, so it is the value that gets saved.
  agent_settings.pos_x = x;
  agent_settings.pos_y = y;
  ch->SetPosition(x, y);
  rec->auto_hide = o[4] ? 1 : 0;
  return rec;
}

// The character's last position becomes the setting that is saved at shutdown. A record that is no
// longer in the list is ignored.
void agent_unload(agent_character_rec* rec) {
  if (!agent_is_loaded(rec)) return;
  if (rec->character) {
    long x = 0, y = 0;
    if (SUCCEEDED(rec->character->GetPosition(&x, &y))) {
      agent_settings.pos_x = x;
      agent_settings.pos_y = y;
    }
    rec->character->Release();
    rec->character = nullptr;
  }
  // The interface is released before the server unloads the id; record_free then frees the lists
  // and the record.
  if (agent_server && rec->char_id != -1) agent_server->Unload(rec->char_id);
  record_free(rec);
}

// ---------------------------------------------------------------- speech

void agent_text_normalise(char* text) {
  size_t n = strlen(text);
  char* out = text;
  const char* in = text;
  while (*in == ' ') in++;
  // Leading blanks are dropped. Letters, digits and blanks pass through, and a run of dots is cut
  // to three. Any other character is kept, but the run of !?., right after it is removed. For
  // example, "Hi!!! ...." becomes "Hi! ...".
  while (*in) {
    unsigned char ch = static_cast<unsigned char>(*in);
    if (ch == ' ' || IsCharAlphaNumericA(static_cast<char>(ch))) {
      *out++ = *in++;
    } else if (ch == '.') {
      int run = 0;
      while (*in == '.') {
        if (run < 3) *out++ = '.';
        run++;
        in++;
      }
    } else {
      *out++ = *in++;
      while (*in && strchr("!?.,", *in)) in++;
    }
  }
  while (out > text && out[-1] == ' ') out--;
  *out = 0;
  // In every run of three backslashes the first becomes a blank.
  for (char* p; (p = strstr(text, "\\\\\\")) != nullptr;) *p = ' ';
  // A lone backslash (at the start or after a blank, followed by a blank) is doubled.
  n = strlen(text);
  for (size_t i = 0; i < n; i++) {
    if (text[i] != '\\' || (i > 0 && text[i - 1] != ' ') || text[i + 1] != ' ') continue;
    // Doubling needs room. Below 949 bytes the rest of the string moves right by one and i skips
    // the copy; at the limit the backslash becomes a blank instead.
    if (n < 949) {
      memmove(text + i + 1, text + i, n - i + 1);
      n++;
      i++;
    } else {
      text[i] = ' ';
    }
  }
}

// The number of speech requests that have not completed yet.
int agent_pending_speech(const agent_character_rec* rec) {
  return line_list_count(rec->speech_requests);
}

// Builds the tag that prefixes user speech: the fast speed once `pending` reaches the threshold,
// the pitch, and the volume percentage scaled to 0-65535. For example, speed 150, pitch 100 and
// volume 50 give "\spd=150\\pit=100\\vol=32767\".
void agent_speech_tag(char* out, size_t size, int pending) {
  const int* s = agent_settings.speech;
  int speed = pending >= s[AGENT_THRESHOLD] ? s[AGENT_FAST_SPEED] : s[AGENT_SPEED];
  long volume = static_cast<long>(s[AGENT_VOLUME] * 0.01 * 65535);
  snprintf(out, size, "\\spd=%03d\\\\pit=%d\\\\vol=%ld\\", speed, s[AGENT_PITCH], volume);
}

// Returns 1 for text that normalises to nothing, without making a request. Returns 0 when the
// character is gone or the server refuses. A successful request is recorded under its id twice, as
// "sid" in the speech list and as the text in the spoken lines, and both entries are dropped when
// it completes.
int agent_speak(agent_character_rec* rec, int kind, char* text, const char* sound_file) {
  // The text is normalised in place, so both the caller's buffer and the spoken-line entry hold
  // the normalised form.
  agent_text_normalise(text);
  if (!text[0]) return 1;
  if (!agent_is_loaded(rec) || !rec->character) return 0;
  BSTR wide = bstr_make(text, 384);
  // The character is shown fast before it speaks, so the speech is seen even when the character
  // was hidden.
  fast_show(rec);
  long id = 0;
  HRESULT hr;
  if (kind == AGENT_SPEAK_FILE) {
    BSTR file = sound_file ? bstr_make(sound_file, 384) : nullptr;
    request_prepare(rec);
    hr = rec->character->Speak(wide, file, &id);
    if (file) SysFreeString(file);
  } else if (kind == AGENT_THINK) {
    long visible = 1;
    // A hidden character is first shown in the normal, not fast, form as a request of its own, and
    // then thinks.
    if (SUCCEEDED(rec->character->GetVisible(&visible)) && !visible) {
      long show_id = 0;
      request_prepare(rec);
      if (SUCCEEDED(rec->character->Show(0, &show_id))) request_note(rec, show_id);
    }
    request_prepare(rec);
    hr = rec->character->Think(wide, &id);
  } else {
    request_prepare(rec);
    hr = rec->character->Speak(wide, nullptr, &id);
  }
  SysFreeString(wide);
  if (FAILED(hr)) return 0;
  rec->speech_requests = line_list_insert(rec->speech_requests, "sid", LINE_APPEND, id);
  rec->spoken_lines = line_list_insert(rec->spoken_lines, text, LINE_APPEND, id);
  request_note(rec, id);
  return 1;
}

int agent_show(agent_character_rec* rec) {
  if (!agent_is_loaded(rec) || !rec->character) return 0;
  long id = 0;
  request_prepare(rec);
  if (FAILED(rec->character->Show(0, &id))) return 0;
  request_note(rec, id);
  return 1;
}

// The name of the character whose AGENT event is running, or NULL outside such events.
const char* agent_event_name() {
  for (agent_character_rec* c = agent_characters; c; c = c->next)
    if (c->event_pending == 2) return c->name;
  return nullptr;
}

// ---------------------------------------------------------------- life cycle

void agent_sync_visibility() {
  // Auto-hide characters follow the frame: shown fast while it is visible, hidden fast while it is
  // hidden or minimised. These requests are not recorded.
  int shown = !frame_hidden();
  for (agent_character_rec* c = agent_characters; c; c = c->next) {
    if (!c->auto_hide || !c->character) continue;
    long visible = 0, id = 0;
    c->character->GetVisible(&visible);
    if (shown && !visible) c->character->Show(1, &id);
    else if (!shown && visible) c->character->Hide(1, &id);
  }
}

void agent_check_installed() {
  char version[32];
  agent_version_text(version, sizeof version);
  // Counts as installed when the version query answered anything other than "0".
  agent_installed = strcmp(version, "0") != 0;
}

int agent_is_installed() { return agent_installed; }

void agent_timer(int kind) {
  if (kind == 0) {
    // Kind 0 is the 500 ms play timer; any other kind is the 5-second auto-hide timer.
    int running = 0;
    // The requests to stop are collected first: a server may complete a stopped request at
    // once, and the AGENT event that follows may unload characters.
    struct stop_rec {
      long char_id;
      long request;
    } stops[64];
    int stop_count = 0;
    for (agent_character_rec* c = agent_characters; c; c = c->next)
      for (line_list* n = c->play_requests; n; n = n->next) {
        // Only started entries with time left count down, by the timer's 500 ms per tick. For
        // example, a 5000 ms time-out runs out on the tenth tick after its start.
        if (!n->w6 || n->w3 <= 0) continue;
        n->w3 -= 500;
        if (n->w3 > 0) {
          running = 1;
          continue;
        }
        // Out of time: a lone animation with nothing else waiting may go on.
        int alone = c->play_requests == n && !n->next && !c->speech_requests;
        for (agent_character_rec* o = agent_characters; o && alone; o = o->next)
          if (o != c && (o->speech_requests || o->play_requests)) alone = 0;
        if (alone) {
          // The lone animation gets one more tick and is checked again on the next one.
          n->w3 = 500;
          running = 1;
        } else if (stop_count < 64) {
          // The character id is recorded instead of the record, which may be freed by the time
          // Stop is called.
          stops[stop_count++] = {c->char_id, static_cast<long>(n->tag)};
        }
      }
    if (!running) timer0_stop();
    for (int i = 0; i < stop_count; i++) {
      agent_character_rec* c = find_by_id(stops[i].char_id);
      // The record is looked up again by id before each stop.
      if (c && c->character) c->character->Stop(stops[i].request);
    }
    return;
  }
  // The auto-hide timer fires only once. The next completion restarts it while the frame stays
  // hidden.
  timer1_stop();
  // Nothing is hidden when the frame is back in view or when a visible auto-hide character still
  // has pending work.
  if (!frame_hidden() || auto_hide_busy()) return;
  for (agent_character_rec* c = agent_characters; c; c = c->next) {
    long visible = 0, id = 0;
    if (c->auto_hide && SUCCEEDED(c->character->GetVisible(&visible)) && visible)
      c->character->Hide(1, &id);
  }
}

// Unloads from the head until the list is empty. Unloading stores the last character's position,
// and the final save writes it.
void agent_shutdown() {
  while (agent_characters) agent_unload(agent_characters);
  timer0_stop();
  timer1_stop();
  server_release();
  agent_save_settings();
}

// ---------------------------------------------------------------- commands

namespace {

// The character named at argv[i] for the commands that need it loaded; NULL after the
// script error.
agent_character_rec* loaded(char** argv, int i) {
  // When the name is unknown or has no interface, the script error is raised and NULL is returned.
  const char* name = argv_word(argv[i]);
  agent_character_rec* c = agent_find(name);
  if (!c || !c->character) fail(STR_NOT_LOADED, argv[0], name);
  return c && c->character ? c : nullptr;
}

int to_int(const char* text) { return atoi(argv_word(text)); }

int command_load(HWND window, char** argv, int i, const char* sw, int show) {
  char name[91];
  str_copy(name, argv_word(argv[i]), sizeof name);
  // A name already in use is refused, and the message names the loaded character and its file.
  if (agent_characters && agent_find(name)) {
    agent_character_rec* c = agent_find(name);
    return fail(STR_ALREADY_LOADED, argv[0], c->name, c->file);
  }
  char file[MAX_PATH + 1] = "";
  if (word_at(argv, i + 1)) {
    const char* word = argv_word(argv[i + 1]);
    // A number picks the N-th .acs file; a number out of range falls back to the configured file
    // or "default". Any other word is read as a quoted file name.
    if (is_integer(word)) {
      int n = atoi(word);
      if (n < 1 || !chars_file(n, file, sizeof file, nullptr)) {
        if (agent_settings.char_file[0]) str_copy(file, agent_settings.char_file, sizeof file);
        else str_copy(file, "default", sizeof file);
      }
    } else if (argv_quoted_token(argv, i + 1, file, sizeof file, 0) < 0 || !file[0]) {
      return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
    }
  } else {
    agent_default_file(file, sizeof file);
  }
  // agent_connect is called on every load but connects only the first time.
  if (!agent_connect() || !agent_load_character(name, file))
    return fail(STR_LOAD_ERROR, argv[0], name, file);
  agent_character_rec* c = agent_find(name);
  // The h switch turns auto-hide on whatever the setting says.
  if (argv_switch_has(sw, 'h')) c->auto_hide = 1;
  say(window, show, STR_LOADED, name, file);
  return 1;
}

// With the h switch, the command is skipped (and counts as done) while the character auto-hides
// and the frame is hidden.
int hide_rule(const char* sw, const agent_character_rec* c) {
  return argv_switch_has(sw, 'h') && c->auto_hide && frame_hidden();
}

// /gtalk: the text from argv[i] on.
int command_talk(HWND window, char** argv, int i, const char* sw, agent_character_rec* c,
                 int show) {
  // The switches t, k and w pick speak, think, or speak with a sound file. They are checked in
  // that order, so t wins when several are given.
  int kind = AGENT_SPEAK;
  if (argv_switch_has(sw, 't')) kind = AGENT_SPEAK;
  else if (argv_switch_has(sw, 'k')) kind = AGENT_THINK;
  else if (argv_switch_has(sw, 'w')) kind = AGENT_SPEAK_FILE;
  char sound[MAX_PATH + 1] = "";
  char full[MAX_PATH * 2] = "";
  if (kind == AGENT_SPEAK_FILE) {
    // The sound file is the first token, and the text starts after it.
    int last = argv_quoted_token(argv, i, sound, sizeof sound, 0);
    if (last < 0 || !sound[0]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
    // A name without a drive colon or a leading backslash is taken relative to the program folder.
    // The full path must fit in MAX_PATH.
    if (!strchr(sound, ':') && sound[0] != '\\')
      snprintf(full, sizeof full, "%s%s", program_folder, sound);
    else
      str_copy(full, sound, sizeof full);
    if (strlen(full) > MAX_PATH) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
    i = last + 1;
  }
  if (hide_rule(sw, c)) return 1;
  int user = argv_switch_has(sw, 'u');
  char tag[64] = "";
  // With the u switch, user text is dropped once as many spoken lines are pending as the setting
  // allows. Otherwise it gets the speech tag built from that count.
  if (user) {
    int pending = line_list_count(c->spoken_lines);
    if (pending >= agent_settings.speech[AGENT_MOST_QUEUED]) return 1;
    agent_speech_tag(tag, sizeof tag, pending);
  }
  char text[TEXT_MAX] = "";
  argv_join(i, text, argv, sizeof text);
  text_strip_codes(text, 31);
  if (!text[0]) return 1;
  // The l switch applies the lexicon, which may leave the text empty.
  if (argv_switch_has(sw, 'l')) {
    agent_lexicon_apply(text, sizeof text, agent_settings.lexicon);
    if (!text[0]) return 1;
  }
  if (user) {
    if (agent_settings.speech[AGENT_SKIP_NONTEXT]) {
      // Text with too many characters that are neither alphanumeric nor blank is skipped. For
      // example, with a 50 percent limit, "hi :):)" has 7 bytes and 4 such characters; 4 >=
      // 7*50/100 = 3, so it is skipped.
      size_t length = strlen(text), other = 0;
      for (const char* p = text; *p; p++)
        if (*p != ' ' && !IsCharAlphaNumericA(*p)) other++;
      if (other >= length * agent_settings.speech[AGENT_NONTEXT_PERCENT] / 100) return 1;
    }
    if (agent_settings.speech[AGENT_LOWER_MESSAGES]) CharLowerA(text);
  }
  char spoken[TEXT_MAX];
  // The tag goes in front of the spoken text; the message echoes the text without it.
  snprintf(spoken, sizeof spoken, "%s%s", tag, text);
  if (!agent_speak(c, kind, spoken, kind == AGENT_SPEAK_FILE ? full : nullptr))
    return fail(STR_TALK_ERROR, argv[0], c->name);
  if (kind == AGENT_THINK) say(window, show, STR_THINKS, c->name, text);
  else if (kind == AGENT_SPEAK_FILE) say(window, show, STR_SAYS_FILE, c->name, sound, text);
  else say(window, show, STR_TALKS, c->name, text);
  return 1;
}

int command_play(HWND window, char** argv, int i, const char* sw, agent_character_rec* c,
                 int show) {
  char animation[MAX_PATH + 1] = "";
  int last = argv_quoted_token(argv, i, animation, sizeof animation, 0);
  if (last < 0) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
  // A number names the N-th animation in the character's list, counting from 1. A number out of
  // range leaves the name empty, and the command then does nothing.
  if (is_integer(animation)) {
    // The N-th animation of the character.
    int n = atoi(animation);
    animation[0] = 0;
    IUnknown* unknown = nullptr;
    IEnumVARIANT* names = nullptr;
    if (n > 0 && SUCCEEDED(c->character->GetAnimationNames(&unknown)) && unknown &&
        SUCCEEDED(unknown->QueryInterface(IID_IEnumVARIANT, (void**)&names))) {
      VARIANT v;
      VariantInit(&v);
      for (int k = 1; names->Next(1, &v, nullptr) == S_OK; k++) {
        if (k == n && V_VT(&v) == VT_BSTR)
          WideCharToMultiByte(CP_ACP, 0, V_BSTR(&v), -1, animation, sizeof animation, nullptr,
                              nullptr);
        VariantClear(&v);
        // The walk stops at the N-th name; the enumerator and its source are released either way.
        if (k == n) break;
      }
      names->Release();
    }
    if (unknown) unknown->Release();
  }
  if (!animation[0]) return 1;
  // The time-out defaults to 5000 ms. A number after the animation replaces it, and a negative one
  // becomes 0, which means no time-out.
  long timeout = 5000;
  if (word_at(argv, last + 1) && is_integer(argv_word(argv[last + 1])))
    timeout = atol(argv_word(argv[last + 1]));
  if (timeout < 0) timeout = 0;
  if (hide_rule(sw, c)) return 1;
  fast_show(c);
  BSTR wide = bstr_make(animation, 384);
  long id = 0;
  request_prepare(c);
  HRESULT hr = c->character->Play(wide, &id);
  SysFreeString(wide);
  if (FAILED(hr)) return fail(STR_PLAY_ERROR, argv[0], c->name, animation, c->file);
  c->play_requests = line_list_insert(c->play_requests, "pid", LINE_APPEND, id);
  // The time-out, in milliseconds, goes on the entry just appended, which is reached through the
  // head's prev.
  if (c->play_requests) c->play_requests->prev->w3 = timeout;
  request_note(c, id);
  say(window, show, STR_PLAYS, c->name, animation);
  return 1;
}

int command_stop(HWND window, char** argv, int i, const char* sw, agent_character_rec* c,
                 int show) {
  int talk = 0, play = 0;
  for (int k = i; argv[k]; k++) {
    const char* w = argv_word(argv[k]);
    if (!_stricmp(w, "talk")) talk = 1;
    else if (!_stricmp(w, "play")) play = 1;
  }
  // When neither talk nor play is named, both are stopped.
  if (!talk && !play) talk = play = 1;
  int stopped = 0;
  char name[91];
  // The name is copied because, with the c switch, the stops may unload the character before the
  // message is printed.
  str_copy(name, c->name, sizeof name);
  if (argv_switch_has(sw, 'c')) {
    // Both ids are read before either call: a stop may complete at once and its AGENT
    // event may unload the character.
    long char_id = c->char_id;
    // With the c switch, only the first pending speech and the first pending animation are
    // stopped. Their entries are left for RequestComplete to drop.
    long speech = talk && c->speech_requests ? static_cast<long>(c->speech_requests->tag) : 0;
    long animation = play && c->play_requests ? static_cast<long>(c->play_requests->tag) : 0;
    if (speech) {
      c->character->Stop(speech);
      stopped = 1;
    }
    c = find_by_id(char_id);
    if (animation && c && c->character) {
      c->character->Stop(animation);
      stopped = 1;
    }
  } else {
    // Otherwise the lists are emptied here, and StopAll gets -1 for both, 4 for talk or 1 for
    // play. The completions that follow find no entries, so no AGENT event is raised for them.
    if (talk && (c->speech_requests || c->spoken_lines)) stopped = 1;
    if (play && c->play_requests) stopped = 1;
    if (talk) {
      line_list_free(c->speech_requests);
      line_list_free(c->spoken_lines);
      c->speech_requests = c->spoken_lines = nullptr;
    }
    if (play) {
      line_list_free(c->play_requests);
      c->play_requests = nullptr;
    }
    c->character->StopAll(talk && play ? -1 : talk ? 4 : 1);
  }
  if (stopped) say(window, show, STR_STOPPED, name);
  return 1;
}

// Names the style bits 2, 8 and 4, each with a leading blank. For example, style 0xF gives " size
// pace hide".
void balloon_words(long style, char* out, size_t size) {
  out[0] = 0;
  if (style & 2) strncat(out, " size", size - strlen(out) - 1);
  if (style & 8) strncat(out, " pace", size - strlen(out) - 1);
  if (style & 4) strncat(out, " hide", size - strlen(out) - 1);
}

int command_options(HWND window, char** argv, int i, const char* sw, agent_character_rec* c,
                    int show) {
  IAgentCharacterEx* ch = c->character;
  const char* w = word_at(argv, i) ? argv_word(argv[i]) : "";
  if (argv_switch_has(sw, 'b')) {
    IAgentBalloonEx* balloon = nullptr;
    long style = 0;
    if (FAILED(ch->QueryInterface(IID_IAgentBalloonEx, (void**)&balloon)) ||
        FAILED(balloon->GetStyle(&style))) {
      if (balloon) balloon->Release();
      return fail(STR_BALLOON_ERROR, argv[0], c->name);
    }
    // "off" clears only bit 1. The other words set or clear their bits in argument order, so the
    // last of "size nosize" wins.
    if (w[0]) {
      if (!_stricmp(w, "off")) {
        style &= ~1L;
      } else {
        static const struct { const char* word; long bit; int set; } table[] = {
            {"on", 1, 1},     {"size", 2, 1},   {"pace", 8, 1},   {"hide", 4, 1},
            {"nosize", 2, 0}, {"nopace", 8, 0}, {"nohide", 4, 0},
        };
        for (int k = i; argv[k]; k++)
          for (const auto& row : table)
            if (!_stricmp(argv_word(argv[k]), row.word))
              style = row.set ? (style | row.bit) : (style & ~row.bit);
      }
      if (FAILED(balloon->SetStyle(style))) {
        balloon->Release();
        return fail(STR_BALLOON_ERROR, argv[0], c->name);
      }
    }
    balloon->Release();
    // The message lists the set style words in brackets, for example "(size pace)".
    if (style & 1) {
      char text[TEXT_MAX], words[32];
      snprintf(text, sizeof text, string_table_get(STR_BALLOON_ON), c->name);
      balloon_words(style, words, sizeof words);
      if (words[0]) {
        size_t n = strlen(text);
        snprintf(text + n, sizeof text - n, " (%s)", words + 1);
      }
      print_info(window, show, text);
    } else {
      say(window, show, STR_BALLOON_OFF, c->name);
    }
  } else if (argv_switch_has(sw, 'i')) {
    // An on or off word changes the setting; any other word only reports the current state.
    if (word_is_on(w)) ch->SetIdleOn(1);
    else if (word_is_off(w)) ch->SetIdleOn(0);
    long on = 0;
    ch->GetIdleOn(&on);
    say(window, show, on ? STR_IDLE_ON : STR_IDLE_OFF, c->name);
  } else if (argv_switch_has(sw, 'e')) {
    if (word_is_on(w)) ch->SetSoundEffectsOn(1);
    else if (word_is_off(w)) ch->SetSoundEffectsOn(0);
    long on = 0;
    ch->GetSoundEffectsOn(&on);
    say(window, show, on ? STR_EFFECTS_ON : STR_EFFECTS_OFF, c->name);
  } else if (argv_switch_has(sw, 'n')) {
    if (w[0]) {
      char* end = nullptr;
      // The id is read as hex and must be a whole number no greater than 0xFFFF; for example,
      // "409" gives 0x409.
      unsigned long id = strtoul(w, &end, 16);
      if (!end || *end || end == w || id > 0xFFFF)
        return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
      ch->SetLanguageID(static_cast<long>(id));
    }
    long id = 0;
    ch->GetLanguageID(&id);
    say(window, show, STR_LANGUAGE, c->name, id);
  } else if (argv_switch_has(sw, 'h')) {
    if (word_is_on(w)) c->auto_hide = 1;
    else if (word_is_off(w)) c->auto_hide = 0;
    // Visibility is synced only when a word was given.
    if (w[0]) agent_sync_visibility();
    say(window, show, c->auto_hide ? STR_HIDE_ON : STR_HIDE_OFF, c->name);
  }
  return 1;
}

}  // namespace

// Runs one agent command. argv[1] may be a switch word, which moves the character name to argv[2].
// Load and unload work without a loaded character; every other command needs one.
int agent_command(HWND window, char** argv, char*, char*, int code, int show) {
  // The queue command takes only an on or off word and needs no character.
  if (code == CMD_QUEUE) {
    const char* w = argv[1] ? argv_word(argv[1]) : "";
    if (word_is_on(w)) agent_queue = 1;
    else if (word_is_off(w)) agent_queue = 0;
    say(window, show, agent_queue ? STR_QUEUE_ON : STR_QUEUE_OFF);
    return 1;
  }
  if (!word_at(argv, 1)) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  int i = 1;
  const char* sw = "";
  if (argv_is_switch(argv[1])) {
    sw = argv_word(argv[1]);
    i = 2;
  }
  if (!word_at(argv, i)) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  if (code == CMD_LOAD) return command_load(window, argv, i, sw, show);
  if (code == CMD_UNLOAD) {
    // Unloading an unknown name is not an error.
    agent_character_rec* c = agent_find(argv_word(argv[i]));
    if (!c) return 1;
    char name[91];
    str_copy(name, c->name, sizeof name);
    agent_unload(c);
    say(window, show, STR_UNLOADED, name);
    return 1;
  }
  agent_character_rec* c = loaded(argv, i);
  if (!c) return 0;
  IAgentCharacterEx* ch = c->character;
  long id = 0;
  switch (code) {
    case CMD_SHOW: {
      if (hide_rule(sw, c)) return 1;
      // The character is moved first when both coordinates are given.
      if (word_at(argv, i + 1) && word_at(argv, i + 2))
        ch->SetPosition(to_int(argv[i + 1]), to_int(argv[i + 2]));
      request_prepare(c);
      if (FAILED(ch->Show(0, &id))) return fail(STR_SHOW_ERROR, argv[0], c->name);
      request_note(c, id);
      say(window, show, STR_SHOWING, c->name);
      return 1;
    }
    case CMD_HIDE:
      request_prepare(c);
      if (FAILED(ch->Hide(0, &id))) return fail(STR_HIDE_ERROR, argv[0], c->name);
      request_note(c, id);
      say(window, show, STR_HIDING, c->name);
      return 1;
    case CMD_MOVE: {
      if (!word_at(argv, i + 1) || !word_at(argv, i + 2))
        return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
      int x = to_int(argv[i + 1]), y = to_int(argv[i + 2]);
      // Speed defaults to 1000 and is held to 0-5000. A speed of 0 uses the message without a
      // speed.
      long speed = word_at(argv, i + 3) ? atol(argv_word(argv[i + 3])) : 1000;
      if (speed < 0) speed = 0;
      if (speed > 5000) speed = 5000;
      // The character is shown fast unless the h switch applies; the move is requested either way.
      if (!argv_switch_has(sw, 'h') || !c->auto_hide || !frame_hidden()) fast_show(c);
      request_prepare(c);
      if (FAILED(ch->MoveTo(static_cast<short>(x), static_cast<short>(y), speed, &id)))
        return fail(STR_MOVE_ERROR, argv[0], c->name);
      request_note(c, id);
      if (speed > 0) say(window, show, STR_MOVING_SPEED, c->name, x, y, speed);
      else say(window, show, STR_MOVING, c->name, x, y);
      return 1;
    }
    case CMD_SIZE: {
      if (!word_at(argv, i + 1) || !word_at(argv, i + 2))
        return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
      int w = to_int(argv[i + 1]), h = to_int(argv[i + 2]);
      // If either size is not positive, both become 0.
      if (w <= 0 || h <= 0) w = h = 0;
      ch->SetSize(w, h);
      say(window, show, STR_SIZING, c->name, w, h);
      return 1;
    }
    case CMD_TALK:
      return command_talk(window, argv, i + 1, sw, c, show);
    case CMD_PLAY:
      return command_play(window, argv, i + 1, sw, c, show);
    case CMD_POINT: {
      if (!word_at(argv, i + 1) || !word_at(argv, i + 2))
        return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
      int x = to_int(argv[i + 1]), y = to_int(argv[i + 2]);
      if (hide_rule(sw, c)) return 1;
      fast_show(c);
      request_prepare(c);
      if (FAILED(ch->GestureAt(static_cast<short>(x), static_cast<short>(y), &id)))
        return fail(STR_POINT_ERROR, argv[0], c->name);
      // A point request sits in the play list under "sid" with no time-out, so the 500 ms timer
      // ignores it.
      c->play_requests = line_list_insert(c->play_requests, "sid", LINE_APPEND, id);
      request_note(c, id);
      say(window, show, STR_POINTS, c->name, x, y);
      return 1;
    }
    case CMD_STOP:
      return command_stop(window, argv, i + 1, sw, c, show);
    case CMD_OPTS:
      return command_options(window, argv, i + 1, sw, c, show);
  }
  return 1;
}

// ---------------------------------------------------------------- identifiers

namespace {
// Writes one property of a character as text. An unknown property or a failed call leaves out as
// it was, which is empty when called from id_agent.
void describe(agent_character_rec* c, const char* prop, const line_list* word, char* out,
              size_t size) {
  IAgentCharacterEx* ch = c->character;
  auto is = [&](const char* name) { return !_stricmp(prop, name); };
  auto truth = [&](long v) { str_copy(out, v ? "$true" : "$false", size); };
  long a = 0, b = 0;
  if (!prop || is("name")) {
    str_copy(out, c->name, size);
  } else if (is("fname")) {
    str_copy(out, c->file, size);
  } else if (is("visible")) {
    ch->GetVisible(&a);
    truth(a);
  } else if (is("x") || is("y")) {
    ch->GetPosition(&a, &b);
    snprintf(out, size, "%ld", is("x") ? a : b);
  } else if (is("w") || is("h")) {
    ch->GetSize(&a, &b);
    snprintf(out, size, "%ld", is("w") ? a : b);
  } else if (is("ow") || is("oh")) {
    if (SUCCEEDED(ch->GetOriginalSize(&a, &b))) snprintf(out, size, "%ld", is("ow") ? a : b);
  } else if (is("speed")) {
    if (SUCCEEDED(ch->GetTTSSpeed(&a))) snprintf(out, size, "%ld", a);
  } else if (is("pitch")) {
    short p = 0;
    if (SUCCEEDED(ch->GetTTSPitch(&p))) snprintf(out, size, "%d", p);
  } else if (is("idle")) {
    ch->GetIdleOn(&a);
    truth(a);
  } else if (is("effects")) {
    ch->GetSoundEffectsOn(&a);
    truth(a);
  } else if (is("active")) {
    short s = 0;
    if (SUCCEEDED(ch->GetActive(&s))) snprintf(out, size, "%d", s);
  } else if (is("langid")) {
    // For example, language id 0x409 is written as "0x0409".
    if (SUCCEEDED(ch->GetLanguageID(&a))) snprintf(out, size, "0x%.4lx", a);
  } else if (is("hide")) {
    truth(c->auto_hide);
  } else if (is("line")) {
    snprintf(out, size, "%d", line_list_count(c->spoken_lines));
  } else if (is("balloon")) {
    IAgentBalloonEx* balloon = nullptr;
    if (SUCCEEDED(ch->QueryInterface(IID_IAgentBalloonEx, (void**)&balloon))) {
      if (SUCCEEDED(balloon->GetStyle(&a))) {
        char words[32];
        balloon_words(a, words, sizeof words);
        snprintf(out, size, "%s%s", (a & 1) ? "on" : "off", words);
      }
      balloon->Release();
    }
  } else if (is("anim")) {
    // With a number N, anim answers the N-th animation name; with none, or N <= 0, it answers how
    // many animations there are. The whole list is walked either way.
    long n = word->w2 >= 2 ? atol(identifier_param_text(word, 2)) : 0;
    IUnknown* unknown = nullptr;
    IEnumVARIANT* names = nullptr;
    int count = 0;
    if (SUCCEEDED(ch->GetAnimationNames(&unknown)) && unknown &&
        SUCCEEDED(unknown->QueryInterface(IID_IEnumVARIANT, (void**)&names))) {
      VARIANT v;
      VariantInit(&v);
      while (names->Next(1, &v, nullptr) == S_OK) {
        count++;
        if (count == n && V_VT(&v) == VT_BSTR)
          WideCharToMultiByte(CP_ACP, 0, V_BSTR(&v), -1, out, static_cast<int>(size), nullptr,
                              nullptr);
        VariantClear(&v);
      }
      names->Release();
    }
    if (unknown) unknown->Release();
    if (n <= 0) snprintf(out, size, "%d", count);
  }
}
}  // namespace

// The first parameter is a character name, or a number counted in load order, and 0 gives the
// count of loaded characters. The char property lists the .acs files instead: 0 gives their count,
// and N gives the N-th file name.
int id_agent(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 2, 1, 2);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  const size_t size = IDENTIFIER_VALUE_MAX + 1;
  const char* prop = identifier_property(word);
  const char* which = identifier_param_text(word, 1);
  long n = 0;
  if (prop && !_stricmp(prop, "char")) {
    if (id_list_number(which, &n)) {
      int count = 0;
      if (n == 0) {
        chars_file(0, result, size, &count);
        snprintf(result, size, "%d", count);
      } else if (n > 0) {
        chars_file(static_cast<int>(n), result, size, nullptr);
      }
    }
    identifier_params_drop(first, word);
    return 2;
  }
  agent_character_rec* c = nullptr;
  if (id_list_number(which, &n)) {
    if (n == 0) {
      int count = 0;
      for (agent_character_rec* k = agent_characters; k; k = k->next) count++;
      snprintf(result, size, "%d", count);
    } else {
      c = agent_characters;
      // Number N walks N-1 links from the head; a number past the end gives an empty result.
      for (long k = 1; c && k < n; k++) c = c->next;
    }
  } else {
    c = agent_find(which);
  }
  // A character without an interface gives an empty result.
  if (c && c->character) describe(c, prop, word, result, size);
  identifier_params_drop(first, word);
  return 2;
}

int id_agentver(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 0, 0);
  if (r != ID_STEP_COMPUTE) return r;
  char version[32];
  agent_version_text(version, sizeof version);
  str_copy(result, version, IDENTIFIER_VALUE_MAX + 1);
  return id_finish(first, word, 2);
}

int id_agentstat(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 0, 0);
  if (r != ID_STEP_COMPUTE) return r;
  // The result is 1 only when the audio output status reads 0; any failure along the way gives 0.
  int temporary = 0;
  IAgentEx* s = server_for_query(&temporary);
  int ready = 0;
  IAgentAudioOutputPropertiesEx* audio = nullptr;
  if (s && SUCCEEDED(s->QueryInterface(IID_IAgentAudioOutputPropertiesEx, (void**)&audio))) {
    long status = -1;
    if (SUCCEEDED(audio->GetStatus(&status)) && status == 0) ready = 1;
    audio->Release();
  }
  if (s && temporary) s->Release();
  str_copy(result, ready ? "1" : "0", IDENTIFIER_VALUE_MAX + 1);
  return id_finish(first, word, 2);
}

// ---------------------------------------------------------------- tags

void agent_tags_strip(char* text) {
  // Tags with a value run to their closing backslash. Both kinds of tag match without regard to
  // case.
  static const char* const valued[] = {"\\spd=", "\\pit=", "\\vol=", "\\pau=", "\\chr=", "\\ctx="};
  static const char* const plain[] = {"\\emp\\", "\\rst\\"};
  if (!text) return;
  char* out = text;
  for (const char* in = text; *in;) {
    size_t skip = 0;
    if (*in == '\\') {
      for (const char* tag : valued) {
        size_t n = strlen(tag);
        if (_strnicmp(in, tag, n) != 0) continue;
        // A tag with a value but no closing backslash is kept as text.
        const char* close = strchr(in + n, '\\');
        if (close) skip = static_cast<size_t>(close - in) + 1;
        break;
      }
      for (const char* tag : plain)
        if (!skip && _strnicmp(in, tag, strlen(tag)) == 0) skip = strlen(tag);
    }
    if (skip) {
      in += skip;
    } else {
      *out++ = *in++;
    }
  }
  *out = 0;
}

// Strips the speech tags, then doubles each remaining backslash. When no room is left, the
// backslash is removed instead.
void agent_text_escape(char* text, size_t size) {
  if (!text || !size) return;
  agent_tags_strip(text);
  size_t n = strlen(text);
  for (size_t i = 0; i < n; i++) {
    if (text[i] != '\\') continue;
    // For example, with size 4, "a\b" (3 bytes) has no room for a fourth byte plus the NUL, so it
    // becomes "ab".
    if (n + 1 < size) {
      memmove(text + i + 1, text + i, n - i + 1);
      n++;
      i++;
    } else {
      memmove(text + i, text + i + 1, n - i);
      n--;
      i--;
    }
  }
}
