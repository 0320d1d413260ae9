// The first agent character reads IRC activity aloud: each event becomes a sentence of the
// string table, other users' text is made plain, and the speech tag goes in front.
#include "core/speech_hooks.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/app.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "remote/agent.h"
#include "remote/agent_speech.h"

namespace {

// Channel of the last message-like event that got past the queue check (codes 1, 2, 5 and 45);
// with the "channel name only when changed" switch, the next such event in the same channel, case
// ignored, is spoken without the channel.
char agent_last_channel[256] = "";

// Per string id: the kind of each %s in order: n nick, c channel, m message (cleaned),
// x any other text (server, network, file).
struct sentence_row {
  int code;
  int id;
  const char* kinds;
};
// Used by agent_event_sentence for codes its switch does not handle; the kinds string also sets
// how many of a, b and c are used, e.g. {15, 336, "nnm"} takes two nicks and a cleaned message,
// {44, 371, ""} none.
const sentence_row sentence_table[] = {
    {9, 330, "c"},    {10, 331, "c"},   {11, 332, "nc"},  {12, 333, "c"},   {13, 334, "nc"},
    {14, 335, "nc"},  {15, 336, "nnm"}, {18, 339, "nc"},  {21, 344, "n"},   {22, 345, "n"},
    {44, 371, ""},    {23, 346, "n"},   {24, 347, "n"},   {25, 348, "n"},   {26, 349, "n"},
    {27, 350, "nx"},  {28, 351, "xn"},  {29, 352, "xn"},  {30, 353, "xn"},  {31, 354, "xn"},
    {32, 355, "xn"},  {33, 356, "xn"},  {37, 363, "nm"},  {38, 364, "nm"},  {39, 365, "n"},
    {40, 366, "cm"},  {42, 369, ""},    {43, 370, ""},
};

const char* text_of(const char* text) { return text ? text : ""; }

// One argument made ready for its kind.
const char* argument(char kind, const char* text, char* buffer, size_t size) {
  // n and c go through agent_lower with the nick or channel switch; m is copied into the given
  // buffer because cleaning works in place on a const input; x and any other letter pass through;
  // NULL becomes "".
  switch (kind) {
    case 'n': return agent_lower(text_of(text), 0);
    case 'c': return agent_lower(text_of(text), 1);
    case 'm':
      str_copy(buffer, text_of(text), size);
      agent_message_clean(buffer, size);
      return buffer;
  }
  return text_of(text);
}

// Fills a format with up to three arguments of the kinds given.
void fill(char* out, size_t size, int id, const char* kinds, const char* a, const char* b,
          const char* c) {
  const char* in[3] = {a, b, c};
  // Positions past the kinds string stay "", so the format never gets a NULL. Each position has
  // its own buffer, and nick and channel results come from agent_lower's three rotating buffers,
  // so all three stay valid until snprintf.
  const char* ready[3] = {"", "", ""};
  static char buffers[3][TEXT_MAX];
  for (int i = 0; i < 3 && kinds[i]; i++)
    ready[i] = argument(kinds[i], in[i], buffers[i], sizeof buffers[i]);
  char format[TEXT_MAX];
  string_table_get(id, format);
  snprintf(out, size, format, ready[0], ready[1], ready[2]);
}

// The opening, then the cleaned message.
void with_message(char* out, size_t size, int id, const char* kinds, const char* a,
                  const char* b, const char* message) {
  // The opening takes only a and b; the message goes after it, cleaned as an 'm' argument.
  // Example: code 3 with "Bob" and "hi" fills string 323 with the nick, then appends "hi".
  fill(out, size, id, kinds, a, b, nullptr);
  char text[TEXT_MAX];
  str_copy(text, text_of(message), sizeof text);
  agent_message_clean(text, sizeof text);
  size_t n = strlen(out);
  snprintf(out + n, size - n, "%s", text);
}

}  // namespace

int agent_field_on(int group, int field) {
  switch (group) {
    // Out-of-range groups or fields give 0 instead of reading past the arrays.
    case AGENT_GROUP_CHANNEL: return field >= 0 && field < 9 && agent_settings.channel[field];
    case AGENT_GROUP_PRIVATE: return field >= 0 && field < 4 && agent_settings.priv[field];
    case AGENT_GROUP_OTHER: return field >= 0 && field < 7 && agent_settings.other[field];
  }
  return 0;
}

int agent_group_on(int group) {
  return group >= 0 && group < 3 && agent_settings.enable[group];
}

