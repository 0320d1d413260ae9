/*
 * Drives the platform voice-command recogniser through COM. /vcmd on creates the recogniser,
 * registers a notification sink, marks it enabled and awake, creates one command menu and hands it
 * vcmd_phrases. /vcadd and /vcrem edit that list and refill the menu, and each refill activates
 * the menu only while a window of this process is in the foreground. On a recognised phrase the
 * sink stores the text for $vc and raises the VCMD event from a line ":nick VCMD :phrase". The
 * file-scope COM pointers and flags are shared state that release_all resets together.
 */
#include "remote/voice.h"

#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "core/script_events.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "irc/parser.h"
#include "irc/server.h"
#include "remote/agent.h"
#include "remote/voice_interfaces.h"
#include "script/command.h"
#include "script/command_args.h"
#include "script/id_state.h"
#include "script/id_text.h"
#include "ui/colours.h"

// Independent of the recogniser: the list is kept across /vcmd off and freed only by vcmd_shutdown
// or /vcmd -c.
line_list* vcmd_phrases = nullptr;

namespace {

enum {
  STR_VCMD_ON = 5921, STR_VCMD_OFF = 5922, STR_VCMD_FAILED = 5923, STR_VCMD_ASLEEP = 5924,
  STR_VCMD_AWAKE = 5925, STR_VCMD_UNABLE = 5926, STR_VCMD_UPDATED = 5927,
  STR_VCMD_NO_CHANGE = 5928, STR_VCMD_LIST = 5929, STR_VCMD_LIST_EMPTY = 5930,
};

// start fills these in the order recogniser, sink, attributes, menu. release_all releases
// whichever of them exist and nulls all of them.
IVoiceCmd* vcmd_voice = nullptr;
IVCmdAttributes* vcmd_attributes = nullptr;
IVCmdMenu* vcmd_menu = nullptr;
int vcmd_on = 0;
// 1 while the menu is activated. It is cleared on deactivation and by release_all.
int vcmd_active = 0;
// The maker and product of the mode last chosen by engine_select, as "maker, product".
char vcmd_description[TEXT_MAX] = "";
// The last recognised command text, read by $vc. It is emptied at the start of each recognition.
char vcmd_event_text[TEXT_MAX] = "";

// ---------------------------------------------------------------- the notification sink

struct vcmd_sink_rec {
  // Must stay the first member, because the record is handed to the recogniser as an
  // IVCmdNotifySink, whose layout is a single vtable pointer.
  const IVCmdNotifySinkVtbl* vtbl;
  // Starts at 1, for the reference held in vcmd_sink.
  LONG refs;
};
vcmd_sink_rec* vcmd_sink = nullptr;

// Answers only IUnknown and the sink interface, both with the same record, and counts one
// reference per successful answer.
HRESULT STDMETHODCALLTYPE sink_query(IVCmdNotifySink* self, REFIID riid, void** out) {
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, VCMD_IID_NOTIFY_SINK)) {
    *out = self;
    reinterpret_cast<vcmd_sink_rec*>(self)->refs++;
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}
ULONG STDMETHODCALLTYPE sink_addref(IVCmdNotifySink* self) {
  return ++reinterpret_cast<vcmd_sink_rec*>(self)->refs;
}
// Frees the record when the count reaches zero. The returned count is clamped at zero.
ULONG STDMETHODCALLTYPE sink_release(IVCmdNotifySink* self) {
  auto* rec = reinterpret_cast<vcmd_sink_rec*>(self);
  LONG refs = --rec->refs;
  if (refs <= 0) free(rec);
  return refs < 0 ? 0 : refs;
}

// The window a recognised command belongs to: the focused one, or the window of the focused
// control, or the Status window.
HWND recognise_target() {
  HWND focus = GetFocus();
  if (focus && window_find_by_hwnd(focus)) return focus;
  // Walks up from a focused control, such as an edit box inside a known window, to the first
  // ancestor that is a known window.
  if (focus) {
    for (HWND parent = GetParent(focus); parent; parent = GetParent(parent))
      if (window_find_by_hwnd(parent)) return parent;
  }
  return status_window;
}

