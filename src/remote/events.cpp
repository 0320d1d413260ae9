/*
 * Runs the "on", "ctcp" and "raw" lines of the loaded remote files for a raised event.
 * event_engine_trigger fills an event frame with the event's context (nick, user@host, window, DCC
 * records, socket, dialog, file name and channel) and then calls event_run_lines, or mode_run for
 * MODE lines. event_run_lines walks the event's line index file by file. line_try tests each
 * line's level and name, and event_line_match tests the fields that fit the event's code. In each
 * file a named-level match runs at once, while a numeric match is remembered and the highest one
 * runs when the file's lines end; a "!" line ends its file and makes the result 0.
 */
#include "remote/events.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/wildcard.h"
#include "core/window_rec.h"
#include "dcc/chat.h"
#include "dcc/get.h"
#include "dcc/send.h"
#include "irc/channel.h"
#include "irc/dns.h"
#include "irc/messages.h"
#include "irc/mode.h"
#include "irc/notify.h"
#include "irc/parser.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "remote/editbox_input.h"
#include "remote/play.h"
#include "remote/script_dialog.h"
#include "remote/script_files.h"
#include "remote/sockets.h"
#include "script/command.h"
#include "script/identifier.h"
#include "script/variables.h"
#include "ui/child_window.h"
#include "ui/hotlink.h"
#include "ui/sound.h"

// A halted frame reads $true for $halted, fails lines that carry "&" in their level, and turns the
// result to 0 after its commands run.
void event_engine_frame_halt(event_frame_rec* frame) {
  if (frame) frame->halted = 1;
}