int agent_window_on(HWND window, int kind) {
  // The window's own agent_speak wins: 1 always speaks, 0 never; other values fall back to the
  // switch for its type. With no window, or one not found, kind picks the switch: 1 channels, 2
  // private, anything else other events.
  if (window) {
    const window_rec* rec = window_find_by_hwnd(window);
    if (rec) {
      if (rec->agent_speak == 1) return 1;
      if (rec->agent_speak == 0) return 0;
      if (rec->type == WINDOW_CHANNEL) return agent_settings.enable[0];
      if (rec->type == WINDOW_QUERY) return agent_settings.enable[1];
      return agent_settings.enable[2];
    }
  }
  if (kind == 1) return agent_settings.enable[0];
  if (kind == 2) return agent_settings.enable[1];
  return agent_settings.enable[2];
}

const char* agent_lower(const char* text, int kind) {
  // Three rotating buffers let up to three lowered results be in use at once; the fourth call
  // reuses the first. With the switch off the input pointer comes back. kind 0 is nicks, 1
  // channels, others messages.
  static char buffers[3][TEXT_MAX];
  static int next = 0;
  int on = kind == 0   ? agent_settings.speech[AGENT_LOWER_NICKS]
           : kind == 1 ? agent_settings.speech[AGENT_LOWER_CHANNELS]
                       : agent_settings.speech[AGENT_LOWER_MESSAGES];
  if (!on) return text;
  char* out = buffers[next];
  next = (next + 1) % 3;
  str_copy(out, text, TEXT_MAX);
  CharLowerA(out);
  return out;
}

void agent_message_clean(char* text, size_t size) {
  // Escaping comes first, so tags and backslashes from other users cannot act; the lexicon runs
  // afterwards, so its replacements are not escaped.
  agent_text_escape(text, size);
  for (char* p = text; *p; p++)
    if (*p == '|') *p = ' ';
  text_strip_codes(text, 31);
  agent_lexicon_apply(text, size, agent_settings.lexicon);
  if (agent_settings.speech[AGENT_LOWER_MESSAGES]) CharLowerA(text);
}

void agent_lexicon_apply(char* text, size_t size, const line_list* lexicon) {
  // At most 949 characters and never more than size allows; a 512-byte buffer gives 511.
  size_t limit = size - 1 < 949 ? size - 1 : 949;
  for (const line_list* n = lexicon; n; n = n->next) {
    const char* comma = strchr(n->text, ',');
    if (!comma || comma == n->text) continue;
    size_t word_length = static_cast<size_t>(comma - n->text);
    const char* replacement = comma + 1;
    size_t replacement_length = strlen(replacement);
    // Matching ignores case and is not held to whole words, so an entry also matches inside longer
    // words. After a replacement i moves past it, so a replacement holding its own word (like
    // "u,you") is not replaced again.
    for (size_t i = 0; text[i];) {
      if (_strnicmp(text + i, n->text, word_length) != 0) {
        i++;
        continue;
      }
      size_t length = strlen(text);
      // When a replacement would take the text past the limit, the rest of this entry is skipped
      // and later entries are still tried. Example: "brb now" with "brb,be right back" grows to 7
      // - 3 + 13 = 17 characters.
      if (length - word_length + replacement_length > limit) break;
      // Moves the tail, terminator included, before the replacement is written into the gap.
      memmove(text + i + replacement_length, text + i + word_length, length - i - word_length + 1);
      memcpy(text + i, replacement, replacement_length);
      i += replacement_length;
    }
  }
}