// Only the final command argument is used. $vc keeps the phrase even when remote_enabled() is
// false, but the VCMD event is raised only for a non-empty phrase while remote is enabled.
HRESULT STDMETHODCALLTYPE sink_recognise(IVCmdNotifySink*, DWORD, const vcmd_name*, DWORD,
                                         DWORD, void*, DWORD, const WCHAR*,
                                         const WCHAR* command) {
  vcmd_event_text[0] = 0;
  if (command)
    WideCharToMultiByte(CP_ACP, 0, command, -1, vcmd_event_text, sizeof vcmd_event_text,
                        nullptr, nullptr);
  // WideCharToMultiByte leaves a truncated result unterminated, so the last byte is forced to 0.
  vcmd_event_text[sizeof vcmd_event_text - 1] = 0;
  if (!vcmd_event_text[0] || !remote_enabled()) return S_OK;
  // The phrase travels as the text of an event line, where the event's matching reads it.
  char line[TEXT_MAX + 64];
  const char* own = server_own_nick();
  // With no own nick, "*" becomes the source prefix, giving for example ":* VCMD :open status".
  snprintf(line, sizeof line, ":%s VCMD :%s", own && own[0] ? own : "*", vcmd_event_text);
  // The token array lives on this stack frame and holds at most 8 tokens, so message must not be
  // kept past this call.
  irc_message message = {};
  char* tokens[8] = {};
  message.tokens = tokens;
  message.capacity = 8;
  irc_message_tokenize(&message, line);
  // event_window is switched to the recognition target for the event and then restored. If the
  // saved window was destroyed in the meantime, null is restored instead. event_halt_flag is
  // cleared so this event starts unhalted.
  HWND saved = event_window;
  event_window = recognise_target();
  event_halt_flag = 0;
  event_trigger(&message, "VCMD", EVENT_CODE_VCMD, 0);
  event_window = saved && !IsWindow(saved) ? nullptr : saved;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE sink_other(IVCmdNotifySink*, const vcmd_name*, const WCHAR*) {
  return S_OK;
}
HRESULT STDMETHODCALLTYPE sink_0(IVCmdNotifySink*) { return S_OK; }
HRESULT STDMETHODCALLTYPE sink_menu(IVCmdNotifySink*, const vcmd_name*, BOOL) { return S_OK; }
HRESULT STDMETHODCALLTYPE sink_meter(IVCmdNotifySink*, WORD) { return S_OK; }
HRESULT STDMETHODCALLTYPE sink_dword(IVCmdNotifySink*, DWORD) { return S_OK; }

// The slot order must match IVCmdNotifySinkVtbl. sink_0 fills the three argument-less slots and
// sink_dword the last two, and only CommandRecognize does any work.
const IVCmdNotifySinkVtbl sink_vtbl = {
    sink_query, sink_addref, sink_release, sink_recognise, sink_other, sink_0,
    sink_menu,  sink_0,      sink_0,       sink_meter,     sink_dword, sink_dword,
};

// ---------------------------------------------------------------- the recogniser

void print_info(HWND window, int show, const char* text) {
  // Does nothing when show is 0. It prints in the given window only when that window can take
  // text, and otherwise in the Status window.
  if (!show) return;
  HWND where = window && window_is_printable(window) ? window : status_window;
  window_print(where, text, colour_info);
}
void say(HWND window, int show, int id) { print_info(window, show, string_table_get(id)); }

// Handles any partial state left by start, since each object is released only if present and every
// pointer and flag is reset, so start can run again afterwards. The menu is deactivated before it
// is released.
void release_all() {
  if (vcmd_menu) {
    vcmd_menu->lpVtbl->Deactivate(vcmd_menu);
    vcmd_menu->lpVtbl->Release(vcmd_menu);
  }
  vcmd_menu = nullptr;
  vcmd_active = 0;
  if (vcmd_attributes) vcmd_attributes->lpVtbl->Release(vcmd_attributes);
  vcmd_attributes = nullptr;
  if (vcmd_voice) vcmd_voice->lpVtbl->Release(vcmd_voice);
  vcmd_voice = nullptr;
  // Drops the reference start took, through the sink's own Release. The recogniser may still hold
  // other references.
  if (vcmd_sink) sink_release(reinterpret_cast<IVCmdNotifySink*>(vcmd_sink));
  vcmd_sink = nullptr;
  vcmd_on = 0;
}

IVoiceCmd* voice_create() {
  // COM must first be initialised through agent_com_init, and a failure of either step yields
  // null.
  if (!agent_com_init()) return nullptr;
  IVoiceCmd* voice = nullptr;
  if (FAILED(CoCreateInstance(VCMD_CLSID_VCMD, nullptr, CLSCTX_ALL, VCMD_IID_VOICECMD,
                              (void**)&voice)))
    return nullptr;
  return voice;
}

int fill_menu();

// Returns 1 at once while already on. Every failure path ends in release_all, which tears down
// whatever was set so far. vcmd_on is set before fill_menu because fill_menu does nothing while it
// is 0.
int start() {
  if (vcmd_on) return 1;
  vcmd_voice = voice_create();
  if (!vcmd_voice) return 0;
  vcmd_sink = static_cast<vcmd_sink_rec*>(calloc(1, sizeof(vcmd_sink_rec)));
  if (!vcmd_sink) {
    release_all();
    return 0;
  }
  vcmd_sink->vtbl = &sink_vtbl;
  vcmd_sink->refs = 1;
  if (FAILED(vcmd_voice->lpVtbl->Register(vcmd_voice, L"Varn",
                                          reinterpret_cast<IUnknown*>(vcmd_sink),
                                          VCMD_IID_NOTIFY_SINK, 0, nullptr)) ||
      FAILED(vcmd_voice->lpVtbl->QueryInterface(vcmd_voice, VCMD_IID_ATTRIBUTES,
                                                (void**)&vcmd_attributes))) {
    release_all();
    return 0;
  }
  vcmd_attributes->lpVtbl->EnabledSet(vcmd_attributes, 1);
  vcmd_attributes->lpVtbl->AwakeStateSet(vcmd_attributes, 1);
  vcmd_name name = {};
  lstrcpynW(name.application, L"Varn", 32);
  lstrcpynW(name.state, L"Main", 32);
  vcmd_language language = {};
  language.language_id = 0x0409;
  // A call that succeeds but yields no menu also counts as a failure.
  if (FAILED(vcmd_voice->lpVtbl->MenuCreate(vcmd_voice, &name, &language, 0, &vcmd_menu)) ||
      !vcmd_menu) {
    vcmd_menu = nullptr;
    release_all();
    return 0;
  }
  vcmd_on = 1;
  fill_menu();
  return 1;
}

// Chooses an engine mode: -1 the first whose maker names "microsoft" (else the first), N the
// N-th (else the first). Keeps its description; unless only that is asked for, sets it.
void engine_select(int n, int describe_only) {
  // Example: with two modes whose second maker contains "Microsoft", n = -1 stops at the second. n
  // = 3 runs out of modes and keeps the first.
  ISREnum* modes = nullptr;
  if (FAILED(CoCreateInstance(VCMD_CLSID_SRENUMERATOR, nullptr, CLSCTX_ALL, VCMD_IID_SRENUM,
                              (void**)&modes)) ||
      !modes)
    return;
  vcmd_mode_info info, chosen;
  int count = 0, have = 0;
  ULONG got = 0;
  while (modes->lpVtbl->Next(modes, 1, &info, &got) == S_OK && got == 1) {
    count++;
    if (!have) {
      chosen = info;
      have = 1;
    }
    if (n == -1) {
      // Lower-cased so that the test for "microsoft" ignores case.
      char maker[600];
      WideCharToMultiByte(CP_ACP, 0, info.manufacturer, -1, maker, sizeof maker, nullptr,
                          nullptr);
      maker[sizeof maker - 1] = 0;
      CharLowerA(maker);
      if (strstr(maker, "microsoft")) {
        chosen = info;
        break;
      }
    } else if (count == n) {
      chosen = info;
      break;
    }
  }
  modes->lpVtbl->Release(modes);
  // With no mode at all, both the description and the engine stay as they were.
  if (!have) return;
  char maker[300], product[300];
  WideCharToMultiByte(CP_ACP, 0, chosen.manufacturer, -1, maker, sizeof maker, nullptr, nullptr);
  WideCharToMultiByte(CP_ACP, 0, chosen.product, -1, product, sizeof product, nullptr, nullptr);
  maker[sizeof maker - 1] = product[sizeof product - 1] = 0;
  snprintf(vcmd_description, sizeof vcmd_description, "%s, %s", maker, product);
  // describe_only leaves the engine mode untouched, which is what $vcmdver relies on.
  if (!describe_only && vcmd_attributes)
    vcmd_attributes->lpVtbl->SRModeSet(vcmd_attributes, chosen.mode_id);
}

// The program is the active application when the foreground window is one of its own.
int program_active() {
  HWND foreground = GetForegroundWindow();
  if (!foreground) return 0;
  DWORD process = 0;
  GetWindowThreadProcessId(foreground, &process);
  return process == GetCurrentProcessId();
}

// Activates the menu for the active MDI child when there is one, and otherwise for the main
// window. vcmd_active mirrors the result.
void activate(int on) {
  if (!vcmd_menu) return;
  if (on) {
    HWND child = mdi_client
                     ? reinterpret_cast<HWND>(SendMessageA(mdi_client, WM_MDIGETACTIVE, 0, 0))
                     : nullptr;
    vcmd_menu->lpVtbl->Activate(vcmd_menu, child ? child : main_window, 0);
    vcmd_active = 1;
  } else {
    vcmd_menu->lpVtbl->Deactivate(vcmd_menu);
    vcmd_active = 0;
  }
}

// Hands the phrases to the menu. 0 when they could not be handed over.
int fill_menu() {
  // Returns 1 without acting while off. The buffer holds one wide character per phrase byte, plus
  // 2 per phrase for "\r\n", plus 1 for the end. Example: "go" and "stop" give 1 + 4 + 6 = 11, of
  // which 9 are used for "go\r\nstop" and its 0.
  if (!vcmd_on || !vcmd_menu) return 1;
  size_t length = 1;
  int count = 0;
  for (line_list* n = vcmd_phrases; n; n = n->next, count++) length += strlen(n->text) + 2;
  auto* wide = static_cast<WCHAR*>(calloc(length, sizeof(WCHAR)));
  if (!wide) return 0;
  size_t at = 0;
  for (line_list* n = vcmd_phrases; n; n = n->next) {
    if (at) {
      wide[at++] = L'\r';
      wide[at++] = L'\n';
    }
    int got = MultiByteToWideChar(CP_ACP, 0, n->text, -1, wide + at,
                                  static_cast<int>(length - at));
    // got counts the terminator, so at advances past the text only and the next "\r\n" overwrites
    // that terminator.
    if (got > 0) at += static_cast<size_t>(got - 1);
  }
  wide[at] = 0;
  // The size is in bytes and includes the final 0.
  vcmd_data data = {wide, static_cast<DWORD>((at + 1) * sizeof(WCHAR))};
  HRESULT hr = vcmd_menu->lpVtbl->Set(vcmd_menu, 0, static_cast<DWORD>(count), data, 0);
  free(wide);
  if (FAILED(hr)) return 0;
  // The menu listens only while a window of this process is in front.
  activate(program_active());
  return 1;
}

line_list* phrase_find(const char* phrase) {
  for (line_list* n = vcmd_phrases; n; n = n->next)
    if (!_stricmp(n->text, phrase)) return n;
  return nullptr;
}

struct change_rec {
  int changed;
  int failed;
};

// Duplicates, compared without case, are skipped and count as success. An insert that leaves the
// count unchanged is treated as an allocation failure: it sets failed and returns 0, which stops
// the split.
int phrase_add(const char* phrase, void* data) {
  auto* change = static_cast<change_rec*>(data);
  if (phrase_find(phrase)) return 1;
  int before = line_list_count(vcmd_phrases);
  vcmd_phrases = line_list_insert(vcmd_phrases, phrase, LINE_APPEND, 0);
  if (line_list_count(vcmd_phrases) == before) {
    change->failed = 1;
    return 0;
  }
  change->changed = 1;
  return 1;
}

// A phrase not in the list is ignored. The function always returns 1, so the split goes on.
int phrase_remove(const char* phrase, void* data) {
  auto* change = static_cast<change_rec*>(data);
  line_list* n = phrase_find(phrase);
  if (n) {
    vcmd_phrases = line_list_remove(vcmd_phrases, n);
    change->changed = 1;
  }
  return 1;
}

void list_phrases(HWND window, int show) {
  if (!vcmd_phrases) {
    say(window, show, STR_VCMD_LIST_EMPTY);
    return;
  }
  say(window, show, STR_VCMD_LIST);
  for (line_list* n = vcmd_phrases; n; n = n->next) print_info(window, show, n->text);
}

}  // namespace