namespace {

struct event_name_rec {
  const char* name;
  int code;
};

// Several names share one code: CHATCLOSE, QUERYCLOSE and SERVCLOSE look up as CLOSE, and the
// *OPEN names as OPEN. CTCP and RAW are absent, so event_code_of gives -1 for them.
const event_name_rec event_names[] = {
    {"ACTION", EVENT_CODE_ACTION},         {"ACTIVE", EVENT_CODE_ACTIVE},
    {"APPACTIVE", EVENT_CODE_APPACTIVE},   {"AGENT", EVENT_CODE_AGENT},
    {"BAN", EVENT_CODE_BAN},               {"CHAT", EVENT_CODE_CHAT},
    {"CLOSE", EVENT_CODE_CLOSE},           {"CHATCLOSE", EVENT_CODE_CLOSE},
    {"QUERYCLOSE", EVENT_CODE_CLOSE},      {"SERVCLOSE", EVENT_CODE_CLOSE},
    {"CONNECT", EVENT_CODE_CONNECT},       {"CTCPREPLY", EVENT_CODE_CTCPREPLY},
    {"DCCSERVER", EVENT_CODE_DCCSERVER},   {"DEHELP", EVENT_CODE_DEHELP},
    {"DEOP", EVENT_CODE_DEOP},             {"DEOWNER", EVENT_CODE_DEOWNER},
    {"DEVOICE", EVENT_CODE_DEVOICE},       {"DIALOG", EVENT_CODE_DIALOG},
    {"DISCONNECT", EVENT_CODE_DISCONNECT}, {"DNS", EVENT_CODE_DNS},
    {"ERROR", EVENT_CODE_ERROR},           {"EXIT", EVENT_CODE_EXIT},
    {"FILERCVD", EVENT_CODE_FILERCVD},     {"FILESENT", EVENT_CODE_FILESENT},
    {"GETFAIL", EVENT_CODE_GETFAIL},       {"HELP", EVENT_CODE_HELP},
    {"HOTLINK", EVENT_CODE_HOTLINK},       {"INPUT", EVENT_CODE_INPUT},
    {"INVITE", EVENT_CODE_INVITE},         {"JOIN", EVENT_CODE_JOIN},
    {"KEYDOWN", EVENT_CODE_KEYDOWN},       {"KEYUP", EVENT_CODE_KEYUP},
    {"KICK", EVENT_CODE_KICK},             {"LOAD", EVENT_CODE_LOAD},
    {"MIDIEND", EVENT_CODE_MIDIEND},       {"MODE", EVENT_CODE_MODE},
    {"MP3END", EVENT_CODE_MP3END},         {"NICK", EVENT_CODE_NICK},
    {"NOSOUND", EVENT_CODE_NOSOUND},       {"NOTICE", EVENT_CODE_NOTICE},
    {"NOTIFY", EVENT_CODE_NOTIFY},         {"OP", EVENT_CODE_OP},
    {"OPEN", EVENT_CODE_OPEN},             {"CHATOPEN", EVENT_CODE_OPEN},
    {"QUERYOPEN", EVENT_CODE_OPEN},        {"SERVOPEN", EVENT_CODE_OPEN},
    {"OWNER", EVENT_CODE_OWNER},           {"PART", EVENT_CODE_PART},
    {"PING", EVENT_CODE_PING},             {"PLAYEND", EVENT_CODE_PLAYEND},
    {"PONG", EVENT_CODE_PONG},             {"QUIT", EVENT_CODE_QUIT},
    {"RAWMODE", EVENT_CODE_RAWMODE},       {"SENDFAIL", EVENT_CODE_SENDFAIL},
    {"SERV", EVENT_CODE_SERV},             {"SERVERMODE", EVENT_CODE_SERVERMODE},
    {"SERVEROP", EVENT_CODE_SERVEROP},     {"SNOTICE", EVENT_CODE_SNOTICE},
    {"SOCKCLOSE", EVENT_CODE_SOCKCLOSE},   {"SOCKLISTEN", EVENT_CODE_SOCKLISTEN},
    {"SOCKOPEN", EVENT_CODE_SOCKOPEN},     {"SOCKREAD", EVENT_CODE_SOCKREAD},
    {"SOCKWRITE", EVENT_CODE_SOCKWRITE},   {"START", EVENT_CODE_START},
    {"TEXT", EVENT_CODE_TEXT},             {"TOPIC", EVENT_CODE_TOPIC},
    {"UDPREAD", EVENT_CODE_UDPREAD},       {"UDPWRITE", EVENT_CODE_UDPWRITE},
    {"UNBAN", EVENT_CODE_UNBAN},           {"UNLOAD", EVENT_CODE_UNLOAD},
    {"UNOTIFY", EVENT_CODE_UNOTIFY},       {"USERMODE", EVENT_CODE_USERMODE},
    {"VCMD", EVENT_CODE_VCMD},             {"VOICE", EVENT_CODE_VOICE},
    {"WALLOPS", EVENT_CODE_WALLOPS},       {"WAVEEND", EVENT_CODE_WAVEEND},
};

// Skips spaces only; tabs stay.
const char* skip_blanks(const char* text) {
  while (*text == ' ') text++;
  return text;
}

int is_digit(char c) { return c >= '0' && c <= '9'; }

// Compares case-insensitively with the own nick. A missing or empty nick on either side never
// matches.
int is_own_nick(const char* nick) {
  const char* own = server_own_nick();
  return nick && nick[0] && own && own[0] && !_stricmp(nick, own);
}

// 1 for a text of decimal digits only.
int is_number_text(const char* text) {
  // An empty text does not count as a number.
  if (!*text) return 0;
  for (; *text; text++)
    if (!is_digit(*text)) return 0;
  return 1;
}

// Returns a token of a parsed server line, or NULL for a missing message, an index past the last
// token, or a null token.
const char* message_word(const irc_message* m, int index) {
  if (!m || index < 0 || index > m->last || !m->tokens[index]) return nullptr;
  return m->tokens[index];
}

// Events whose context is the user: their nick is the own nick, without a user@host.
int is_own_event(int code) {
  switch (code) {
    case EVENT_CODE_ACTIVE: case EVENT_CODE_APPACTIVE: case EVENT_CODE_AGENT:
    case EVENT_CODE_CONNECT: case EVENT_CODE_DISCONNECT: case EVENT_CODE_EXIT:
    case EVENT_CODE_HOTLINK: case EVENT_CODE_INPUT: case EVENT_CODE_KEYDOWN:
    case EVENT_CODE_KEYUP: case EVENT_CODE_MIDIEND: case EVENT_CODE_MP3END:
    case EVENT_CODE_WAVEEND: case EVENT_CODE_PLAYEND: case EVENT_CODE_UNLOAD:
      return 1;
  }
  return 0;
}

// The single mode changes and KICK: the level comparison is between two users.
int has_second_party(int code) {
  switch (code) {
    case EVENT_CODE_KICK: case EVENT_CODE_BAN: case EVENT_CODE_UNBAN: case EVENT_CODE_OP:
    case EVENT_CODE_DEOP: case EVENT_CODE_SERVEROP: case EVENT_CODE_VOICE:
    case EVENT_CODE_DEVOICE: case EVENT_CODE_HELP: case EVENT_CODE_DEHELP:
    case EVENT_CODE_OWNER: case EVENT_CODE_DEOWNER:
      return 1;
  }
  return 0;
}

// Covers every mode event: the whole-line ones and each single change except KICK.
int is_mode_family(int code) {
  return code == EVENT_CODE_MODE || code == EVENT_CODE_SERVERMODE || code == EVENT_CODE_RAWMODE ||
         code == EVENT_CODE_USERMODE || (has_second_party(code) && code != EVENT_CODE_KICK);
}

// A std::string copy, so callers can keep the target after the local buffer is gone.
std::string message_target(const event_frame_rec* frame) {
  char target[EVENT_TEXT_SIZE];
  event_message_target(frame, target, sizeof target);
  return target;
}

// The text of a CTCP word: the byte 1 framing removed.
void ctcp_unframe(const char* text, char* out, size_t size) {
  // Removes at most one leading and one trailing byte 1, so "\1VERSION\1" gives "VERSION".
  if (*text == 1) text++;
  str_copy(out, text, size);
  size_t n = strlen(out);
  if (n && out[n - 1] == 1) out[n - 1] = 0;
}

// The text of the event: what T fields match and what $1- holds.
void event_text(const event_frame_rec* frame, char* out, size_t size) {
  // CTCP, RAW and INPUT take their text from somewhere other than the line's words, so they are
  // answered before the message check. Every other code gives "" when the frame has no server
  // line.
  out[0] = 0;
  const irc_message* m = frame->message;
  switch (frame->code) {
    case EVENT_CODE_CTCP:
      str_copy(out, frame->name, size);
      return;
    case EVENT_CODE_RAW:
      if (m) irc_words_join(m, 2, out, size);
      return;
    case EVENT_CODE_INPUT:
      // The line the editbox offers.
      str_copy(out, editbox_input_line ? editbox_input_line : "", size);
      return;
  }
  if (!m) return;
  switch (frame->code) {
    case EVENT_CODE_ACTION: {
      // The CTCP word has the form "ACTION text", and only what follows the first blank is kept.
      // For example, "\1ACTION waves\1" gives "waves".
      char text[EVENT_TEXT_SIZE];
      ctcp_unframe(message_word(m, 3) ? m->tokens[3] : "", text, sizeof text);
      const char* blank = strchr(text, ' ');
      str_copy(out, blank ? skip_blanks(blank) : "", size);
      return;
    }
    case EVENT_CODE_CTCPREPLY:
      ctcp_unframe(message_word(m, 3) ? m->tokens[3] : "", out, size);
      return;
    case EVENT_CODE_TEXT: case EVENT_CODE_NOTICE: case EVENT_CODE_SNOTICE:
    case EVENT_CODE_OPEN: case EVENT_CODE_DCCSERVER:
      irc_words_join(m, 3, out, size);
      return;
    case EVENT_CODE_WALLOPS:
      irc_words_join(m, 2, out, size);
      return;
    case EVENT_CODE_ERROR: case EVENT_CODE_PING:
      // When the line's first word is the event name itself (a line with no source), the text
      // starts at word 1; otherwise it starts at word 2.
      irc_words_join(m, (m->tokens[0] && !_stricmp(m->tokens[0], frame->name)) ? 1 : 2, out, size);
      return;
  }
  if (is_mode_family(frame->code)) {
    irc_words_join(m, 3, out, size);
    return;
  }
  // Other codes take words from the trailing parameter when the parser marked one; a trailing
  // index of 0 leaves the text empty.
  if (m->trailing > 0) irc_words_join(m, m->trailing, out, size);
}

// The file named by a CTCP SOUND request of the message (name and extension).
void sound_request_file(const irc_message* m, char* out, size_t size) {
  // A "SOUND" CTCP names its file by its first word, or by the text inside double quotes. Only the
  // name and extension are kept, so `SOUND "x y.wav" hi` gives "x y.wav". Any other CTCP leaves
  // out empty.
  out[0] = 0;
  char text[EVENT_TEXT_SIZE];
  ctcp_unframe(message_word(m, 3) ? m->tokens[3] : "", text, sizeof text);
  if (_strnicmp(text, "SOUND ", 6)) return;
  const char* p = skip_blanks(text + 6);
  char name[MAX_PATH];
  size_t n = 0;
  if (*p == '"') {
    p++;
    while (p[n] && p[n] != '"' && n + 1 < sizeof name) n++;
  } else {
    while (p[n] && p[n] != ' ' && n + 1 < sizeof name) n++;
  }
  memcpy(name, p, n);
  name[n] = 0;
  char file[_MAX_FNAME], extension[_MAX_EXT];
  _splitpath(name, nullptr, nullptr, file, extension);
  snprintf(out, size, "%s%s", file, extension);
}

// ---------------------------------------------------------------- the frame

event_frame_rec static_frame;
// The outermost trigger uses static_frame. While it is busy, a nested trigger gets a calloc'd
// frame of its own, so an inner event never overwrites the frame of the event that raised it.
int static_frame_busy = 0;
// Events raised by the commands of other events: as deep as the executor lets aliases nest.
int event_depth = 0;

// Copies the globals that describe the current event into the frame. Each DCC, socket and dialog
// pointer is kept only if it is valid at this moment, and is NULL otherwise.
void frame_context_fill(event_frame_rec* frame, irc_message* m, int code) {
  // The result starts at 1 and becomes 0 only when a line halts or a "!" line matches. numeric
  // stays -1 until a raw event named by digits sets it.
  frame->result = 1;
  frame->numeric = -1;
  frame->keep_scanning = 1;
  frame->key_code = key_event_code;
  frame->key_char = key_event_char;
  frame->key_repeat = key_event_repeat;
  frame->window = event_window;
  frame->message = m;
  frame->dcc_chat = dcc_chat_is_valid(dcc_chat_current) ? dcc_chat_current : nullptr;
  frame->socket = sock_exists(sock_current) ? sock_current : nullptr;
  frame->dcc_send = dcc_send_is_valid(dcc_send_current) ? dcc_send_current : nullptr;
  frame->dcc_get = dcc_get_is_valid(dcc_get_current) ? dcc_get_current : nullptr;
  frame->dialog = code == EVENT_CODE_DIALOG && script_dialog_is_valid(script_dialog_current)
                      ? script_dialog_current
                      : nullptr;
  // The user@host is copied into the frame, and user_host_pointer points at that copy. Own events
  // and server answers set the pointer to NULL later, and the code reads a NULL pointer as "no
  // known sender".
  if (m && m->user_host) {
    str_copy(frame->user_host, m->user_host, sizeof frame->user_host);
    frame->user_host_pointer = frame->user_host;
  }

  switch (code) {
    case EVENT_CODE_MIDIEND: case EVENT_CODE_MP3END: case EVENT_CODE_WAVEEND:
      str_copy(frame->filename, sound_finished_file, sizeof frame->filename);
      break;
    case EVENT_CODE_NOSOUND:
      if (m) sound_request_file(m, frame->filename, sizeof frame->filename);
      break;
    case EVENT_CODE_PLAYEND:
      str_copy(frame->filename, play_finished_file, sizeof frame->filename);
      break;
    case EVENT_CODE_HOTLINK:
      str_copy(frame->filename, hotlink_event_line, sizeof frame->filename);
      break;
    default:
      // A DCC transfer's event: the folder and name of its file.
      if (frame->dcc_send)
        snprintf(frame->filename, sizeof frame->filename, "%s%s", frame->dcc_send->folder,
                 frame->dcc_send->file);
      else if (frame->dcc_get)
        snprintf(frame->filename, sizeof frame->filename, "%s%s", frame->dcc_get->folder,
                 frame->dcc_get->file);
      break;
  }

  // The DNS request being answered, while it is still queued.
  frame->lookup = dns_current && dns_request_find(dns_current->number) == dns_current
                      ? dns_current->number
                      : 0;

  // The nick comes from the first rule that fits. Own events take the own nick and drop the
  // user@host. Notify events take the notified nick, DNS the looked-up text, and ERROR or a
  // sourceless PING the server name. A server line gives its source word, DCC events their peer,
  // and OPEN or CLOSE without a line the window's name.
  if (is_own_event(code)) {
    str_copy(frame->nick, server_own_nick(), sizeof frame->nick);
    frame->user_host_pointer = nullptr;
  } else if ((code == EVENT_CODE_NOTIFY || code == EVENT_CODE_UNOTIFY) && notify_event_nick) {
    // The nick of the notify list that came or went, whatever line told of it.
    // A line of the nick's own keeps its user@host; a server's answer gives the list's.
    str_copy(frame->nick, notify_event_nick, sizeof frame->nick);
    const char* source = message_word(m, 0);
    if (!source || _stricmp(source, notify_event_nick)) frame->user_host_pointer = nullptr;
    if (!frame->user_host_pointer && notify_event_address && strchr(notify_event_address, '@')) {
      str_copy(frame->user_host, notify_event_address, sizeof frame->user_host);
      frame->user_host_pointer = frame->user_host;
    }
  } else if (code == EVENT_CODE_DNS) {
    dns_request_rec* lookup = dns_request_find(frame->lookup);
    if (lookup) str_copy(frame->nick, lookup->text, sizeof frame->nick);
  } else if (code == EVENT_CODE_ERROR ||
             (code == EVENT_CODE_PING && m && m->tokens[0] && !_stricmp(m->tokens[0], "PING"))) {
    str_copy(frame->nick, server_connection.server_name, sizeof frame->nick);
  } else if (m && m->last >= 0 && m->tokens[0]) {
    str_copy(frame->nick, m->tokens[0], sizeof frame->nick);
  } else if (frame->dcc_send || frame->dcc_get || frame->dcc_chat) {
    // DCC events take the nick of their transfer or chat.
    const char* nick = frame->dcc_send  ? frame->dcc_send->nick
                       : frame->dcc_get ? frame->dcc_get->nick
                                        : frame->dcc_chat->nick;
    str_copy(frame->nick, nick, sizeof frame->nick);
  } else if (code == EVENT_CODE_OPEN || code == EVENT_CODE_CLOSE) {
    window_rec* rec = window_find_by_hwnd(frame->window);
    if (rec) str_copy(frame->nick, rec->name, sizeof frame->nick);
  }
  // KICK's word 3 and NICK's word 2 become the second party, read by $knick and $newnick. For
  // KICK, the second party is also the user whose level is tested.
  if (code == EVENT_CODE_KICK && message_word(m, 3))
    str_copy(frame->second_party, m->tokens[3], sizeof frame->second_party);
  if (code == EVENT_CODE_NICK && message_word(m, 2))
    str_copy(frame->second_party, m->tokens[2], sizeof frame->second_party);
  // The channel is set only when the target word names a channel. RAW frames never set it here.
  if (m && code != EVENT_CODE_RAW) {
    std::string target = message_target(frame);
    if (is_channel_name(target.c_str()))
      str_copy(frame->channel, target.c_str(), sizeof frame->channel);
  }
}

// text is the change's parameter (a nick or mask). tag is the mode letter, positive for a "+"
// change and negative for a "-" change.
struct mode_change {
  std::string text;
  int tag;
};

// The code and name of one single mode change; 0 for a letter that raises nothing.
int mode_change_code(int tag, int from_server, const char** name) {
  // For example, tag -'o' gives DEOP, and tag +'o' gives SERVEROP when the line came from a
  // server. Letters other than q, o, h, v and b give 0.
  int letter = tag < 0 ? -tag : tag;
  int plus = tag > 0;
  switch (letter) {
    case 'q': *name = plus ? "OWNER" : "DEOWNER"; return plus ? EVENT_CODE_OWNER : EVENT_CODE_DEOWNER;
    case 'o':
      if (!plus) {
        *name = "DEOP";
        return EVENT_CODE_DEOP;
      }
      *name = from_server ? "SERVEROP" : "OP";
      return from_server ? EVENT_CODE_SERVEROP : EVENT_CODE_OP;
    case 'h': *name = plus ? "HELP" : "DEHELP"; return plus ? EVENT_CODE_HELP : EVENT_CODE_DEHELP;
    case 'v': *name = plus ? "VOICE" : "DEVOICE"; return plus ? EVENT_CODE_VOICE : EVENT_CODE_DEVOICE;
    case 'b': *name = plus ? "BAN" : "UNBAN"; return plus ? EVENT_CODE_BAN : EVENT_CODE_UNBAN;
  }
  return 0;
}

// A MODE line: its RAWMODE lines, its MODE (or SERVERMODE) lines, then one event for each
// single change of the change list.
void mode_run(event_frame_rec* frame, const char* name, int code, int pass) {
  // The change list belongs to the handler of the line; a copy keeps this walk safe from
  // whatever the commands of the lines do.
  std::vector<mode_change> changes;
  // If allocation fails, the copy is emptied: RAWMODE and MODE lines still run, but no
  // single-change events do.
  try {
    for (line_list* node = mode_change_list; node; node = node->next)
      changes.push_back({node->text ? node->text : "", (int)node->tag});
  } catch (...) {
    changes.clear();
  }
  event_run_lines(frame, "RAWMODE", EVENT_CODE_RAWMODE, pass);
  event_run_lines(frame, name, code, pass);
  // A sender without a user@host is a server, which turns +o into SERVEROP.
  int from_server = !frame->user_host_pointer;
  size_t count = changes.size();
  for (size_t i = 0; i < count; i++) {
    const char* change_name = nullptr;
    int change_code = mode_change_code(changes[i].tag, from_server, &change_name);
    if (!change_code) continue;
    str_copy(frame->second_party, changes[i].text.c_str(), sizeof frame->second_party);
    // With three changes the positions are FIRST, MIDDLE and LAST; with one it is ONLY. Changes
    // whose letters raise nothing still count toward these positions.
    frame->mode_position = count == 1 ? MODE_POSITION_ONLY
                           : i == 0   ? MODE_POSITION_FIRST
                           : i + 1 == count ? MODE_POSITION_LAST
                                            : MODE_POSITION_MIDDLE;
    event_run_lines(frame, change_name, change_code, pass);
  }
  // Reset so that the frame describes no single change after the walk.
  frame->second_party[0] = 0;
  frame->mode_position = MODE_POSITION_NONE;
}

}  // namespace

