/* A small in-process agent server and voice-command recogniser for the end-to-end tests.

   The agent server loads characters (a file that does not exist fails), and answers show,
   hide, move, speak, think, play, gesture and stop; every request returns an id at once and
   the sink hears RequestStart and RequestComplete later, from a timer of the calling thread,
   never from inside the request call. The recogniser registers a sink, creates a menu, takes
   its phrases, keeps the enabled and awake states and offers two engine modes.

   Every call is written to the log file named by VARN_STANDIN_LOG, one line each. The test
   drives notifications through the file named by VARN_STANDIN_HOOK: a line "click ID KEYS X Y",
   "command ID" or "recognize PHRASE"; the file is read and removed on the next tick.
   VARN_STANDIN_HOLD=1 keeps requests pending until a "release" line arrives. */
#define COBJMACROS
#define INITGUID
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <stdio.h>
#include <string.h>
#include <agtsvr.h>
#include <agtsvr_i.c>
#include "remote/voice_interfaces.h"

/* ------------------------------------------------------------------ log and hook */

static void log_line(const char* format, ...) {
  char path[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("VARN_STANDIN_LOG", path, sizeof path);
  // GetEnvironmentVariableA returns 0 when the variable is unset. It returns a value at least the
  // buffer size when the path does not fit, because it then gives the size it needs. In both cases
  // the line is dropped without any error.
  if (!n || n >= sizeof path) return;
  // The file is opened in append mode and closed again for every line, so each line is on disk
  // before the call returns. The test can read the log at any point in a run.
  FILE* f = fopen(path, "a");
  if (!f) return;
  va_list args;
  va_start(args, format);
  vfprintf(f, format, args);
  va_end(args);
  fputc('\n', f);
  fclose(f);
}

// Converts with the ANSI code page. A null text yields an empty string, which lets callers pass
// optional strings such as a missing URL without checking first.
static void narrow(const WCHAR* text, char* out, int size) {
  out[0] = 0;
  if (text) WideCharToMultiByte(CP_ACP, 0, text, -1, out, size, NULL, NULL);
  // Forcing the last byte to zero keeps the result terminated whatever the conversion left in the
  // buffer when the text does not fit.
  out[size - 1] = 0;
}

/* Unused slots answer E_NOTIMPL. Only the slots filled below are ever called with
   arguments, so one function serves them all. */
static HRESULT STDMETHODCALLTYPE not_implemented(void) { return E_NOTIMPL; }
// Treats the vtable as a flat array of pointers and points every slot at not_implemented.
// vtables_init runs this first and then overwrites the slots it implements, so the order of those
// two steps matters.
static void vtable_fill(void* table, size_t size) {
  void** slot = (void**)table;
  for (size_t i = 0; i < size / sizeof(void*); i++) slot[i] = (void*)not_implemented;
}

// Counts live top-level objects: the server (once, however many references it has), each voice
// object and each mode enumerator. DllCanUnloadNow reports S_OK only when it is zero.
static LONG dll_objects = 0;

/* ------------------------------------------------------------------ agent server */

typedef struct character {
  // Three interface headers live inside one character. CHAR_OF recovers the character from a
  // pointer to any of them, so the member names given to CHAR_OF must match these.
  IAgentCharacterEx iface;
  IAgentBalloonEx balloon;
  IAgentCommandsEx commands;
  // Taken from server.next_char, so ids keep rising across Unload and reuse of the slot.
  LONG id;
  // Nonzero while the slot holds a loaded character. char_find and server_load test only this
  // flag.
  int used;
  char file[MAX_PATH];
  LONG visible, x, y, w, h, idle, effects, langid, style, auto_popup;
  // Last command id handed out. commands_add increments it before returning it.
  LONG next_command;
} character;

// One queued request. started is set once RequestStart has been sent; stopped is set by Stop or
// StopAll and turns the completion into a failure.
typedef struct request {
  LONG id;
  LONG char_id;
  int started;
  int stopped;
} request;

#define MAX_CHARS 16
#define MAX_REQUESTS 512

static IAgentExVtbl server_vtbl;
static IAgentCharacterExVtbl character_vtbl;
static IAgentBalloonExVtbl balloon_vtbl;
static IAgentCommandsExVtbl commands_vtbl;
static IAgentAudioOutputPropertiesExVtbl audio_vtbl;
static IAgentPropertySheetVtbl sheet_vtbl;

// The single agent server. Every interface of the server and of every character counts in this one
// refs. All characters and queued requests live inside this static block and are reset when the
// server is created anew.
static struct {
  IAgentEx iface;
  IAgentAudioOutputPropertiesEx audio;
  IAgentPropertySheet sheet;
  LONG refs;
  IAgentNotifySinkEx* sink;
  LONG sink_id;
  character chars[MAX_CHARS];
  request requests[MAX_REQUESTS];
  int request_count;
  LONG next_request;
  LONG next_char;
  // Thread timer id from SetTimer, zero while no timer runs. tick_start uses the zero to start the
  // timer only once.
  UINT_PTR timer;
  // While nonzero, the head request waits until it is stopped or a release line clears the flag.
  int hold;
  LONG sheet_visible;
} server;

static void tick_start(void);

// Ids start at 1 and are never reused, e.g. a Load followed by a Show gives 1 and 2. Once
// MAX_REQUESTS entries are queued the id is still returned but nothing is queued, so no
// notification ever names it.
static LONG request_add(LONG char_id) {
  LONG id = ++server.next_request;
  if (server.request_count < MAX_REQUESTS) {
    request* r = &server.requests[server.request_count++];
    r->id = id;
    r->char_id = char_id;
    r->started = 0;
    r->stopped = 0;
  }
  // Every request makes sure the timer runs, since only tick ever advances the queue.
  tick_start();
  return id;
}

// Linear scan over the used slots only, so the id of an unloaded character gives NULL even if its
// slot still holds the old values.
static character* char_find(LONG id) {
  for (int i = 0; i < MAX_CHARS; i++)
    if (server.chars[i].used && server.chars[i].id == id) return &server.chars[i];
  return NULL;
}

// Subtracts the member's offset from the interface pointer. It is only valid for a pointer that
// really points at that member inside a character.
#define CHAR_OF(p, member) ((character*)((char*)(p)-offsetof(character, member)))

// Shifts the later entries down to keep first-in, first-out order. With 3 entries and index 0, two
// entries move and the count becomes 2.
static void request_remove(int index) {
  memmove(&server.requests[index], &server.requests[index + 1],
          (size_t)(server.request_count - index - 1) * sizeof(request));
  server.request_count--;
}

static void sink_call_complete(LONG id, LONG status) {
  IAgentNotifySinkEx* sink = server.sink;
  if (!sink) return;
  // The extra reference keeps the sink alive if it calls Unregister from inside RequestComplete,
  // because Unregister releases the stored reference.
  IAgentNotifySinkEx_AddRef(sink);
  log_line("notify RequestComplete %ld %ld", (long)id, (long)status);
  IAgentNotifySinkEx_RequestComplete(sink, id, status);
  IAgentNotifySinkEx_Release(sink);
}

static void voice_hook(const char* phrase);

/* The hook file: one instruction from the test. */
static void hook_poll(void) {
  // Only the first line of the file is used, and the file is deleted after reading, so each
  // instruction acts once. The test writes a new file for the next one.
  char path[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("VARN_STANDIN_HOOK", path, sizeof path);
  if (!n || n >= sizeof path) return;
  FILE* f = fopen(path, "r");
  if (!f) return;
  char line[512] = "";
  // An empty file leaves an empty line, which matches no instruction and does nothing.
  if (!fgets(line, sizeof line, f)) line[0] = 0;
  fclose(f);
  DeleteFileA(path);
  // Strips the line end so that "release" compares equal and the recognised phrase carries no
  // newline.
  line[strcspn(line, "\r\n")] = 0;
  long a = 0, b = 0, c = 0, d = 0;
  // All four numbers must parse. "click 3 1 200 150" calls Click(3, 1, 200, 150), with the second
  // number cast to short.
  if (!strncmp(line, "click ", 6) && sscanf(line + 6, "%ld %ld %ld %ld", &a, &b, &c, &d) == 4) {
    log_line("hook click %ld", a);
    if (server.sink) IAgentNotifySinkEx_Click(server.sink, a, (short)b, c, d);
  } else if (!strncmp(line, "command ", 8) && sscanf(line + 8, "%ld", &a) == 1) {
    log_line("hook command %ld", a);
    if (server.sink) IAgentNotifySinkEx_Command(server.sink, a, NULL);
  } else if (!strncmp(line, "recognize ", 10)) {
    // The rest of the line is passed on unchanged, spaces included. voice_hook decides whether
    // anyone hears it.
    voice_hook(line + 10);
  } else if (!strcmp(line, "release")) {
    log_line("hook release");
    // After this the head request goes on from the next tick.
    server.hold = 0;
  }
}

/* One step per tick: the first request starts, on the next tick it completes. */
static void CALLBACK tick(HWND window, UINT message, UINT_PTR id, DWORD time) {
  (void)window; (void)message; (void)id; (void)time;
  // The hook is polled on every tick, before the queue checks. Hook lines therefore work even with
  // no request or no sink, but only once some call has started the timer.
  hook_poll();
  // With no sink registered, requests stay queued. They go on once a sink registers.
  if (!server.request_count || !server.sink) return;
  request* r = &server.requests[0];
  // Under hold, a stopped head is still let through, so Stop can end a held request.
  if (server.hold && !r->stopped) return;
  // Each request takes two ticks: this one sends RequestStart and returns, and the next one sends
  // RequestComplete. Requests run one at a time in queue order. A request stopped before it
  // started skips RequestStart and completes with the failure status at once.
  if (!r->started && !r->stopped) {
    r->started = 1;
    LONG rid = r->id;
    log_line("notify RequestStart %ld", (long)rid);
    IAgentNotifySinkEx* sink = server.sink;
    IAgentNotifySinkEx_AddRef(sink);
    IAgentNotifySinkEx_RequestStart(sink, rid);
    IAgentNotifySinkEx_Release(sink);
    return;
  }
  LONG rid = r->id;
  // A stopped request completes with this fixed failure status; any other completes with 0.
  LONG status = r->stopped ? 0x80040213 : 0;
  // The entry leaves the queue before the sink is called. A Stop or new request made from inside
  // RequestComplete then works on the remaining queue, not on the finished entry.
  request_remove(0);
  sink_call_complete(rid, status);
}

static void tick_start(void) {
  // With a NULL window the WM_TIMER message goes to the calling thread's queue. tick therefore
  // runs only while that thread pumps messages, and never inside a request call.
  if (!server.timer) server.timer = SetTimer(NULL, 0, 50, tick);
}

// Every interface that this query hands out counts in server.refs. That includes the audio and
// property-sheet interfaces.
static HRESULT STDMETHODCALLTYPE server_query(IAgentEx* This, REFIID riid, void** out) {
  if (IsEqualIID(riid, &IID_IUnknown) || IsEqualIID(riid, &IID_IAgentEx) ||
      IsEqualIID(riid, &IID_IAgent) || IsEqualIID(riid, &IID_IDispatch)) {
    *out = This;
  } else if (IsEqualIID(riid, &IID_IAgentAudioOutputPropertiesEx) ||
             IsEqualIID(riid, &IID_IAgentAudioOutputProperties)) {
    *out = &server.audio;
  } else if (IsEqualIID(riid, &IID_IAgentPropertySheet)) {
    *out = &server.sheet;
  } else {
    *out = NULL;
    return E_NOINTERFACE;
  }
  server.refs++;
  return S_OK;
}
static ULONG STDMETHODCALLTYPE server_addref(IAgentEx* This) { (void)This; return ++server.refs; }
// At zero the timer stops and the object count drops. The static block is not freed; the next
// factory_create resets it.
static ULONG STDMETHODCALLTYPE server_release(IAgentEx* This) {
  (void)This;
  if (--server.refs == 0) {
    log_line("agent released");
    if (server.timer) KillTimer(NULL, server.timer);
    server.timer = 0;
    InterlockedDecrement(&dll_objects);
  }
  return server.refs;
}

static HRESULT STDMETHODCALLTYPE server_load(IAgentEx* This, VARIANT key, LONG* char_id,
                                             LONG* req_id) {
  (void)This;
  // A VT_EMPTY key loads "default" and skips the file check below. Other non-string variants are
  // refused.
  char file[MAX_PATH] = "default";
  if (V_VT(&key) == VT_BSTR) narrow(V_BSTR(&key), file, sizeof file);
  else if (V_VT(&key) != VT_EMPTY) return E_INVALIDARG;
  // A bare file name is looked for in the characters folder, as the server does.
  char found[MAX_PATH * 2] = "";
  // A name with no backslash and no colon is also tried under the Windows folder's msagent\chars.
  // found has room for twice MAX_PATH, for that folder plus the name.
  if (V_VT(&key) == VT_BSTR && !strchr(file, '\\') && !strchr(file, ':')) {
    GetWindowsDirectoryA(found, MAX_PATH);
    strcat(found, "\\msagent\\chars\\");
    strncat(found, file, MAX_PATH - 1);
  }
  // The load succeeds if either the name as given (relative to the current folder) or the
  // characters-folder path exists. For "x.acs" both are tried, and the load fails only if both are
  // missing.
  if (V_VT(&key) == VT_BSTR && GetFileAttributesA(file) == INVALID_FILE_ATTRIBUTES &&
      (!found[0] || GetFileAttributesA(found) == INVALID_FILE_ATTRIBUTES)) {
    log_line("agent Load %s failed", file);
    return 0x80070002;
  }
  // Takes the first free slot, reusing slots that Unload freed. When all 16 are used the result is
  // E_OUTOFMEMORY.
  character* c = NULL;
  for (int i = 0; i < MAX_CHARS && !c; i++)
    if (!server.chars[i].used) c = &server.chars[i];
  if (!c) return E_OUTOFMEMORY;
  memset(c, 0, sizeof *c);
  c->iface.lpVtbl = &character_vtbl;
  c->balloon.lpVtbl = &balloon_vtbl;
  c->commands.lpVtbl = &commands_vtbl;
  c->used = 1;
  c->id = ++server.next_char;
  // The stored file is the name as passed, not the resolved characters-folder path.
  strcpy(c->file, file);
  c->w = 128;
  c->h = 128;
  c->idle = 1;
  c->effects = 1;
  c->style = 1;
  c->auto_popup = 1;
  // The first character, id 1, gets 1100, so its first AddCommand returns 1101.
  c->next_command = 1000 + c->id * 100;
  *char_id = c->id;
  *req_id = request_add(c->id);
  log_line("agent Load %s -> %ld", file, (long)c->id);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE server_unload(IAgentEx* This, LONG char_id) {
  (void)This;
  character* c = char_find(char_id);
  // Logged before the id is checked, so unknown ids also appear in the log.
  log_line("agent Unload %ld", (long)char_id);
  if (!c) return E_INVALIDARG;
  // Only the slot is freed. Requests already queued for this character still run through the
  // timer.
  c->used = 0;
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE server_register(IAgentEx* This, IUnknown* unknown, LONG* id) {
  (void)This;
  IAgentNotifySinkEx* sink = NULL;
  if (!unknown || FAILED(IUnknown_QueryInterface(unknown, &IID_IAgentNotifySinkEx, (void**)&sink)))
    return E_NOINTERFACE;
  // A second Register replaces the first sink and releases it. Only the newest sink is notified.
  if (server.sink) IAgentNotifySinkEx_Release(server.sink);
  server.sink = sink;
  // The id is always 7, and Unregister accepts only that value.
  server.sink_id = 7;
  *id = server.sink_id;
  log_line("agent Register -> %ld", (long)*id);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE server_unregister(IAgentEx* This, LONG id) {
  (void)This;
  log_line("agent Unregister %ld", (long)id);
  if (!server.sink || id != server.sink_id) return E_INVALIDARG;
  IAgentNotifySinkEx_Release(server.sink);
  server.sink = NULL;
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE server_get_character_ex(IAgentEx* This, LONG id,
                                                         IAgentCharacterEx** out) {
  (void)This;
  character* c = char_find(id);
  *out = NULL;
  if (!c) return E_INVALIDARG;
  *out = &c->iface;
  // The character's interface adds to the server's count, not to any count of its own. Its
  // lifetime is the server's.
  server.refs++;
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE server_get_version(IAgentEx* This, short* major, short* minor) {
  (void)This;
  *major = 2;
  *minor = 0;
  log_line("agent GetVersion");
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE audio_query(IAgentAudioOutputPropertiesEx* This, REFIID riid,
                                             void** out) {
  (void)This;
  // Delegates to the server, so QueryInterface from here can return any of the server's
  // interfaces.
  return server_query(&server.iface, riid, out);
}
static ULONG STDMETHODCALLTYPE audio_addref(IAgentAudioOutputPropertiesEx* This) {
  (void)This;
  return server_addref(&server.iface);
}
static ULONG STDMETHODCALLTYPE audio_release(IAgentAudioOutputPropertiesEx* This) {
  (void)This;
  return server_release(&server.iface);
}
static HRESULT STDMETHODCALLTYPE audio_status(IAgentAudioOutputPropertiesEx* This, LONG* status) {
  (void)This;
  *status = 0;
  log_line("agent GetStatus");
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE sheet_query(IAgentPropertySheet* This, REFIID riid, void** out) {
  (void)This;
  return server_query(&server.iface, riid, out);
}
static ULONG STDMETHODCALLTYPE sheet_addref(IAgentPropertySheet* This) {
  (void)This;
  return server_addref(&server.iface);
}
static ULONG STDMETHODCALLTYPE sheet_release(IAgentPropertySheet* This) {
  (void)This;
  return server_release(&server.iface);
}
static HRESULT STDMETHODCALLTYPE sheet_set_visible(IAgentPropertySheet* This, LONG visible) {
  (void)This;
  server.sheet_visible = visible;
  log_line("sheet SetVisible %ld", (long)visible);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE sheet_get_position(IAgentPropertySheet* This, LONG* x, LONG* y) {
  (void)This;
  *x = 100;
  *y = 50;
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE sheet_get_size(IAgentPropertySheet* This, LONG* w, LONG* h) {
  (void)This;
  *w = 400;
  *h = 300;
  return S_OK;
}

/* ------------------------------------------------------------------ characters */

#define SELF(This) CHAR_OF(This, iface)

// Gives the character's own interface, its balloon or its commands. Each of them adds to
// server.refs.
static HRESULT STDMETHODCALLTYPE char_query(IAgentCharacterEx* This, REFIID riid, void** out) {
  character* c = SELF(This);
  if (IsEqualIID(riid, &IID_IUnknown) || IsEqualIID(riid, &IID_IAgentCharacterEx) ||
      IsEqualIID(riid, &IID_IAgentCharacter) || IsEqualIID(riid, &IID_IDispatch)) {
    *out = This;
  } else if (IsEqualIID(riid, &IID_IAgentBalloonEx) || IsEqualIID(riid, &IID_IAgentBalloon)) {
    *out = &c->balloon;
  } else if (IsEqualIID(riid, &IID_IAgentCommandsEx) || IsEqualIID(riid, &IID_IAgentCommands)) {
    *out = &c->commands;
  } else {
    *out = NULL;
    return E_NOINTERFACE;
  }
  server.refs++;
  return S_OK;
}
static ULONG STDMETHODCALLTYPE char_addref(IAgentCharacterEx* This) {
  (void)This;
  // Counts on the server, matching char_release, which releases the server.
  return ++server.refs;
}
static ULONG STDMETHODCALLTYPE char_release(IAgentCharacterEx* This) {
  (void)This;
  return server_release(&server.iface);
}
static HRESULT STDMETHODCALLTYPE char_get_visible(IAgentCharacterEx* This, LONG* v) {
  *v = SELF(This)->visible;
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE char_set_position(IAgentCharacterEx* This, LONG x, LONG y) {
  SELF(This)->x = x;
  SELF(This)->y = y;
  log_line("char %ld SetPosition %ld,%ld", (long)SELF(This)->id, (long)x, (long)y);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE char_get_position(IAgentCharacterEx* This, LONG* x, LONG* y) {
  *x = SELF(This)->x;
  *y = SELF(This)->y;
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE char_set_size(IAgentCharacterEx* This, LONG w, LONG h) {
  SELF(This)->w = w;
  SELF(This)->h = h;
  log_line("char %ld SetSize %ld,%ld", (long)SELF(This)->id, (long)w, (long)h);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE char_get_size(IAgentCharacterEx* This, LONG* w, LONG* h) {
  *w = SELF(This)->w;
  *h = SELF(This)->h;
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE char_original_size(IAgentCharacterEx* This, LONG* w, LONG* h) {
  (void)This;
  *w = 128;
  *h = 128;
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE char_tts_speed(IAgentCharacterEx* This, LONG* v) {
  (void)This;
  *v = 150;
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE char_tts_pitch(IAgentCharacterEx* This, short* v) {
  (void)This;
  *v = 60;
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE char_set_idle(IAgentCharacterEx* This, LONG on) {
  SELF(This)->idle = on;
  log_line("char %ld SetIdleOn %ld", (long)SELF(This)->id, (long)on);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE char_get_idle(IAgentCharacterEx* This, LONG* on) {
  *on = SELF(This)->idle;
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE char_set_effects(IAgentCharacterEx* This, LONG on) {
  SELF(This)->effects = on;
  log_line("char %ld SetSoundEffectsOn %ld", (long)SELF(This)->id, (long)on);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE char_get_effects(IAgentCharacterEx* This, LONG* on) {
  *on = SELF(This)->effects;
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE char_play(IAgentCharacterEx* This, BSTR name, LONG* req) {
  char text[256];
  narrow(name, text, sizeof text);
  // Only "wave", "greet" and "idle" are accepted, compared without regard to case. Any other name
  // fails at once and queues nothing.
  if (_stricmp(text, "wave") && _stricmp(text, "greet") && _stricmp(text, "idle")) {
    log_line("char %ld Play %s failed", (long)SELF(This)->id, text);
    return E_INVALIDARG;
  }
  *req = request_add(SELF(This)->id);
  log_line("char %ld Play %s -> %ld", (long)SELF(This)->id, text, (long)*req);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE char_stop(IAgentCharacterEx* This, LONG req) {
  log_line("char %ld Stop %ld", (long)SELF(This)->id, (long)req);
  // Only marks the matching request. It completes later on the timer with the failure status, even
  // if RequestStart was already sent. Unknown ids are ignored and still give S_OK.
  for (int i = 0; i < server.request_count; i++)
    if (server.requests[i].id == req) server.requests[i].stopped = 1;
  return S_OK;
}
// The types argument is only logged. Every queued request of this character is marked.
static HRESULT STDMETHODCALLTYPE char_stop_all(IAgentCharacterEx* This, LONG types) {
  log_line("char %ld StopAll %ld", (long)SELF(This)->id, (long)types);
  for (int i = 0; i < server.request_count; i++)
    if (server.requests[i].char_id == SELF(This)->id) server.requests[i].stopped = 1;
  return S_OK;
}
// The argument is only logged. The wait is queued like any other request.
static HRESULT STDMETHODCALLTYPE char_wait(IAgentCharacterEx* This, LONG on, LONG* req) {
  *req = request_add(SELF(This)->id);
  log_line("char %ld Wait %ld", (long)SELF(This)->id, (long)on);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE char_show(IAgentCharacterEx* This, LONG fast, LONG* req) {
  // Visibility changes at once, before the request completes, so GetVisible already reports 1
  // right after Show.
  SELF(This)->visible = 1;
  *req = request_add(SELF(This)->id);
  log_line("char %ld Show fast=%ld -> %ld", (long)SELF(This)->id, (long)fast, (long)*req);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE char_hide(IAgentCharacterEx* This, LONG fast, LONG* req) {
  SELF(This)->visible = 0;
  *req = request_add(SELF(This)->id);
  log_line("char %ld Hide fast=%ld -> %ld", (long)SELF(This)->id, (long)fast, (long)*req);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE char_speak(IAgentCharacterEx* This, BSTR text, BSTR url,
                                            LONG* req) {
  char t[1024], u[MAX_PATH];
  narrow(text, t, sizeof t);
  narrow(url, u, sizeof u);
  *req = request_add(SELF(This)->id);
  // url is empty when it was null or empty, and then the line leaves out the url part.
  if (u[0])
    log_line("char %ld Speak [%s] url=%s -> %ld", (long)SELF(This)->id, t, u, (long)*req);
  else
    log_line("char %ld Speak [%s] -> %ld", (long)SELF(This)->id, t, (long)*req);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE char_think(IAgentCharacterEx* This, BSTR text, LONG* req) {
  char t[1024];
  narrow(text, t, sizeof t);
  *req = request_add(SELF(This)->id);
  log_line("char %ld Think [%s] -> %ld", (long)SELF(This)->id, t, (long)*req);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE char_move_to(IAgentCharacterEx* This, short x, short y,
                                              LONG speed, LONG* req) {
  // The target is stored at once, so GetPosition reports it before the move completes.
  SELF(This)->x = x;
  SELF(This)->y = y;
  *req = request_add(SELF(This)->id);
  log_line("char %ld MoveTo %d,%d speed=%ld -> %ld", (long)SELF(This)->id, x, y, (long)speed,
           (long)*req);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE char_gesture_at(IAgentCharacterEx* This, short x, short y,
                                                 LONG* req) {
  *req = request_add(SELF(This)->id);
  log_line("char %ld GestureAt %d,%d -> %ld", (long)SELF(This)->id, x, y, (long)*req);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE char_show_popup(IAgentCharacterEx* This, short x, short y) {
  log_line("char %ld ShowPopupMenu %d,%d", (long)SELF(This)->id, x, y);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE char_set_auto_popup(IAgentCharacterEx* This, LONG on) {
  SELF(This)->auto_popup = on;
  log_line("char %ld SetAutoPopupMenu %ld", (long)SELF(This)->id, (long)on);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE char_get_active(IAgentCharacterEx* This, short* state) {
  (void)This;
  *state = 1;
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE char_set_language(IAgentCharacterEx* This, LONG id) {
  SELF(This)->langid = id;
  log_line("char %ld SetLanguageID 0x%04lx", (long)SELF(This)->id, (long)id);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE char_get_language(IAgentCharacterEx* This, LONG* id) {
  *id = SELF(This)->langid;
  return S_OK;
}
/* No text-to-speech engine here: the program then chooses the language. */
static HRESULT STDMETHODCALLTYPE char_get_tts_mode(IAgentCharacterEx* This, BSTR* mode) {
  (void)This;
  *mode = NULL;
  return E_FAIL;
}

static HRESULT STDMETHODCALLTYPE balloon_query(IAgentBalloonEx* This, REFIID riid, void** out) {
  // The balloon has no reference count of its own. It borrows the character's, and so in the end
  // the server's.
  return char_query(&CHAR_OF(This, balloon)->iface, riid, out);
}
static ULONG STDMETHODCALLTYPE balloon_addref(IAgentBalloonEx* This) {
  return char_addref(&CHAR_OF(This, balloon)->iface);
}
static ULONG STDMETHODCALLTYPE balloon_release(IAgentBalloonEx* This) {
  return char_release(&CHAR_OF(This, balloon)->iface);
}
static HRESULT STDMETHODCALLTYPE balloon_set_style(IAgentBalloonEx* This, LONG style) {
  CHAR_OF(This, balloon)->style = style;
  log_line("char %ld SetStyle 0x%lx", (long)CHAR_OF(This, balloon)->id, (long)style);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE balloon_get_style(IAgentBalloonEx* This, LONG* style) {
  *style = CHAR_OF(This, balloon)->style;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE commands_query(IAgentCommandsEx* This, REFIID riid, void** out) {
  return char_query(&CHAR_OF(This, commands)->iface, riid, out);
}
static ULONG STDMETHODCALLTYPE commands_addref(IAgentCommandsEx* This) {
  return char_addref(&CHAR_OF(This, commands)->iface);
}
static ULONG STDMETHODCALLTYPE commands_release(IAgentCommandsEx* This) {
  return char_release(&CHAR_OF(This, commands)->iface);
}
// The voice text is ignored and the caption is only logged, not stored. Ids per character rise
// from next_command + 1.
static HRESULT STDMETHODCALLTYPE commands_add(IAgentCommandsEx* This, BSTR caption, BSTR voice,
                                              LONG enabled, LONG visible, LONG* id) {
  (void)voice;
  char text[256];
  narrow(caption, text, sizeof text);
  character* c = CHAR_OF(This, commands);
  *id = ++c->next_command;
  log_line("char %ld AddCommand %s enabled=%ld visible=%ld -> %ld", (long)c->id, text,
           (long)enabled, (long)visible, (long)*id);
  return S_OK;
}

/* ------------------------------------------------------------------ voice commands */

typedef struct voice_object {
  // One heap object carries the command interface, the attributes and the menu. All three share
  // refs, so a menu handed out keeps the whole object alive.
  IVoiceCmd iface;
  IVCmdAttributes attributes;
  IVCmdMenu menu;
  LONG refs;
  IVCmdNotifySink* sink;
  DWORD enabled, awake;
  // menu_alive: a menu was created and not yet released. menu_active: set by Activate and cleared
  // by Deactivate.
  int menu_alive, menu_active;
  HWND menu_window;
} voice_object;

// The most recently created voice object. Recognize lines go only to it, and it is cleared when
// that object is freed.
static voice_object* voice_current = NULL;
static IVoiceCmdVtbl voice_vtbl;
static IVCmdAttributesVtbl attributes_vtbl;
static IVCmdMenuVtbl menu_vtbl;

#define VOICE_OF(p, member) ((voice_object*)((char*)(p)-offsetof(voice_object, member)))

// Takes a phrase from a recognize hook line. The phrase is dropped unless this object has a sink
// and a live menu; the menu need not be active.
static void voice_hook(const char* phrase) {
  log_line("hook recognize %s", phrase);
  voice_object* v = voice_current;
  if (!v || !v->sink || !v->menu_alive) return;
  WCHAR wide[256];
  // Phrases longer than 255 characters are cut, and wide[255] keeps the cut text terminated.
  MultiByteToWideChar(CP_ACP, 0, phrase, -1, wide, 256);
  wide[255] = 0;
  // The name is passed all zero. The sink receives only the phrase text as the last argument.
  vcmd_name name;
  memset(&name, 0, sizeof name);
  IVCmdNotifySink* sink = v->sink;
  sink->lpVtbl->AddRef(sink);
  sink->lpVtbl->CommandRecognize(sink, 1, &name, 0, 0, NULL, 0, NULL, wide);
  sink->lpVtbl->Release(sink);
}

static HRESULT STDMETHODCALLTYPE voice_query(IVoiceCmd* This, REFIID riid, void** out) {
  voice_object* v = VOICE_OF(This, iface);
  if (IsEqualIID(riid, &IID_IUnknown) || IsEqualIID(riid, &VCMD_IID_VOICECMD)) {
    *out = &v->iface;
  } else if (IsEqualIID(riid, &VCMD_IID_ATTRIBUTES)) {
    *out = &v->attributes;
  } else {
    *out = NULL;
    return E_NOINTERFACE;
  }
  v->refs++;
  return S_OK;
}
static ULONG STDMETHODCALLTYPE voice_addref(IVoiceCmd* This) {
  return ++VOICE_OF(This, iface)->refs;
}
// At zero the held sink is released, voice_current is cleared if it points here, and the memory is
// freed. Any menu pointer still held is then invalid.
static ULONG STDMETHODCALLTYPE voice_release(IVoiceCmd* This) {
  voice_object* v = VOICE_OF(This, iface);
  LONG refs = --v->refs;
  if (refs == 0) {
    log_line("voice released");
    if (v->sink) v->sink->lpVtbl->Release(v->sink);
    if (voice_current == v) voice_current = NULL;
    HeapFree(GetProcessHeap(), 0, v);
    InterlockedDecrement(&dll_objects);
  }
  return refs;
}
// Registers the notification sink.
static HRESULT STDMETHODCALLTYPE voice_register(IVoiceCmd* This, const WCHAR* site, IUnknown* unk,
                                                GUID iid, DWORD flags, void* info) {
  (void)flags; (void)info;
  voice_object* v = VOICE_OF(This, iface);
  char s[64];
  narrow(site, s, sizeof s);
  IVCmdNotifySink* sink = NULL;
  // The sink is queried with the interface id the caller passes, not a fixed one. Whatever comes
  // back is stored as the notification sink.
  if (!unk || FAILED(unk->lpVtbl->QueryInterface(unk, &iid, (void**)&sink)) || !sink)
    return E_NOINTERFACE;
  // A new Register releases the earlier sink.
  if (v->sink) v->sink->lpVtbl->Release(v->sink);
  v->sink = sink;
  log_line("voice Register %s", s);
  return S_OK;
}
// Returns the one embedded menu every time and adds one reference for it. name must not be null,
// because its fields are read.
static HRESULT STDMETHODCALLTYPE voice_menu_create(IVoiceCmd* This, const vcmd_name* name,
                                                   const vcmd_language* language, DWORD flags,
                                                   IVCmdMenu** menu) {
  (void)language; (void)flags;
  voice_object* v = VOICE_OF(This, iface);
  char app[64], state[64];
  narrow(name->application, app, sizeof app);
  narrow(name->state, state, sizeof state);
  v->menu_alive = 1;
  v->refs++;
  *menu = &v->menu;
  log_line("voice MenuCreate %s %s", app, state);
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE attributes_query(IVCmdAttributes* This, REFIID riid, void** out) {
  return voice_query(&VOICE_OF(This, attributes)->iface, riid, out);
}
static ULONG STDMETHODCALLTYPE attributes_addref(IVCmdAttributes* This) {
  return voice_addref(&VOICE_OF(This, attributes)->iface);
}
static ULONG STDMETHODCALLTYPE attributes_release(IVCmdAttributes* This) {
  return voice_release(&VOICE_OF(This, attributes)->iface);
}
static HRESULT STDMETHODCALLTYPE attributes_awake_get(IVCmdAttributes* This, DWORD* awake) {
  *awake = VOICE_OF(This, attributes)->awake;
  // Returns the last value set, zero until AwakeStateSet.
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE attributes_awake_set(IVCmdAttributes* This, DWORD awake) {
  VOICE_OF(This, attributes)->awake = awake;
  log_line("voice AwakeStateSet %lu", (unsigned long)awake);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE attributes_enabled_get(IVCmdAttributes* This, DWORD* on) {
  *on = VOICE_OF(This, attributes)->enabled;
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE attributes_enabled_set(IVCmdAttributes* This, DWORD on) {
  VOICE_OF(This, attributes)->enabled = on;
  log_line("voice EnabledSet %lu", (unsigned long)on);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE attributes_mode_set(IVCmdAttributes* This, GUID mode) {
  (void)This;
  // Only the first field of the mode GUID is logged, e.g. 100 or 101 for the modes enum_next hands
  // out.
  log_line("voice SRModeSet %lu", (unsigned long)mode.Data1);
  return S_OK;
}

// The menu's query can only give the menu itself. Its count goes to the shared refs.
static HRESULT STDMETHODCALLTYPE menu_query(IVCmdMenu* This, REFIID riid, void** out) {
  voice_object* v = VOICE_OF(This, menu);
  if (IsEqualIID(riid, &IID_IUnknown) || IsEqualIID(riid, &VCMD_IID_MENU)) {
    *out = This;
    v->refs++;
    return S_OK;
  }
  *out = NULL;
  return E_NOINTERFACE;
}
static ULONG STDMETHODCALLTYPE menu_addref(IVCmdMenu* This) {
  return voice_addref(&VOICE_OF(This, menu)->iface);
}
static ULONG STDMETHODCALLTYPE menu_release(IVCmdMenu* This) {
  voice_object* v = VOICE_OF(This, menu);
  log_line("voice MenuRelease");
  // Any Release through the menu interface clears menu_alive, whatever count remains. From then on
  // recognize lines are dropped.
  v->menu_alive = 0;
  return voice_release(&v->iface);
}
static HRESULT STDMETHODCALLTYPE menu_activate(IVCmdMenu* This, HWND window, DWORD flags) {
  (void)flags;
  voice_object* v = VOICE_OF(This, menu);
  v->menu_active = 1;
  v->menu_window = window;
  log_line("voice Activate");
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE menu_deactivate(IVCmdMenu* This) {
  VOICE_OF(This, menu)->menu_active = 0;
  log_line("voice Deactivate");
  return S_OK;
}
// The data is read as one wide string. first, count and flags are ignored.
static HRESULT STDMETHODCALLTYPE menu_set(IVCmdMenu* This, DWORD first, DWORD count,
                                          vcmd_data data, DWORD flags) {
  (void)This; (void)first; (void)count; (void)flags;
  char text[2048] = "";
  if (data.data) narrow((const WCHAR*)data.data, text, sizeof text);
  // Line breaks become '|' so the whole phrase list fits on one log line: "open\r\nclose" is
  // logged as [open||close].
  for (char* p = text; *p; p++) {
    if (*p == '\r') *p = '|';
    if (*p == '\n') *p = '|';
  }
  log_line("voice Set [%s]", text);
  return S_OK;
}

/* The engine modes: two. */
typedef struct mode_enum {
  ISREnum iface;
  LONG refs;
  // Index of the next mode to hand out, 0 or 1, and 2 once exhausted.
  int next;
} mode_enum;
static ISREnumVtbl enum_vtbl;

static HRESULT STDMETHODCALLTYPE enum_query(ISREnum* This, REFIID riid, void** out) {
  if (IsEqualIID(riid, &IID_IUnknown) || IsEqualIID(riid, &VCMD_IID_SRENUM)) {
    *out = This;
    ((mode_enum*)This)->refs++;
    return S_OK;
  }
  *out = NULL;
  return E_NOINTERFACE;
}
static ULONG STDMETHODCALLTYPE enum_addref(ISREnum* This) { return ++((mode_enum*)This)->refs; }
static ULONG STDMETHODCALLTYPE enum_release(ISREnum* This) {
  mode_enum* e = (mode_enum*)This;
  LONG refs = --e->refs;
  if (!refs) {
    HeapFree(GetProcessHeap(), 0, e);
    InterlockedDecrement(&dll_objects);
  }
  return refs;
}
// Hands out at most one mode per call, whatever count asks for. The first call gives mode 100, the
// second mode 101, and any further call S_FALSE with nothing fetched.
static HRESULT STDMETHODCALLTYPE enum_next(ISREnum* This, ULONG count, vcmd_mode_info* out,
                                           ULONG* fetched) {
  mode_enum* e = (mode_enum*)This;
  static const WCHAR* const makers[] = {L"Test Voice Works", L"Second Engines"};
  static const WCHAR* const products[] = {L"Listener One", L"Listener Two"};
  if (fetched) *fetched = 0;
  // A zero count or an exhausted enumerator returns S_FALSE with fetched set to 0, and out is left
  // untouched.
  if (!count || e->next >= 2) return S_FALSE;
  memset(out, 0, sizeof *out);
  out->mode_id.Data1 = 100 + e->next;
  lstrcpynW(out->manufacturer, makers[e->next], 262);
  lstrcpynW(out->product, products[e->next], 262);
  e->next++;
  if (fetched) *fetched = 1;
  return S_OK;
}

/* ------------------------------------------------------------------ class factories */

typedef struct factory {
  // iface is first, so factory_create casts IClassFactory* to factory*.
  IClassFactory iface;
  int kind;  /* 0 agent server, 1 voice commands, 2 mode enumerator */
} factory;

static HRESULT STDMETHODCALLTYPE factory_query(IClassFactory* This, REFIID riid, void** out) {
  if (IsEqualIID(riid, &IID_IUnknown) || IsEqualIID(riid, &IID_IClassFactory)) {
    *out = This;
    return S_OK;
  }
  *out = NULL;
  return E_NOINTERFACE;
}
// The factories are static and never freed, so the counts are fixed values that track nothing.
static ULONG STDMETHODCALLTYPE factory_addref(IClassFactory* This) { (void)This; return 2; }
static ULONG STDMETHODCALLTYPE factory_release(IClassFactory* This) { (void)This; return 1; }
static HRESULT STDMETHODCALLTYPE factory_lock(IClassFactory* This, BOOL lock) {
  (void)This; (void)lock;
  return S_OK;
}

// Runs once per process. Each table is first filled with the not-implemented stub, then only the
// listed slots are overwritten, so every other method returns E_NOTIMPL.
static void vtables_init(void) {
  static int done = 0;
  if (done) return;
  done = 1;
  vtable_fill(&server_vtbl, sizeof server_vtbl);
  server_vtbl.QueryInterface = server_query;
  server_vtbl.AddRef = server_addref;
  server_vtbl.Release = server_release;
  server_vtbl.Load = server_load;
  server_vtbl.Unload = server_unload;
  server_vtbl.Register = server_register;
  server_vtbl.Unregister = server_unregister;
  server_vtbl.GetCharacterEx = server_get_character_ex;
  server_vtbl.GetVersion = server_get_version;
  vtable_fill(&audio_vtbl, sizeof audio_vtbl);
  audio_vtbl.QueryInterface = audio_query;
  audio_vtbl.AddRef = audio_addref;
  audio_vtbl.Release = audio_release;
  audio_vtbl.GetStatus = audio_status;
  vtable_fill(&sheet_vtbl, sizeof sheet_vtbl);
  sheet_vtbl.QueryInterface = sheet_query;
  sheet_vtbl.AddRef = sheet_addref;
  sheet_vtbl.Release = sheet_release;
  sheet_vtbl.SetVisible = sheet_set_visible;
  sheet_vtbl.GetPosition = sheet_get_position;
  sheet_vtbl.GetSize = sheet_get_size;
  vtable_fill(&character_vtbl, sizeof character_vtbl);
  character_vtbl.QueryInterface = char_query;
  character_vtbl.AddRef = char_addref;
  character_vtbl.Release = char_release;
  character_vtbl.GetVisible = char_get_visible;
  character_vtbl.SetPosition = char_set_position;
  character_vtbl.GetPosition = char_get_position;
  character_vtbl.SetSize = char_set_size;
  character_vtbl.GetSize = char_get_size;
  character_vtbl.GetOriginalSize = char_original_size;
  character_vtbl.GetTTSSpeed = char_tts_speed;
  character_vtbl.GetTTSPitch = char_tts_pitch;
  character_vtbl.SetIdleOn = char_set_idle;
  character_vtbl.GetIdleOn = char_get_idle;
  character_vtbl.SetSoundEffectsOn = char_set_effects;
  character_vtbl.GetSoundEffectsOn = char_get_effects;
  character_vtbl.Play = char_play;
  character_vtbl.Stop = char_stop;
  character_vtbl.StopAll = char_stop_all;
  character_vtbl.Wait = char_wait;
  character_vtbl.Show = char_show;
  character_vtbl.Hide = char_hide;
  character_vtbl.Speak = char_speak;
  character_vtbl.Think = char_think;
  character_vtbl.MoveTo = char_move_to;
  character_vtbl.GestureAt = char_gesture_at;
  character_vtbl.ShowPopupMenu = char_show_popup;
  character_vtbl.SetAutoPopupMenu = char_set_auto_popup;
  character_vtbl.GetActive = char_get_active;
  character_vtbl.SetLanguageID = char_set_language;
  character_vtbl.GetLanguageID = char_get_language;
  character_vtbl.GetTTSModeID = char_get_tts_mode;
  vtable_fill(&balloon_vtbl, sizeof balloon_vtbl);
  balloon_vtbl.QueryInterface = balloon_query;
  balloon_vtbl.AddRef = balloon_addref;
  balloon_vtbl.Release = balloon_release;
  balloon_vtbl.SetStyle = balloon_set_style;
  balloon_vtbl.GetStyle = balloon_get_style;
  vtable_fill(&commands_vtbl, sizeof commands_vtbl);
  commands_vtbl.QueryInterface = commands_query;
  commands_vtbl.AddRef = commands_addref;
  commands_vtbl.Release = commands_release;
  commands_vtbl.Add = commands_add;
  vtable_fill(&voice_vtbl, sizeof voice_vtbl);
  voice_vtbl.QueryInterface = voice_query;
  voice_vtbl.AddRef = voice_addref;
  voice_vtbl.Release = voice_release;
  voice_vtbl.Register = voice_register;
  voice_vtbl.MenuCreate = voice_menu_create;
  vtable_fill(&attributes_vtbl, sizeof attributes_vtbl);
  attributes_vtbl.QueryInterface = attributes_query;
  attributes_vtbl.AddRef = attributes_addref;
  attributes_vtbl.Release = attributes_release;
  attributes_vtbl.AwakeStateGet = attributes_awake_get;
  attributes_vtbl.AwakeStateSet = attributes_awake_set;
  attributes_vtbl.EnabledGet = attributes_enabled_get;
  attributes_vtbl.EnabledSet = attributes_enabled_set;
  attributes_vtbl.SRModeSet = attributes_mode_set;
  vtable_fill(&menu_vtbl, sizeof menu_vtbl);
  menu_vtbl.QueryInterface = menu_query;
  menu_vtbl.AddRef = menu_addref;
  menu_vtbl.Release = menu_release;
  menu_vtbl.Activate = menu_activate;
  menu_vtbl.Deactivate = menu_deactivate;
  menu_vtbl.Set = menu_set;
  vtable_fill(&enum_vtbl, sizeof enum_vtbl);
  enum_vtbl.QueryInterface = enum_query;
  enum_vtbl.AddRef = enum_addref;
  enum_vtbl.Release = enum_release;
  enum_vtbl.Next = enum_next;
}

static HRESULT STDMETHODCALLTYPE factory_create(IClassFactory* This, IUnknown* outer, REFIID riid,
                                                void** out) {
  *out = NULL;
  // Aggregation is refused for every kind.
  if (outer) return CLASS_E_NOAGGREGATION;
  vtables_init();
  factory* f = (factory*)This;
  if (f->kind == 0) {
    // The server is a single object: creation with refs at zero resets all characters, requests,
    // sink and timer state. Creation while references exist returns the same server.
    if (server.refs == 0) {
      memset(&server, 0, sizeof server);
      server.iface.lpVtbl = &server_vtbl;
      server.audio.lpVtbl = &audio_vtbl;
      server.sheet.lpVtbl = &sheet_vtbl;
      // Any value of VARN_STANDIN_HOLD, not only 1, turns hold on, because only the variable's
      // presence is tested.
      server.hold = GetEnvironmentVariableA("VARN_STANDIN_HOLD", NULL, 0) > 0;
      InterlockedIncrement(&dll_objects);
      log_line("agent created");
    }
    // The temporary reference plus the query's reference, minus the release, leaves the caller one
    // reference on success. On failure for a fresh server the count goes from 1 back to 0, and the
    // release logs "agent released" and undoes the object count.
    server.refs++;
    HRESULT hr = server_query(&server.iface, riid, out);
    server_release(&server.iface);
    return hr;
  }
  if (f->kind == 1) {
    // Each call makes a new, zeroed voice object, so enabled and awake start at 0.
    voice_object* v = (voice_object*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof *v);
    if (!v) return E_OUTOFMEMORY;
    v->iface.lpVtbl = &voice_vtbl;
    v->attributes.lpVtbl = &attributes_vtbl;
    v->menu.lpVtbl = &menu_vtbl;
    v->refs = 1;
    // The newest object takes over recognize lines from any earlier one.
    voice_current = v;
    InterlockedIncrement(&dll_objects);
    // Starts the timer so hook lines are polled even when no agent request was ever made.
    tick_start();
    log_line("voice created");
    // Same pattern as the server: refs of 1, plus 1 from the query, minus 1 from the release. A
    // failed query frees the object at once.
    HRESULT hr = voice_query(&v->iface, riid, out);
    voice_release(&v->iface);
    return hr;
  }
  // Any other kind makes a fresh mode enumerator that starts at the first mode.
  mode_enum* e = (mode_enum*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof *e);
  if (!e) return E_OUTOFMEMORY;
  e->iface.lpVtbl = &enum_vtbl;
  e->refs = 1;
  InterlockedIncrement(&dll_objects);
  HRESULT hr = enum_query(&e->iface, riid, out);
  enum_release(&e->iface);
  return hr;
}

static IClassFactoryVtbl factory_vtbl = {factory_query, factory_addref, factory_release,
                                         factory_create, factory_lock};
// Indexed by kind: 0 agent server, 1 voice commands, 2 mode enumerator.
static factory factories[3] = {{{&factory_vtbl}, 0}, {{&factory_vtbl}, 1}, {{&factory_vtbl}, 2}};

__declspec(dllexport) HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
  int kind = -1;
  // Maps each of the three class ids to its factory. Any other class id gets
  // CLASS_E_CLASSNOTAVAILABLE.
  if (IsEqualCLSID(clsid, &CLSID_AgentServer)) kind = 0;
  else if (IsEqualCLSID(clsid, &VCMD_CLSID_VCMD)) kind = 1;
  else if (IsEqualCLSID(clsid, &VCMD_CLSID_SRENUMERATOR)) kind = 2;
  *out = NULL;
  if (kind < 0) return CLASS_E_CLASSNOTAVAILABLE;
  return factory_query(&factories[kind].iface, riid, out);
}

__declspec(dllexport) HRESULT WINAPI DllCanUnloadNow(void) {
  // S_OK only when no server, voice object or enumerator is alive.
  return dll_objects ? S_FALSE : S_OK;
}