// Example: "open, close  status" calls add with "open", "close" and "status". A phrase over 949
// characters is cut, yet the scan still skips its whole length.
int vcmd_phrases_split(const char* text, int (*add)(const char* phrase, void* data), void* data) {
  char phrase[950];
  const char* p = text;
  while (*p) {
    while (*p == ',' || *p == ' ') p++;
    if (!*p) break;
    size_t n = 0;
    while (p[n] && p[n] != ',' && p[n] != ' ') n++;
    size_t copy = n < sizeof phrase - 1 ? n : sizeof phrase - 1;
    memcpy(phrase, p, copy);
    phrase[copy] = 0;
    p += n;
    if (!add(phrase, data)) return 0;
  }
  return 1;
}

void vcmd_stop() { release_all(); }

void vcmd_shutdown() {
  release_all();
  line_list_free(vcmd_phrases);
  vcmd_phrases = nullptr;
}

void vcmd_menu_activate(int on) {
  if (vcmd_on && vcmd_menu) activate(on);
}

// With code 0, the -a or -r switch turns the call into /vcadd or /vcrem. Otherwise the steps run
// in order: -c clears the phrases, any word but "sleep" wakes the recogniser, and the word then
// acts. -l lists last, so "/vcmd -cl" reports an empty list.
int cmd_vcmd(HWND window, char** argv, char*, char*, int code, int show) {
  int i = 1;
  const char* sw = "";
  if (argv[1] && argv_is_switch(argv[1])) {
    sw = argv_word(argv[1]);
    i = 2;
  }
  if (code == 0 && argv_switch_has(sw, 'a')) code = 1;
  else if (code == 0 && argv_switch_has(sw, 'r')) code = 2;
  if (code == 1 || code == 2) {
    char text[TEXT_MAX] = "";
    argv_join(i, text, argv, sizeof text);
    // Text made only of blanks is a parameter error.
    if (!text[strspn(text, " ")])
      return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
    change_rec change = {0, 0};
    vcmd_phrases_split(text, code == 1 ? phrase_add : phrase_remove, &change);
    // If one phrase fails to be added, a memory error is reported. The phrases added before it
    // stay in the list, but the menu is not refilled.
    if (change.failed) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_MEMORY);
    if (!change.changed) say(window, show, STR_VCMD_NO_CHANGE);
    else if (!fill_menu()) say(window, show, STR_VCMD_UNABLE);
    else say(window, show, STR_VCMD_UPDATED);
    return 1;
  }
  const char* word = argv[i] ? argv_word(argv[i]) : "";
  if (argv_switch_has(sw, 'c')) {
    line_list_free(vcmd_phrases);
    vcmd_phrases = nullptr;
    if (!fill_menu()) say(window, show, STR_VCMD_UNABLE);
  }
  // Any /vcmd but "sleep" wakes a sleeping recogniser.
  if (vcmd_on && vcmd_attributes && _stricmp(word, "sleep")) {
    DWORD awake = 1;
    if (SUCCEEDED(vcmd_attributes->lpVtbl->AwakeStateGet(vcmd_attributes, &awake)) && !awake) {
      vcmd_attributes->lpVtbl->AwakeStateSet(vcmd_attributes, 1);
      say(window, show, STR_VCMD_AWAKE);
    }
  }
  if (word_is_on(word)) {
    if (!start()) {
      say(window, show, STR_VCMD_FAILED);
    } else {
      engine_select(-1, 0);
      say(window, show, STR_VCMD_ON);
    }
  } else if (word_is_off(word)) {
    vcmd_stop();
    say(window, show, STR_VCMD_OFF);
  } else if (!_stricmp(word, "sleep")) {
    if (vcmd_on && vcmd_attributes) {
      vcmd_attributes->lpVtbl->AwakeStateSet(vcmd_attributes, 0);
      say(window, show, STR_VCMD_ASLEEP);
    } else {
      say(window, show, STR_VCMD_OFF);
    }
  } else if (word[0] && is_integer(word)) {
    // Example: "/vcmd 2" picks the second engine mode. "/vcmd 0" or a negative number picks the
    // first mode whose maker contains "microsoft", or else the first mode.
    int n = atoi(word);
    if (!start()) {
      say(window, show, STR_VCMD_FAILED);
    } else {
      engine_select(n < 1 ? -1 : n, 0);
      char text[TEXT_MAX * 2];
      snprintf(text, sizeof text, "%s (%s)", string_table_get(STR_VCMD_ON), vcmd_description);
      print_info(window, show, text);
    }
  } else if (!word[0]) {
    say(window, show, vcmd_on ? STR_VCMD_ON : STR_VCMD_OFF);
  }
  if (argv_switch_has(sw, 'l')) list_phrases(window, show);
  return 1;
}