void event_message_target(const event_frame_rec* frame, char* out, size_t size) {
  out[0] = 0;
  const irc_message* m = frame->message;
  // The target is word 2 of the line, or word 3 for INVITE.
  const char* word = message_word(m, frame->code == EVENT_CODE_INVITE ? 3 : 2);
  if (!word) return;
  // The sign of a status-message target, which the message handlers took off the target.
  char sign[2] = "";
  // For TEXT, NOTICE, ACTION and CTCP the status sign is put back, so "@" and "#c" give "@#c". A
  // zero sign leaves the prefix empty.
  if (frame->code == EVENT_CODE_TEXT || frame->code == EVENT_CODE_NOTICE ||
      frame->code == EVENT_CODE_ACTION || frame->code == EVENT_CODE_CTCP)
    sign[0] = static_cast<char>(message_status_sign(m));
  snprintf(out, size, "%s%s", sign, word);
}

int event_code_of(const char* name) {
  // A linear search that ignores case; it returns -1 for NULL or an unknown name.
  if (!name) return -1;
  for (const event_name_rec& e : event_names)
    if (!_stricmp(e.name, name)) return e.code;
  return -1;
}

namespace {

// 1 when a raw event's name is the server line's own: its numeric, or its command word.
int raw_name_is_line_command(const irc_message* m, const char* name) {
  // A name of digits compares as a number with the line's numeric, so "001" matches numeric 1. Any
  // other name is compared with word 1, the command.
  if (!m || !name || m->last < 1 || !m->tokens[1]) return 0;
  if (is_digit(name[0])) return m->numeric > 0 && atol(name) == m->numeric;
  return !_stricmp(name, m->tokens[1]);
}

}  // namespace