int agent_event_sentence(int code, const char* a, const char* b, const char* c,
                         int with_channel, char* out, size_t size) {
  // Cleared first, so a 0 result leaves an empty sentence.
  out[0] = 0;
  switch (code) {
    // a is the nick, b the channel, c the message; without the channel the private string 323 is
    // used with the message from c. Codes 2 and 5 follow the same shape.
    case 1: case 45:
      if (with_channel) with_message(out, size, 321, "nc", a, b, c);
      else with_message(out, size, 323, "n", a, nullptr, c);
      return 1;
    case 2:
      if (with_channel) with_message(out, size, 322, "nc", a, b, c);
      else with_message(out, size, 324, "n", a, nullptr, c);
      return 1;
    case 3: case 46:
      with_message(out, size, 323, "n", a, nullptr, b);
      return 1;
    case 4:
      with_message(out, size, 324, "n", a, nullptr, b);
      return 1;
    case 5:
      if (with_channel) with_message(out, size, 325, "nc", a, b, c);
      else with_message(out, size, 326, "n", a, nullptr, c);
      return 1;
    case 6:
      with_message(out, size, 326, "n", a, nullptr, b);
      return 1;
    case 7:
      with_message(out, size, 327, "", nullptr, nullptr, a);
      return 1;
    case 8:
      // Code 8 chooses its string by whether b is empty, not by with_channel.
      if (b && b[0]) with_message(out, size, 328, "nc", a, b, c);
      else with_message(out, size, 329, "n", a, nullptr, c);
      return 1;
    case 17:
      if (b && b[0]) fill(out, size, 338, "nn", a, b, nullptr);
      else fill(out, size, 337, "n", a, nullptr, nullptr);
      return 1;
    case 19:
      if (a && a[0]) fill(out, size, 340, "xn", a, c, nullptr);
      else fill(out, size, 341, "xn", b, c, nullptr);
      return 1;
    case 20:
      if (b && b[0]) fill(out, size, 342, "xx", a, b, nullptr);
      else fill(out, size, 343, "xx", a, c, nullptr);
      return 1;
    case 41:
      if (c && c[0]) fill(out, size, 367, "ncm", a, b, c);
      else fill(out, size, 368, "nc", a, b, nullptr);
      return 1;
  }
  // Codes without a case above come from the table; an unknown code returns 0.
  for (const sentence_row& row : sentence_table)
    if (row.code == code) {
      fill(out, size, row.id, row.kinds, a, b, c);
      return 1;
    }
  return 0;
}

namespace {

// The speaking character: the first one, loaded (as "varn") and shown when none is; NULL
// when none can be loaded, which switches the speech of events off.
agent_character_rec* agent_speaker() {
  if (!agent_characters) {
    char file[MAX_PATH + 1];
    agent_default_file(file, sizeof file);
    agent_character_rec* rec = agent_connect() ? agent_load_character("varn", file) : nullptr;
    if (!rec) {
      // Later events do not try again: the switches stay off, also after a restart.
      agent_settings.enable[0] = agent_settings.enable[1] = agent_settings.enable[2] = 0;
      agent_enable_save();
      return 0;
    }
    agent_show(rec);
  }
  return agent_characters;
}

// Speaks a sentence with the speech tag in front, unless the character has the most
// requests queued.
int agent_speak_sentence(const char* sentence) {
  agent_character_rec* rec = agent_speaker();
  if (!rec) return 0;
  int pending = agent_pending_speech(rec);
  // The pending count serves twice: speech is dropped once it reaches the most-queued setting, and
  // agent_speech_tag uses it to choose the increased speed.
  if (pending >= agent_settings.speech[AGENT_MOST_QUEUED]) return 0;
  char text[TEXT_MAX];
  agent_speech_tag(text, sizeof text, pending);
  size_t n = strlen(text);
  snprintf(text + n, sizeof text - n, "%s", sentence);
  // Cuts tag plus sentence to 949 characters, the bound agent_lexicon_apply also keeps.
  text[949] = 0;
  return agent_speak(rec, AGENT_SPEAK, text, nullptr);
}

}  // namespace

int agent_say_event(int code, const char* a, const char* b, const char* c) {
  // Codes 0 and 16 are never spoken.
  if (code == 0 || code == 16) return 0;
  agent_character_rec* rec = agent_speaker();
  if (!rec) return 0;
  // Checked here too, before agent_last_channel changes, so a dropped event does not change which
  // channel was last named.
  if (agent_pending_speech(rec) >= agent_settings.speech[AGENT_MOST_QUEUED]) return 0;
  int with_channel = 1;
  if (code == 1 || code == 2 || code == 5 || code == 45) {
    const char* channel = text_of(b);
    if (agent_settings.speech[AGENT_CHANNEL_CHANGED] && !_stricmp(channel, agent_last_channel))
      with_channel = 0;
    // Updated even with the switch off, so turning it on compares with the latest channel.
    // Example: two messages in #a name the channel only the first time; a message in #b then names
    // #b.
    str_copy(agent_last_channel, channel, sizeof agent_last_channel);
  }
  char sentence[TEXT_MAX];
  if (!agent_event_sentence(code, a, b, c, with_channel, sentence, sizeof sentence)) return 0;
  return agent_speak_sentence(sentence);
}

int agent_say_window_event(int group, int field, HWND window, int kind, int code,
                           const char* a, const char* b, const char* c) {
  // Both the event's own switch and the window's switch must be on.
  if (!agent_event_field(group, field) || !agent_window_speaks(window, kind)) return 0;
  return agent_speak_event(code, a, b, c);
}

int agent_say_group_event(int group, int field, int code, const char* a, const char* b,
                          const char* c) {
  // Both the event's own switch and its group's switch must be on.
  if (!agent_event_field(group, field) || !agent_event_enabled(group)) return 0;
  return agent_speak_event(code, a, b, c);
}