// $vc: the command text the recogniser gave last (the VCMD event's text).
int id_vc(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 0, 0);
  if (r != ID_STEP_COMPUTE) return r;
  str_copy(result, vcmd_event_text, IDENTIFIER_VALUE_MAX + 1);
  return id_finish(first, word, 2);
}

// $vcmd(0) gives the phrase count and $vcmd(N) the N-th phrase. The result is empty past the end
// of the list or for a negative N.
int id_vcmd(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  long n = atol(identifier_param_text(word, 1));
  if (n == 0) {
    snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%d", line_list_count(vcmd_phrases));
  } else if (n > 0) {
    line_list* node = vcmd_phrases;
    for (long k = 1; node && k < n; k++) node = node->next;
    if (node) str_copy(result, node->text, IDENTIFIER_VALUE_MAX + 1);
  }
  return id_finish(first, word, 2);
}

// While on, re-reads the engine description without changing the mode. While off, a recogniser is
// created only to test that one exists: the result is "0" when none is, else the stored
// vcmd_description.
int id_vcmdver(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 0, 0);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  if (vcmd_on) {
    engine_select(-1, 1);
    str_copy(result, vcmd_description, IDENTIFIER_VALUE_MAX + 1);
  } else {
    IVoiceCmd* voice = voice_create();
    str_copy(result, voice ? vcmd_description : "0", IDENTIFIER_VALUE_MAX + 1);
    if (voice) voice->lpVtbl->Release(voice);
  }
  return id_finish(first, word, 2);
}

// The result is "0" when no recogniser can be created, "1" when one exists but is off, "2" when on
// and asleep, and "3" when on and awake.
int id_vcmdstat(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 0, 0);
  if (r != ID_STEP_COMPUTE) return r;
  const char* state = "0";
  if (vcmd_on && vcmd_attributes) {
    DWORD awake = 0;
    vcmd_attributes->lpVtbl->AwakeStateGet(vcmd_attributes, &awake);
    state = awake ? "3" : "2";
  } else {
    IVoiceCmd* voice = voice_create();
    IVCmdAttributes* attributes = nullptr;
    if (voice && SUCCEEDED(voice->lpVtbl->QueryInterface(voice, VCMD_IID_ATTRIBUTES,
                                                         (void**)&attributes)) &&
        attributes) {
      state = "1";
      attributes->lpVtbl->Release(attributes);
    }
    if (voice) voice->lpVtbl->Release(voice);
  }
  str_copy(result, state, IDENTIFIER_VALUE_MAX + 1);
  return id_finish(first, word, 2);
}