int event_engine_trigger(irc_message* context, const char* name, int code, int pass) {
  // Codes out of range return 1, the same result as an event that nothing stopped.
  if (code < 0 || code > EVENT_CODE_LAST) return 1;
  // A server line raises its raw event once: the parser raises it before the line's
  // handler, and a handler that raises it again gets the result of that raise.
  int line_raw = code == EVENT_CODE_RAW && raw_name_is_line_command(context, name);
  if (line_raw && context->raw_raised) return context->raw_result;
  // Once nesting reaches COMMAND_DEPTH_MAX, nothing runs and the result is 1.
  if (event_depth >= COMMAND_DEPTH_MAX) return 1;
  // No loaded line answers this event: nothing would run (a busy channel raises two events
  // for every line).
  bool mode = (code == EVENT_CODE_MODE || code == EVENT_CODE_SERVERMODE) && context;
  // MODE and SERVERMODE go on even without lines of their own, because their single changes may
  // have lines.
  if (!mode && (code >= EVENT_CODE_COUNT || !event_index_table[code])) return 1;
  event_frame_rec* frame;
  // If calloc fails, nothing runs and the result is 1.
  if (!static_frame_busy) {
    frame = &static_frame;
    memset(frame, 0, sizeof *frame);
    frame->is_static = 1;
    static_frame_busy = 1;
  } else {
    frame = (event_frame_rec*)calloc(1, sizeof(event_frame_rec));
    if (!frame) return 1;
  }
  // The current window and DCC records are saved because the lines, and events they raise, may
  // change them. On return, each saved value is restored only if it still exists.
  HWND saved_window = event_window;
  dcc_chat_rec* saved_chat = dcc_chat_current;
  dcc_send_rec* saved_send = dcc_send_current;
  dcc_get_rec* saved_get = dcc_get_current;
  frame_context_fill(frame, context, code);

  event_depth++;
  if (mode)
    mode_run(frame, name ? name : "", code, pass);
  else
    event_run_lines(frame, name ? name : "", code, pass);
  event_depth--;

  event_window = saved_window && !IsWindow(saved_window) ? nullptr : saved_window;
  dcc_chat_current = dcc_chat_is_valid(saved_chat) ? saved_chat : nullptr;
  dcc_send_current = dcc_send_is_valid(saved_send) ? saved_send : nullptr;
  dcc_get_current = dcc_get_is_valid(saved_get) ? saved_get : nullptr;
  int result = frame->result;
  if (frame->is_static)
    static_frame_busy = 0;
  else
    free(frame);
  // Caches the result on the line, so a second raise of the same raw event returns it without
  // running lines again.
  if (line_raw) {
    context->raw_raised = 1;
    context->raw_result = result;
  }
  return result;
}

// ---------------------------------------------------------------- fields

const char* event_field_split(const char* text, char* field_out, size_t size) {
  // Cuts the first field off the rest of a line. The field ends at ":" or "{", or, for a field
  // starting "$(", at its matching ")". Returns the text after ":" with blanks skipped, the "{"
  // itself, or NULL when nothing follows. For example, "*:hi: /echo x" gives field "*" and rest
  // "hi: /echo x".
  if (field_out && size) field_out[0] = 0;
  if (!text) return nullptr;
  const char* p = text;
  if (p[0] == '$' && p[1] == '(') {
    int depth = 0;
    for (; *p; p++) {
      if (*p == '(') depth++;
      else if (*p == ')' && --depth == 0) {
        p++;
        break;
      }
    }
    // An unbalanced "$(", or one followed by neither ":" nor "{", gives the whole text as the
    // field and returns NULL.
    if (depth != 0 || (*p != ':' && *p != '{')) {
      if (field_out) str_copy(field_out, text, size);
      return nullptr;
    }
  } else {
    while (*p && *p != ':' && *p != '{') p++;
  }
  size_t length = (size_t)(p - text);
  // Blanks before "{" are not part of the field, so "#c {" gives "#c".
  if (*p == '{')
    while (length && text[length - 1] == ' ') length--;
  if (field_out && size) {
    if (length >= size) length = size - 1;
    memcpy(field_out, text, length);
    field_out[length] = 0;
  }
  if (!*p) return nullptr;
  if (*p == '{') return p;
  p = skip_blanks(p + 1);
  if (!*p) return nullptr;
  return p;
}

namespace {

// Evaluates a text with the frame's identifiers and the event text as $1-.
int frame_evaluate(const char* text, char* out, size_t size, event_frame_rec* frame) {
  // The event text is split into blank-separated words that serve as $1, $2 and so on; the pointer
  // list starts with a NULL slot and ends with NULL. The evaluator is called until it stops
  // returning -1, and on success its words are joined into out. A text that yields no words gives
  // an empty out and reports success, unless building the words failed.
  out[0] = 0;
  int failed = 0;
  line_list* words = identifier_words_make(text, &failed);
  if (!words) return !failed;
  char event_words[EVENT_TEXT_SIZE];
  event_text(frame, event_words, sizeof event_words);
  std::vector<std::string> params;
  std::vector<char*> pointers(1, nullptr);
  try {
    for (const char* p = event_words; *p;) {
      p = skip_blanks(p);
      if (!*p) break;
      const char* end = strchr(p, ' ');
      if (!end) end = p + strlen(p);
      params.emplace_back(p, (size_t)(end - p));
      p = end;
    }
    for (std::string& s : params) pointers.push_back(&s[0]);
    pointers.push_back(nullptr);
  } catch (...) {
    line_list_free(words);
    return 0;
  }
  std::vector<char> a(IDENTIFIER_BUFFER_SIZE), b(IDENTIFIER_BUFFER_SIZE), l(IDENTIFIER_BUFFER_SIZE);
  identifier_run run = {};
  run.window = status_window;
  run.words = words;
  run.result = l.data();
  run.work_a = a.data();
  run.work_b = b.data();
  run.params = pointers.data();
  run.param_count = (int)params.size();
  run.source_mode = 1;
  run.show = 1;
  run.frame = frame;
  run.nested = 1;
  int result;
  while ((result = identifier_evaluator(&run)) == -1) {
  }
  if (result == 1) identifier_words_join(run.words, out, size);
  line_list_free(run.words);
  // A failed evaluation leaves no error text behind.
  if (result != 1) error_text[0] = 0;
  return result == 1;
}

// The value of a field: "$(...)" evaluated, "%name" the variable's value. 0 when the
// evaluation gives nothing or the variable does not exist.
int field_value(const char* field, char* out, size_t size, event_frame_rec* frame) {
  // A "$(...)" field must evaluate to something non-empty, and a "%name" field fails when the
  // variable is missing. A lone "%", or any other text, is copied as it is.
  if (field[0] == '$' && field[1] == '(') return frame_evaluate(field, out, size, frame) && out[0];
  if (field[0] == '%' && field[1]) {
    char value[LINE_TEXT_MAX + 1];
    if (!var_get(field, value, nullptr)) {
      out[0] = 0;
      return 0;
    }
    str_copy(out, value, size);
    return 1;
  }
  str_copy(out, field, size);
  return 1;
}

// The kind letter of a window for K fields: "#" channel, "?" query, "=" DCC chat, "!" file
// server, "@" custom window; 0 for any other.
char window_kind_letter(const window_rec* rec) {
  if (!rec) return 0;
  switch (rec->type) {
    case WINDOW_CHANNEL: return '#';
    case WINDOW_QUERY:
      return rec->subtype == QUERY_CHAT ? '=' : rec->subtype == QUERY_FSERV ? '!' : '?';
    case WINDOW_CUSTOM: return '@';
  }
  return 0;
}

// K for ACTIVE, INPUT, HOTLINK and VCMD.
int kind_field_match(const char* field, const event_frame_rec* frame) {
  // "*" matches even without a window. A single kind letter is compared with the window's kind.
  // Any other field is a window name, compared without case.
  const window_rec* rec = window_find_by_hwnd(frame->window);
  if (!strcmp(field, "*")) return 1;
  if (!rec) return 0;
  if (strlen(field) == 1 && strchr("#?=!@", field[0])) return window_kind_letter(rec) == field[0];
  return !_stricmp(field, rec->name);
}

// K for OPEN and CLOSE: the kind letter, then optionally nicks separated by ",".
int open_close_kind_match(const char* field, const event_frame_rec* frame) {
  const window_rec* rec = window_find_by_hwnd(frame->window);
  char letter = window_kind_letter(rec);
  // An OPEN raised by a server line counts as a query whenever no window is found or the window is
  // not a query.
  if (frame->code == EVENT_CODE_OPEN && frame->message && (!rec || letter != '?')) letter = '?';
  // The first character must be "*" or the window's letter. Without "*", only "?", "@", "=" and
  // "!" windows can match, so "#" never does.
  if (field[0] != '*' && field[0] != letter) return 0;
  if (field[0] != '*' && !strchr("?@=!", letter)) return 0;
  // Whatever follows the letter is a list of nick wildcards matched against the frame's nick. For
  // example, "?jo*,ann" matches a query with the nick joey.
  const char* nicks = field + 1;
  if (!*nicks) return 1;
  char nick[EVENT_TEXT_SIZE];
  while (list_item_next(&nicks, nick, sizeof nick))
    if (nick[0] && wildcard_match(nick, frame->nick, 0)) return 1;
  return 0;
}

// File events: masks separated by "," or blanks, against the full path, then the name.
int file_masks_match(const char* field, const event_frame_rec* frame) {
  // Commas count as blanks. Each mask is tried against the full path and then against the bare
  // name, so "*.txt" matches "d\a.txt" through the name. A frame without a file name never
  // matches.
  if (!frame->filename[0]) return 0;
  char file[_MAX_FNAME], extension[_MAX_EXT], name[MAX_PATH];
  _splitpath(frame->filename, nullptr, nullptr, file, extension);
  snprintf(name, sizeof name, "%s%s", file, extension);
  std::string masks = field;
  for (char& c : masks)
    if (c == ',') c = ' ';
  const char* p = masks.c_str();
  while (*p) {
    p = skip_blanks(p);
    if (!*p) break;
    const char* end = strchr(p, ' ');
    if (!end) end = p + strlen(p);
    std::string mask(p, (size_t)(end - p));
    if (wildcard_match(mask.c_str(), frame->filename, 0) || wildcard_match(mask.c_str(), name, 0))
      return 1;
    p = end;
  }
  return 0;
}

// 1 when the own nick is an operator of the channel the message is for.
int own_operator_of_target(const event_frame_rec* frame) {
  std::string target = message_target(frame);
  window_rec* rec = channel_find(target.c_str());
  if (!rec) return 0;
  // Any rank at or above the rank of "@" counts. The result is 0 for an unknown channel, for a
  // nick that is not in it, or when "@" has no rank.
  uint32_t rank = channel_nick_rank(rec, server_own_nick());
  uint32_t op = rank_of_symbol('@');
  return rank && op && rank >= op;
}

// The match kinds of event_line_match.
enum { LINE_NO_MATCH = 0, LINE_RUN = 1, LINE_STOP_EQUALS = 2, LINE_STOP_BANG = 3 };

}  // namespace