namespace {

// The kinds of mode changes that name a nick or a mask, in the order they are spoken.
struct mode_kind {
  char letter;
  int ban;
  const char* set;
  const char* unset;
};
// ban marks the kind whose single-target phrase (string 362) does not name the mask.
const mode_kind mode_kinds[] = {
    {'q', 0, "owners", "de-owners"}, {'o', 0, "ops", "de-ops"},     {'h', 0, "helps", "de-helps"},
    {'v', 0, "voices", "de-voices"}, {'b', 1, "bans", "un-bans"},
};
constexpr int MODE_KIND_COUNT = sizeof mode_kinds / sizeof mode_kinds[0];

// 1 when the mode letter takes a parameter in that direction.
int mode_takes_parameter(char letter, int set) {
  // These letters always take a parameter, 'l' only when set ("+l 10" takes one, "-l" none); every
  // other letter takes none.
  if (strchr("qohvbkeI", letter)) return 1;
  return set && letter == 'l';
}

}  // namespace

void agent_mode_sentence(const char* nick, const char* target, int user_mode, const char* modes,
                         const char* const* params, int count, char* out, size_t size) {
  out[0] = 0;
  // A user mode is spoken with one string (358) and the raw mode text.
  if (user_mode) {
    fill(out, size, 358, "nx", nick, modes, nullptr);
    return;
  }
  // The targets of each kind and direction, in the order the kinds first come.
  std::string targets[MODE_KIND_COUNT][2];
  int counts[MODE_KIND_COUNT][2] = {};
  int order[MODE_KIND_COUNT * 2];
  int ordered = 0;
  // set starts as '+' for modes with no sign; next is the next unused parameter.
  int set = 1, next = 0;
  for (const char* p = modes ? modes : ""; *p; p++) {
    if (*p == '+' || *p == '-') {
      set = *p == '+';
      continue;
    }
    const char* parameter = nullptr;
    if (mode_takes_parameter(*p, set)) {
      // When the parameters run out the walk stops, and later letters are not spoken.
      if (next >= count) break;
      parameter = params[next++];
    }
    // Letters such as k and e take a parameter but match no kind, which keeps later parameters
    // lined up with their letters.
    for (int k = 0; k < MODE_KIND_COUNT; k++) {
      if (mode_kinds[k].letter != *p || !parameter) continue;
      int d = set ? 0 : 1;
      // order holds each kind and direction once, encoded k * 2 + d, in the order they first
      // appear, so it never exceeds MODE_KIND_COUNT * 2 entries; targets keeps the last parameter
      // seen.
      if (!counts[k][d]++) order[ordered++] = k * 2 + d;
      targets[k][d] = parameter;
    }
  }
  // With no nick or mask changed the generic string 357 is spoken.
  if (!ordered) {
    fill(out, size, 357, "nc", nick, target, nullptr);
    return;
  }
  fill(out, size, 360, "nc", nick, target, nullptr);
  for (int i = 0; i < ordered; i++) {
    int k = order[i] / 2, d = order[i] % 2;
    std::string phrase = d ? mode_kinds[k].unset : mode_kinds[k].set;
    char part[TEXT_MAX];
    // Several targets are spoken as a count (361), a single ban without its mask (362), any other
    // single target by its nick, lowered per the nick switch (359). Example: "+oo-v a b c" gives
    // ops with a count of 2, then de-voices naming c.
    if (counts[k][d] > 1) {
      char format[TEXT_MAX];
      string_table_get(361, format);
      snprintf(part, sizeof part, format, counts[k][d]);
    } else if (mode_kinds[k].ban) {
      string_table_get(362, part);
    } else {
      char format[TEXT_MAX];
      string_table_get(359, format);
      snprintf(part, sizeof part, format, agent_lower(targets[k][d].c_str(), 0));
    }
    phrase += part;
    size_t n = strlen(out);
    snprintf(out + n, size - n, "%s%s", i ? ", " : "", phrase.c_str());
  }
}

int agent_say_mode(HWND window, const char* nick, const char* target, int user_mode,
                   const char* modes, const char* const* params, int count) {
  // Needs the channel modes switch; a user mode checks the window with kind 0, a channel mode with
  // kind 1.
  if (!agent_event_field(AGENT_GROUP_CHANNEL, AGENT_CHANNEL_MODES) ||
      !agent_window_speaks(window, user_mode ? 0 : 1))
    return 0;
  char sentence[TEXT_MAX];
  agent_mode_sentence(nick, target, user_mode, modes, params, count, sentence, sizeof sentence);
  return agent_speak_sentence(sentence);
}