int event_target_match(const char* field, const char* target, event_frame_rec* frame) {
  if (!field || !target) return 0;
  // Single characters are kinds: "*" matches anything, "@" a target starting with "@", "#" a
  // channel, and "?", "=" and "!" anything else. Longer items are compared with the target as
  // names, ignoring case.
  auto one = [&](const char* item) -> int {
    if (strlen(item) == 1) {
      switch (item[0]) {
        case '*': return 1;
        case '@': return target[0] == '@';
        case '#': return is_channel_name(target) != 0;
        case '?': case '=': case '!': return target[0] != '@' && !is_channel_name(target);
      }
    }
    return !_stricmp(item, target);
  };
  if (strlen(field) == 1) return one(field);
  char value[EVENT_TEXT_SIZE];
  // A whole field that is one "$(...)", or one "%var" without commas, is evaluated first. Each
  // list item is cut at its first blank and, if it is itself "$(" or "%", evaluated before being
  // compared.
  if (field[0] == '$' && field[1] == '(') {
    if (!field_value(field, value, sizeof value, frame)) return 0;
  } else if (field[0] == '%' && !strchr(field, ',')) {
    if (!field_value(field, value, sizeof value, frame)) return 0;
  } else {
    str_copy(value, field, sizeof value);
  }
  const char* cursor = value;
  char item[EVENT_TEXT_SIZE];
  while (list_item_next(&cursor, item, sizeof item)) {
    char* blank = strchr(item, ' ');
    if (blank) *blank = 0;
    if (!item[0]) continue;
    char resolved[EVENT_TEXT_SIZE];
    int ok = 1;
    if ((item[0] == '$' && item[1] == '(') || (item[0] == '%' && item[1]))
      ok = field_value(item, resolved, sizeof resolved, frame);
    else
      str_copy(resolved, item, sizeof resolved);
    if (ok && one(resolved)) return 1;
  }
  return 0;
}

// Checks the fields after a line's event name, choosing the checks by event code. key gathers what
// $matchkey will report, such as the text mask, the target or kind field, or the socket mask. Only
// LINE_RUN fills the frame's command, matchkey, clevel, channel and parameters, so those always
// belong to the last line that ran or was remembered.
int event_line_match(const char* rest, char* command, line_list** body_out, line_list* body_line,
                     event_frame_rec* frame) {
  // not_me and op_flag come from the "!" and "@" marks that level_test read in the line's level.
  if (frame->not_me && is_own_nick(frame->nick)) return LINE_NO_MATCH;
  if (frame->op_flag && !own_operator_of_target(frame)) return LINE_NO_MATCH;
  const char* p = rest ? rest : "";
  char field[EVENT_TEXT_SIZE];
  char text[EVENT_TEXT_SIZE];
  event_text(frame, text, sizeof text);
  char key[EVENT_TEXT_SIZE] = "";
  // Frames without a server line have an empty target.
  std::string target = frame->message ? message_target(frame) : std::string();

  // Takes the next field off p; 0 when the line has nothing after it.
  auto next = [&]() -> int {
    // p advances only when a field and something after it both exist, so a line that ends right
    // after the field fails.
    const char* after = event_field_split(p, field, sizeof field);
    if (!after) return 0;
    p = after;
    return 1;
  };
  // The mask is evaluated, then matched as a wildcard against the event text; a matching mask
  // becomes the key.
  auto text_field = [&]() -> int {
    if (!next()) return 0;
    char mask[EVENT_TEXT_SIZE];
    if (!field_value(field, mask, sizeof mask, frame)) return 0;
    if (!wildcard_match(mask, text, 0)) return 0;
    str_copy(key, mask, sizeof key);
    return 1;
  };
  auto target_field = [&]() -> int {
    if (!next()) return 0;
    return event_target_match(field, target.c_str(), frame);
  };

  int matched = 1;
  switch (frame->code) {
    case EVENT_CODE_CTCP: {
      // The target is optional: a field shaped like one, followed by more.
      char candidate[EVENT_TEXT_SIZE];
      // A field is taken as the target only if it has no blank and is a kind letter, a channel, a
      // variable, an evaluation or a comma list. For example, "#c:/msg x hi" takes "#c", while a
      // plain "/echo x" stays the commands.
      const char* after = event_field_split(p, candidate, sizeof candidate);
      int shaped = after && candidate[0] && !strchr(candidate, ' ') &&
                   ((strlen(candidate) == 1 && strchr("*#?=!@", candidate[0])) ||
                    is_channel_name(candidate) || candidate[0] == '%' ||
                    (candidate[0] == '$' && candidate[1] == '(') || strchr(candidate, ','));
      if (shaped) {
        p = after;
        matched = event_target_match(candidate, target.c_str(), frame);
      }
      // The key of a CTCP line is the raised CTCP text.
      str_copy(key, frame->name, sizeof key);
      break;
    }
    case EVENT_CODE_RAW: case EVENT_CODE_CHAT: case EVENT_CODE_SERV: case EVENT_CODE_CTCPREPLY:
    case EVENT_CODE_SNOTICE: case EVENT_CODE_WALLOPS: case EVENT_CODE_ERROR:
      matched = text_field();
      break;
    case EVENT_CODE_ACTION: case EVENT_CODE_TEXT: case EVENT_CODE_NOTICE:
      matched = text_field() && target_field();
      break;
    case EVENT_CODE_ACTIVE: case EVENT_CODE_INPUT:
      matched = next() && kind_field_match(field, frame);
      if (matched) str_copy(key, field, sizeof key);
      break;
    case EVENT_CODE_HOTLINK: case EVENT_CODE_VCMD:
      matched = text_field() && next() && kind_field_match(field, frame);
      break;
    case EVENT_CODE_OPEN: case EVENT_CODE_CLOSE:
      matched = next() && open_close_kind_match(field, frame);
      if (matched) str_copy(key, field, sizeof key);
      // OPEN and CLOSE raised from a server line that has text also test a text mask after the
      // kind field.
      if (matched && frame->message && text[0]) matched = text_field();
      break;
    case EVENT_CODE_INVITE: case EVENT_CODE_JOIN: case EVENT_CODE_KICK: case EVENT_CODE_MODE:
    case EVENT_CODE_PART: case EVENT_CODE_RAWMODE: case EVENT_CODE_SERVERMODE:
    case EVENT_CODE_TOPIC: case EVENT_CODE_BAN: case EVENT_CODE_UNBAN: case EVENT_CODE_OP:
    case EVENT_CODE_DEOP: case EVENT_CODE_SERVEROP: case EVENT_CODE_VOICE:
    case EVENT_CODE_DEVOICE: case EVENT_CODE_HELP: case EVENT_CODE_DEHELP:
    case EVENT_CODE_OWNER: case EVENT_CODE_DEOWNER:
      matched = target_field();
      if (matched) str_copy(key, field, sizeof key);
      break;
    case EVENT_CODE_FILERCVD: case EVENT_CODE_FILESENT: case EVENT_CODE_GETFAIL:
    case EVENT_CODE_SENDFAIL:
      matched = next() && file_masks_match(field, frame);
      if (matched) str_copy(key, field, sizeof key);
      break;
    case EVENT_CODE_SOCKCLOSE: case EVENT_CODE_SOCKLISTEN: case EVENT_CODE_SOCKOPEN:
    case EVENT_CODE_SOCKREAD: case EVENT_CODE_SOCKWRITE: case EVENT_CODE_UDPREAD:
    case EVENT_CODE_UDPWRITE: {
      // The socket's name against a wildcard.
      char mask[EVENT_TEXT_SIZE];
      // The socket must still exist, and its name is matched against the evaluated mask.
      matched = next() && sock_exists(frame->socket) &&
                field_value(field, mask, sizeof mask, frame) &&
                wildcard_match(mask, frame->socket->name, 0);
      if (matched) str_copy(key, mask, sizeof key);
      break;
    }
    case EVENT_CODE_DCCSERVER: {
      // The kind of the request ("Chat", "Fserve" or "Send", the line's text) in capitals
      // against a wildcard.
      char kind[EVENT_TEXT_SIZE];
      str_copy(kind, text, sizeof kind);
      CharUpperA(kind);
      matched = next() && wildcard_match(field, kind, 0);
      if (matched) str_copy(key, field, sizeof key);
      break;
    }
    case EVENT_CODE_DIALOG: {
      // The dialog's name (wildcard), a list of event names (wildcards), a list of ids.
      const script_dialog_rec* dialog = frame->dialog;
      char mask[EVENT_TEXT_SIZE], item[EVENT_TEXT_SIZE];
      matched = script_dialog_is_valid(dialog) && next() &&
                field_value(field, mask, sizeof mask, frame) &&
                wildcard_match(mask, dialog->name, 0);
      // After the dialog name come a list of event-name wildcards and then a list of ids. Each id
      // is "*" or a decimal number equal to the control id, so "sclick" followed by "1,5" matches
      // a click on control 5.
      if (matched) {
        str_copy(key, mask, sizeof key);
        matched = next();
        const char* cursor = field;
        int any = 0;
        while (matched && !any && list_item_next(&cursor, item, sizeof item))
          any = wildcard_match(item, dialog->event_name, 0);
        matched = matched && any;
      }
      if (matched) {
        matched = next();
        const char* cursor = field;
        int any = 0;
        while (matched && !any && list_item_next(&cursor, item, sizeof item))
          any = !strcmp(item, "*") || (is_number_text(item) && atoi(item) == dialog->control_id);
        matched = matched && any;
      }
      break;
    }
    // After the window kind field comes a list of decimal key codes, or "*". For example, "65,66"
    // matches key code 66.
    case EVENT_CODE_KEYDOWN: case EVENT_CODE_KEYUP: {
      if (!next() || !kind_field_match(field, frame)) {
        matched = 0;
        break;
      }
      if (!next()) {
        matched = 0;
        break;
      }
      matched = !strcmp(field, "*");
      const char* cursor = field;
      char code_text[EVENT_TEXT_SIZE];
      while (!matched && list_item_next(&cursor, code_text, sizeof code_text))
        matched = is_number_text(code_text) && atoi(code_text) == frame->key_code;
      if (matched) str_copy(key, field, sizeof key);
      break;
    }
  }
  if (!matched) return LINE_NO_MATCH;

  // The commands.
  char commands[EVENT_COMMAND_SIZE];
  str_copy(commands, p, sizeof commands);
  str_trim_right(commands);
  int kind = LINE_RUN;
  // After trailing blanks are cut, commands that are exactly "=" or "!" are stop markers, not
  // commands.
  if (!strcmp(commands, "=")) kind = LINE_STOP_EQUALS;
  if (!strcmp(commands, "!")) kind = LINE_STOP_BANG;
  // "=" and "!" run nothing of their own: the commands and context of a line of the file
  // remembered before them stay, for that line runs when "!" stops the file.
  if (kind != LINE_RUN) return kind;
  // command must hold EVENT_COMMAND_SIZE bytes.
  str_copy(command, commands, EVENT_COMMAND_SIZE);
  if (body_out) *body_out = body_line;
  str_copy(frame->matchkey, key, sizeof frame->matchkey);
  str_copy(frame->clevel, frame->line_level, sizeof frame->clevel);
  if (!target.empty() && is_channel_name(target.c_str()))
    str_copy(frame->channel, target.c_str(), sizeof frame->channel);
  str_copy(frame->parameters, text, sizeof frame->parameters);
  return kind;
}

// ---------------------------------------------------------------- running

int event_commands_run(HWND window, const char* command, line_list* body_line,
                       const char* parameters, event_frame_rec* frame, script_file_rec* file) {
  // A command that does not start with "{" runs as a single line. A block runs the lines that
  // follow the event line, and text after "{" on the same line becomes a temporary first line
  // linked in front of them.
  const char* text = skip_blanks(command ? command : "");
  if (!*text) return COMMAND_DONE;
  if (*text != '{')
    return command_run_line(window, text, parameters, COMMAND_MODE_EVENT, frame, file);
  // A block: its lines follow the event line; a definition line there means it is empty.
  if (body_line && script_line_kind(body_line) != 0) body_line = nullptr;
  const char* after = skip_blanks(text + 1);
  line_list* first = body_line;
  line_list* temporary = nullptr;
  if (*after) {
    temporary = line_list_insert(nullptr, after, LINE_APPEND, 0);
    if (!temporary) return script_error(window, nullptr, ALLOC_TAG_ALIEN, SCRIPT_ERROR_ALLOCATION);
    temporary->w10 = (intptr_t)file;
    temporary->next = body_line;
    first = temporary;
  }
  if (!first) return COMMAND_DONE;
  int result = command_execute(window, first, parameters, COMMAND_MODE_EVENT, 0, nullptr, nullptr,
                               nullptr, nullptr, 1, 0, frame, nullptr, 1, nullptr, 0, nullptr,
                               file);
  if (temporary) {
    // The temporary line is unlinked before it is freed, so the file's own lines are not freed
    // with it.
    temporary->next = nullptr;
    line_list_free(temporary);
  }
  return result;
}

// Runs the commands that the match put in frame->command. They run in the status window, except
// for HOTLINK, INPUT and key events, which run in their event's window while it exists.
void event_line_execute(int code, line_list* first_body_line, event_frame_rec* frame, int pass) {
  if (!frame->command[0]) return;
  HWND window = status_window;
  if (code == EVENT_CODE_HOTLINK || code == EVENT_CODE_INPUT || code == EVENT_CODE_KEYDOWN ||
      code == EVENT_CODE_KEYUP) {
    if (window_find_by_hwnd(frame->window)) window = frame->window;
  }
  // The file is passed only while it is still a loaded remote file.
  script_file_rec* file = script_file_is_remote(frame->file) ? frame->file : nullptr;
  frame->ctcp_line = code == EVENT_CODE_CTCP;
  int result = event_commands_run(window, frame->command, first_body_line,
                                  frame->parameters[0] ? frame->parameters : nullptr, frame, file);
  if (result == COMMAND_HALTED || frame->halted) frame->result = 0;
  // In pass 1 of HOTLINK, halting does not stop the event. Instead it clears the halt and marks
  // the file with hotlink_veto 2, which makes the pass-0 walk skip that file; a file that ran
  // without halting gets 1.
  if (code == EVENT_CODE_HOTLINK && pass == 1 && script_file_is_remote(file)) {
    if (frame->halted || result == COMMAND_HALTED) {
      frame->halted = 0;
      frame->result = 1;
      event_halt_flag = 0;
      file->hotlink_veto = 2;
    } else {
      file->hotlink_veto = 1;
    }
  }
}

// ---------------------------------------------------------------- the walk

namespace {

// The state of one walk over the lines of a code.
struct walk_state {
  event_frame_rec* frame;
  int code;
  int pass;
  // The level of the user being tested: the second party when the event has one, else the nick.
  int level_a;
  // The level of the acting nick in second-party events; 0 when there is none, which turns off the
  // "<", ">" and "=" comparisons.
  int level_b;
  int remembered;          // a numeric line of the file waits to run
  // The clevel of the remembered line, which any later numeric line must exceed.
  long remembered_level;
  line_list* remembered_body;
  line_list* remembered_line;
  char item[EVENT_LEVEL_SIZE];   // the user level item that passed the level test
};

// The level field of an "on" or "ctcp" line against the user's levels. 1 passed, with the
// line's level in frame->line_level and *named set for a level that runs at once.
int level_test(walk_state& w, const char* level_field, int* named) {
  // The marks before the level are: "&" fails once the frame is halted, "+" makes matching exact,
  // "@" needs the own nick to be an operator, "!" skips the own nick, "*" matches any user, and
  // "<", ">" and "=" compare levels.
  event_frame_rec* frame = w.frame;
  int exact = 0, less = 0, greater = 0, equal = 0, star = 0;
  const char* p = level_field;
  for (; *p && strchr("&+@!*^ <>=", *p); p++) {
    switch (*p) {
      case '&':
        if (frame->halted) return 0;
        break;
      case '+': exact = 1; break;
      case '@': frame->op_flag = 1; break;
      case '!': frame->not_me = 1; break;
      case '*': star = 1; break;
      case '<': less = 1; break;
      case '>': greater = 1; break;
      case '=': equal = 1; break;
    }
  }
  // With a second party, a is the victim's level and b the actor's. ">" passes only when a < b,
  // "<" only when a > b, "=" only when they are equal, and "<>" only when they differ. For
  // example, ">" with a 10 and b 5 fails.
  if (w.level_b != 0 && is_number_text(frame->level_item)) {
    int a = w.level_a, b = w.level_b;
    if (greater && equal && a > b) return 0;
    if (greater && !equal && !less && a >= b) return 0;
    if (less && greater && a == b) return 0;
    if (less && equal && a < b) return 0;
    if (less && !equal && !greater && a <= b) return 0;
    if (equal && !less && !greater && a != b) return 0;
  }
  // The level text is taken up to 15 characters, stopping at "!".
  size_t n = 0;
  while (p[n] && p[n] != '!' && n < 15) n++;
  memcpy(frame->line_level, p, n);
  frame->line_level[n] = 0;
  // A "*" anywhere in the field matches every user, but only while no numeric line has been
  // remembered.
  if (!w.remembered && (star || strchr(level_field, '*'))) {
    str_copy(frame->line_level, "*", sizeof frame->line_level);
    w.item[0] = 0;
    *named = 1;
    return 1;
  }
  if (!frame->line_level[0]) return 0;
  int numeric = is_number_text(frame->line_level);
  long line_level = numeric ? strtol(frame->line_level, nullptr, 10) : 0;
  // Once a numeric line has been remembered, only a higher numeric level can take its place; after
  // level 10, lines at 5 or 10 are skipped.
  if (numeric && w.remembered && line_level <= w.remembered_level) return 0;
  *named = !numeric;
  const char* cursor = frame->user_levels;
  char text[EVENT_LEVELS_SIZE];
  int first = 1;
  // Checks the user's levels in order. For example, levels "50,friend" against a line level of 20
  // match through 50 >= 20, and a line level of "friend" matches the second item by name. "=50"
  // needs exactly 50.
  while (list_item_next(&cursor, text, sizeof text)) {
    // The first item is a general level, every later one exact; "=" and "+" make it exact.
    int item_exact = !first;
    first = 0;
    const char* item = text;
    while (*item == '=' || *item == '+') {
      item_exact = 1;
      item++;
    }
    if (!*item) continue;
    int item_numeric = is_number_text(item);
    int match = 0;
    if (numeric && item_numeric) {
      long u = strtol(item, nullptr, 10);
      match = (item_exact || exact) ? u == line_level : u >= line_level;
    } else if (!numeric && !item_numeric) {
      match = !_stricmp(item, frame->line_level);
    }
    if (match) {
      str_copy(w.item, item, sizeof w.item);
      return 1;
    }
  }
  return 0;
}

// The event-name field of a line against the raised name.
int name_test(walk_state& w, const char* field, int ctcp) {
  // For non-CTCP lines the field must be "*" or the name, ignoring case. A CTCP field is evaluated
  // and then matched as "*", as a wildcard, or as a prefix ending at a blank, so "PING" matches
  // "PING 1" but not "PINGX".
  const char* name = w.frame->name;
  if (!ctcp) return !strcmp(field, "*") || !_stricmp(field, name);
  char value[EVENT_TEXT_SIZE];
  if (!field_value(field, value, sizeof value, w.frame)) return 0;
  if (!strcmp(value, "*")) return 1;
  if (strchr(value, '*') || strchr(value, '?')) return wildcard_match(value, name, 0);
  size_t n = strlen(value);
  return n && !_strnicmp(value, name, n) && (name[n] == ' ' || !name[n]);
}

// The raw event-name field.
int raw_name_test(walk_state& w, const char* field) {
  const char* name = w.frame->name;
  // A leading "&" skips the line once the frame is halted. Digits compare as numbers, so "1"
  // matches "001", and a word never matches a numeric name.
  if (*field == '&') {
    if (w.frame->halted) return 0;
    field++;
  }
  char value[EVENT_TEXT_SIZE];
  if (!field_value(field, value, sizeof value, w.frame) || !value[0]) return 0;
  if (!strcmp(value, "*")) return 1;
  if (is_digit(value[0])) return is_digit(name[0]) && atol(value) == atol(name);
  if (is_digit(name[0])) return 0;
  return !_stricmp(value, name);
}

// Tries one line. LINE_NO_MATCH, or the kind of its match with *named set when it runs at once.
int line_try(walk_state& w, line_list* line, int* named) {
  event_frame_rec* frame = w.frame;
  // not_me and op_flag are cleared for each line, so marks from an earlier line's level do not
  // carry over.
  frame->not_me = 0;
  frame->op_flag = 0;
  *named = 1;
  const char* text = skip_blanks(line->text ? line->text : "");
  char field[EVENT_TEXT_SIZE];
  if (script_line_kind(line) == SCRIPT_KIND_RAW) {
    int numeric = script_line_numeric(line);
    // A raw line with a numeric index key fits only raw events with that number.
    if (numeric && (!is_digit(frame->name[0]) || atol(frame->name) != numeric)) return LINE_NO_MATCH;
    str_copy(frame->line_copy, skip_blanks(text + 4), sizeof frame->line_copy);
    const char* rest = event_field_split(frame->line_copy, field, sizeof field);
    // A line with nothing after its name field runs "/return".
    if (!rest) rest = "/return";
    if (!raw_name_test(w, field)) return LINE_NO_MATCH;
    // Raw lines have no level: their clevel reads "1" and $ulevel is empty.
    str_copy(frame->line_level, "1", sizeof frame->line_level);
    str_copy(frame->rest, rest, sizeof frame->rest);
    int kind = event_line_match(frame->rest, frame->command, nullptr, line->next, frame);
    if (kind == LINE_RUN) frame->ulevel[0] = 0;
    return kind;
  }
  int ctcp = script_line_kind(line) == SCRIPT_KIND_CTCP;
  // A non-CTCP line is tried only in the pass that equals its caret value.
  if (!ctcp && script_line_caret(line) != w.pass) return LINE_NO_MATCH;
  str_copy(frame->line_copy, skip_blanks(text + (ctcp ? 5 : 3)), sizeof frame->line_copy);
  const char* p = frame->line_copy;
  // A "me:" prefix limits the line to events whose nick is the own nick.
  if (!_strnicmp(p, "me:", 3)) {
    if (!is_own_nick(frame->nick)) return LINE_NO_MATCH;
    p = skip_blanks(p + 3);
  }
  const char* colon = strchr(p, ':');
  if (!colon) return LINE_NO_MATCH;
  // The level is the text before the first colon.
  std::string level(p, (size_t)(colon - p));
  if (!level_test(w, level.c_str(), named)) return LINE_NO_MATCH;
  const char* rest = event_field_split(skip_blanks(colon + 1), field, sizeof field);
  if (!name_test(w, field, ctcp)) return LINE_NO_MATCH;
  str_copy(frame->rest, rest ? rest : "/return", sizeof frame->rest);
  int kind = event_line_match(frame->rest, frame->command, nullptr, line->next, frame);
  if (kind == LINE_RUN) str_copy(frame->ulevel, w.item, sizeof frame->ulevel);
  return kind;
}

int file_in(const std::vector<script_file_rec*>& files, const script_file_rec* file) {
  for (const script_file_rec* f : files)
    if (f == file) return 1;
  return 0;
}

// 1 when the line is still one of the file's lines.
int line_of_file(const script_file_rec* file, const line_list* line) {
  // A remembered line runs only while it is still in the file's list.
  if (!script_file_is_remote(file)) return 0;
  for (const line_list* l = file->lines; l; l = l->next)
    if (l == line) return 1;
  return 0;
}

}  // namespace

// Resets the context of each walk, works out the user levels, then walks the index chain for the
// code. In the chain, each file's nodes sit in a row, and next_file jumps to the next file's first
// node. A file runs its first named match, or its highest numeric match once its lines end; "="
// ends the file without running anything new.
int event_run_lines(event_frame_rec* frame, const char* name, int code, int pass) {
  str_copy(frame->name, name ? name : "", sizeof frame->name);
  frame->code = code;
  frame->user_levels[0] = 0;
  frame->level_item[0] = 0;
  frame->line_level[0] = 0;
  frame->ulevel[0] = 0;
  frame->clevel[0] = 0;
  frame->matchkey[0] = 0;
  frame->ctcp_line = 0;
  if (code == EVENT_CODE_RAW) frame->numeric = is_digit(frame->name[0]) ? atoi(frame->name) : -1;
  // If the code has no lines, the result is returned unchanged.
  if (code < 0 || code >= EVENT_CODE_COUNT || !event_index_table[code]) return frame->result;

  walk_state w = {};
  w.frame = frame;
  w.code = code;
  w.pass = pass;
  // Without a nick, the default level is used. When a second party is set, level_a and the levels
  // list are the victim's and level_b is the actor's, with negative values counted as 0. Otherwise
  // level_a is the nick's own level.
  if (!frame->nick[0]) {
    snprintf(frame->user_levels, sizeof frame->user_levels, "%d", user_default_level);
    snprintf(frame->level_item, sizeof frame->level_item, "%d", user_default_level);
    w.level_a = user_default_level;
  } else if (!has_second_party(code) || !frame->second_party[0]) {
    w.level_a = user_level_of(frame->nick, frame->user_host_pointer, frame->user_levels,
                              frame->matched_mask, frame);
    snprintf(frame->level_item, sizeof frame->level_item, "%d", w.level_a);
  } else {
    w.level_a = user_level_of(frame->second_party, nullptr, frame->user_levels,
                              frame->matched_mask, frame);
    w.level_b = user_level_of(frame->nick, frame->user_host_pointer, nullptr, nullptr, frame);
    if (w.level_b < 0) w.level_b = 0;
    snprintf(frame->level_item, sizeof frame->level_item, "%d", w.level_a);
  }

  // The files already tried for this event; kept by the walk, so that an event raised by the
  // commands of a line never changes what this walk has done.
  std::vector<script_file_rec*> fired;
  // Pass 1 clears every file's veto before HOTLINK lines set them again.
  if (pass == 1)
    for (script_file_rec* f = remote_files; f; f = f->next) f->hotlink_veto = 0;

  // When script_lists_generation changes during the walk, the walk restarts from the head of the
  // chain, and fired makes files already tried skip.
  for (;;) {
    unsigned generation = script_lists_generation;
    int restart = 0;
    event_index_node* node = event_index_table[code];
    while (node && !restart) {
      script_file_rec* file = node->file;
      event_index_node* next_file = node->next_file;
      // UNLOAD runs only in files whose unload_state is 1, and entering such a file sets the state
      // to 2.
      if (file_in(fired, file) || (code == EVENT_CODE_UNLOAD && file->unload_state != 1) ||
          (code == EVENT_CODE_HOTLINK && pass == 0 && file->hotlink_veto == 2)) {
        node = next_file;
        continue;
      }
      w.remembered = 0;
      w.remembered_level = 0;
      w.remembered_body = nullptr;
      w.remembered_line = nullptr;
      frame->ulevel[0] = 0;
      frame->clevel[0] = 0;
      frame->keep_scanning = 1;
      frame->file = file;
      int ran = 0;
      for (event_index_node* n = node; n && n->file == file && frame->keep_scanning; n = n->next) {
        if (!n->enabled) continue;
        // A file counts as tried at its first enabled line, before anything runs, so a restart
        // never tries it again.
        if (!file_in(fired, file)) {
          try {
            fired.push_back(file);
          } catch (...) {
            // If allocation fails, the walk ends with the result it has so far.
            return frame->result;
          }
          if (code == EVENT_CODE_UNLOAD) file->unload_state = 2;
        }
        int named = 0;
        line_list* line = n->line;
        int kind = line_try(w, line, &named);
        if (script_lists_generation != generation) {
          // Fields evaluated by the test changed the lists: this file is done.
          restart = 1;
          break;
        }
        if (kind == LINE_NO_MATCH) continue;
        if (kind == LINE_STOP_BANG) {
          frame->result = 0;
          frame->keep_scanning = 0;
          break;
        }
        if (kind == LINE_STOP_EQUALS) {
          ran = 1;
          break;
        }
        if (named) {
          event_line_execute(code, line->next, frame, pass);
          ran = 1;
          break;
        }
        // A numeric level: the highest of the file runs when its lines end.
        w.remembered = 1;
        w.remembered_level = strtol(frame->clevel, nullptr, 10);
        w.remembered_line = line;
        w.remembered_body = line->next;
      }
      if (!restart && !ran && w.remembered && line_of_file(file, w.remembered_line)) {
        // The commands and context of the remembered line are still the frame's: a later
        // line of the file only changes them when it matches.
        event_line_execute(code, w.remembered_body, frame, pass);
      }
      if (script_lists_generation != generation) restart = 1;
      // A file that was unloaded while its lines ran is no longer kept in the frame.
      if (!script_file_is_remote(frame->file)) frame->file = nullptr;
      if (!restart) node = next_file;
    }
    if (!restart) break;
  }
  frame->file = nullptr;
  return frame->result;
}
