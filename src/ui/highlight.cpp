/*
 * Keeps the highlight entries as a singly linked list, stored in [highlight] as n0, n1, ..., and
 * tests printed lines against it. highlight_add parses one stored line into an entry and appends
 * it. highlight_load clears the list, moves the older [text] word list into n0, then adds each
 * stored line in order; highlight_save writes the list back numbered from n0. highlight_match
 * walks the entries in order and, for each word, copies the line, lower-cases it and picks the
 * part the entry matches on before a plain, wildcard or script-evaluated test. The item-text
 * helpers convert between the stored line and the dialog's words-tab-fields form.
 */
#include "ui/highlight.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/app.h"
#include "core/script_service.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/wildcard.h"
#include "core/window_text.h"
#include "ui/colours.h"
#include "ui/event_sounds.h"
#include "ui/msgflash.h"

// Head of the entry list; highlight_add appends at the tail, so the load order decides which entry
// highlight_match returns first.
highlight_entry* highlight_entries;
int highlight_enabled;
const char* highlight_nick;

namespace {

constexpr int WORK_SIZE = TEXT_MAX;
constexpr int EVENT_SOUND_HIGHLIGHT = 5;
// Flash sound repeats given to the entry made from the older single word list.
constexpr int MIGRATED_FLASH_TIMES = 30;

bool is_letter(char c) { return isalpha(static_cast<unsigned char>(c)) != 0; }

void lower_text(char* text) {
  for (char* p = text; *p; p++) *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
}

const char* skip_blanks(const char* p) {
  while (*p == ' ') p++;
  return p;
}

// The next comma-separated field from *p (blanks at its start skipped); *p moves past the
// comma. false when no field is left.
bool next_field(const char** p, std::string* out) {
  // A null *p means the previous field had no comma after it: "a," yields "a" and then an empty
  // field, while "a" yields only "a".
  if (!*p) return false;
  const char* start = skip_blanks(*p);
  const char* comma = strchr(start, ',');
  out->assign(start, comma ? static_cast<size_t>(comma - start) : strlen(start));
  *p = comma ? comma + 1 : nullptr;
  return true;
}

int word_kind(const char* word) {
  // Words starting with '$' or '%' are evaluated by the script service at match time; a '*' or '?'
  // anywhere makes a wildcard word.
  if (word[0] == '$' || word[0] == '%') return HIGHLIGHT_EVALUATED;
  if (strchr(word, '*') || strchr(word, '?')) return HIGHLIGHT_WILDCARD;
  return HIGHLIGHT_PLAIN;
}

bool all_digits(const std::string& text) {
  // Takes one optional sign and at least one digit: "-3" and "12" pass, "" and "-" and "1a" don't;
  // an empty string reads its terminator at [0] and fails the size test.
  size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if (i >= text.size()) return false;
  for (; i < text.size(); i++)
    if (!isdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

// The part of the line a non-whole match searches: begins at work + *start, cut in place.
void choose_part(char* work, int match_on, int* start) {
  *start = 0;
  // The nick-aware split applies only to a line printed from a message with a non-empty sender
  // nick; otherwise print_highlight 2 splits at the first blank, and any other value keeps the
  // whole line.
  bool message = line_from_message && highlight_nick && *highlight_nick;
  size_t nick_length = message ? strlen(highlight_nick) : 0;
  size_t length = strlen(work);
  if (match_on == HIGHLIGHT_MESSAGE) {
    if (message) {
      // The sender's prefix ends at the first blank at or after the nick's length: for "<bob> hi
      // there" and nick "bob" that blank is at 5, so the part is "hi there"; with no such blank
      // the part is empty and entry_hits skips it.
      const char* blank = nick_length < length ? strchr(work + nick_length, ' ') : nullptr;
      *start = blank ? static_cast<int>(blank - work) + 1 : static_cast<int>(length);
    } else if (print_highlight == 2) {
      const char* blank = strchr(work, ' ');
      *start = blank ? static_cast<int>(blank - work) + 1 : static_cast<int>(length);
    }
    return;
  }
  if (message) {
    // For nick matching, a leading non-letter such as '<' is skipped, and a non-letter just before
    // the blank that follows the nick is removed in place: "<bob> hi" becomes "<bob hi", part "bob
    // hi".
    if (work[0] && !is_letter(work[0])) *start = 1;
    size_t at = nick_length + 2;
    if (at < length && work[at] == ' ' && !is_letter(work[at - 1]))
      memmove(work + at - 1, work + at, length - at + 1);
  }
  // Nick only cuts the part at its first blank, leaving "bob"; nick and message keeps the rest.
  if (match_on == HIGHLIGHT_NICK && (message || print_highlight == 2))
    if (char* blank = strchr(work + *start, ' ')) *blank = 0;
}

bool plain_hit(const char* part, const char* word) {
  if (!*word) return false;
  // The first place strstr finds the word hits when each neighbour is a blank, the line's edge or
  // a non-letter: "bob" hits in "bob's" and "bob1", not in "bobby".
  const char* at = strstr(part, word);
  if (!at) return false;
  char before = at > part ? at[-1] : ' ';
  char after = at[strlen(word)];
  return (before == ' ' || !is_letter(before)) && (after == 0 || after == ' ' || !is_letter(after));
}

bool wildcard_hit(char* part, const char* word) {
  // The whole part is tried first, so a pattern spanning blanks can match; then each
  // blank-separated token, cut by strtok in the caller's copy.
  if (wildcard_match(word, part, 1)) return true;
  for (char* token = strtok(part, " "); token; token = strtok(nullptr, " "))
    if (wildcard_match(word, token, 1)) return true;
  return false;
}

bool entry_hits(HWND window, const highlight_entry* entry, const char* text, int whole) {
  for (const line_list* node = entry->words; node; node = node->next) {
    const char* word = node->text ? node->text : "";
    // The line is copied afresh for each word because choose_part and wildcard_hit cut and shift
    // the copy in place.
    char work[WORK_SIZE];
    str_copy(work, text, sizeof work);
    text_strip_codes(work, 15);
    lower_text(work);
    int kind = static_cast<int>(node->tag);
    char value[WORK_SIZE];
    if (kind == HIGHLIGHT_EVALUATED) {
      str_copy(value, word, sizeof value);
      // A failed or empty evaluation skips the word; a result is lower-cased and then matched as a
      // plain word, even when it holds '*' or '?'.
      if (script_evaluate_text(window ? window : reinterpret_cast<HWND>(1), value, sizeof value,
                                   nullptr, nullptr) != 1 ||
          !value[0])
        continue;
      lower_text(value);
      word = value;
      kind = HIGHLIGHT_PLAIN;
    }
    int start = 0;
    // whole ignores match_on and searches the full stripped line.
    if (!whole) choose_part(work, entry->match_on, &start);
    char* part = work + start;
    if (!*part) continue;
    if (kind == HIGHLIGHT_WILDCARD ? wildcard_hit(part, word) : plain_hit(part, word)) return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------- the list

void highlight_add(const char* line) {
  // Colour, flash and match must all be present or nothing is added. Example:
  // "5,1,0,10,beep,Hi,foo,bar" gives colour 5, flash on, message only, 10 repeats, the beep,
  // message "Hi" and the words foo and bar; "5,1,0,beep,Hi,foo" is the older form, with no
  // repeats.
  if (!line) return;
  const char* p = line;
  std::string field;
  int numbers[3] = {0, 0, 0};
  for (int& number : numbers) {
    if (!next_field(&p, &field)) return;
    number = atoi(field.c_str());
  }
  if (!next_field(&p, &field)) return;
  int times = 0;
  std::string sound, message;
  // A signed whole number in the fourth field marks the newer form; it is clamped to
  // HIGHLIGHT_TIMES_MAX, and values below 1 become 0. Any other text is the sound of the older
  // form.
  if (all_digits(field)) {
    times = atoi(field.c_str());
    if (times < 1) times = 0;
    if (times > HIGHLIGHT_TIMES_MAX) times = HIGHLIGHT_TIMES_MAX;
    if (!next_field(&p, &sound)) return;
  } else {
    sound = field;
  }
  // The message needs a comma after it, because at least one word field must follow.
  if (!next_field(&p, &message) || !p) return;

  highlight_entry* entry = static_cast<highlight_entry*>(calloc(1, sizeof(highlight_entry)));
  if (!entry) return;
  while (next_field(&p, &field)) {
    char word[WORK_SIZE];
    str_copy(word, field.c_str(), sizeof word);
    text_strip_codes(word, 15);
    // Fields that are empty after stripping codes are dropped; if no word is left, the entry is
    // freed below.
    if (!word[0]) continue;
    int kind = word_kind(word);
    // Lines are matched in lower case: a word written with capitals (by hand, or the word
    // list of earlier versions) is kept in lower case too, or it could never match.
    if (kind != HIGHLIGHT_EVALUATED) lower_text(word);
    line_list* head = line_list_insert(entry->words, word, LINE_APPEND, kind);
    // When a node can't be added, the words read so far are kept.
    if (!head) break;
    entry->words = head;
  }
  if (!entry->words) {
    free(entry);
    return;
  }
  // Out-of-range numbers fall back to 0: a colour above PALETTE_COLOURS means none, and a match_on
  // above 2 means message only. Any non-zero flash becomes 1.
  entry->colour = numbers[0] >= 0 && numbers[0] <= PALETTE_COLOURS ? numbers[0] : 0;
  entry->flash = numbers[1] ? 1 : 0;
  entry->match_on = numbers[2] >= 0 && numbers[2] <= 2 ? numbers[2] : 0;
  entry->flash_sound_times = times;
  str_copy(entry->sound, sound.c_str(), sizeof entry->sound);
  str_copy(entry->flash_message, message.c_str(), sizeof entry->flash_message);
  // Empty means no sound, "beep" in any case means the beep, and anything else is a file whose
  // path goes through path_absolute.
  if (!entry->sound[0]) {
    entry->sound_kind = 0;
  } else if (_stricmp(entry->sound, "beep") == 0) {
    entry->sound_kind = 1;
  } else {
    entry->sound_kind = 2;
    str_copy(entry->sound, path_absolute(entry->sound), sizeof entry->sound);
  }
  highlight_entry** link = &highlight_entries;
  while (*link) link = &(*link)->next;
  *link = entry;
}

void highlight_entry_text(const highlight_entry* entry, char* out, size_t size) {
  // Written in the six-field form followed by the words; since the words come after the message, a
  // comma in the message would be read back as a word boundary.
  const char* sound = entry->sound_kind == 2 ? path_strip_program_dir(entry->sound) : entry->sound;
  std::string text = std::to_string(entry->colour) + "," + std::to_string(entry->flash) + "," +
                     std::to_string(entry->match_on) + "," +
                     std::to_string(entry->flash_sound_times) + "," + sound + "," +
                     entry->flash_message;
  for (const line_list* node = entry->words; node; node = node->next)
    text += std::string(",") + (node->text ? node->text : "");
  str_copy(out, text.c_str(), size);
}

// The dialog's form: the words joined by commas, a tab, then the same six fields that
// highlight_entry_text writes.
void highlight_item_text(const highlight_entry* entry, char* out, size_t size) {
  std::string words;
  for (const line_list* node = entry->words; node; node = node->next) {
    if (!words.empty()) words += ',';
    words += node->text ? node->text : "";
  }
  const char* sound = entry->sound_kind == 2 ? path_strip_program_dir(entry->sound) : entry->sound;
  std::string text = words + "\t" + std::to_string(entry->colour) + "," +
                     std::to_string(entry->flash) + "," + std::to_string(entry->match_on) + "," +
                     std::to_string(entry->flash_sound_times) + "," + sound + "," +
                     entry->flash_message;
  str_copy(out, text.c_str(), size);
}

void highlight_line_from_item(const char* item, char* out, size_t size) {
  if (!out || size == 0) return;
  out[0] = 0;
  const char* tab = item ? strchr(item, '\t') : nullptr;
  if (!tab) return;
  // Example: "foo,bar\t5,1,0,10,beep,Hi" becomes "5,1,0,10,beep,Hi,foo,bar"; words made only of
  // commas and blanks give "".
  std::string words(item, static_cast<size_t>(tab - item));
  std::string fields = tab + 1;
  if (words.find_first_not_of(", ") == std::string::npos) return;
  str_copy(out, (fields + "," + words).c_str(), size);
}

void highlight_load() {
  highlight_clear();
  highlight_enabled = option_get(OPT_HIGHLIGHT_ON);
  char old[TEXT_MAX];
  // The default only tells whether the older key exists; when it does, even with no words, it is
  // written to n0 and then deleted, so the move runs once.
  GetPrivateProfileStringA("text", "highlight", "\x01", old, sizeof old, ini_path);
  if (strcmp(old, "\x01") != 0) {
    // The single word list of earlier versions becomes the first entry: the highlight
    // colour, no flash, the message only, and the highlight event's sound when one is set.
    char sound[MAX_PATH];
    event_sound_for(EVENT_SOUND_HIGHLIGHT, sound);
    char line[TEXT_MAX * 2];
    // The colour is stored 1-based: the highlight colour item's palette index modulo
    // PALETTE_COLOURS plus one, so index 3 is stored as 4. The message field stays empty and the
    // old list follows as the words.
    snprintf(line, sizeof line, "%d,%d,%d,%d,%s,,%s",
             colour_item_table[COLOUR_ITEM_HIGHLIGHT].index % PALETTE_COLOURS + 1, 0, 0,
             MIGRATED_FLASH_TIMES, path_strip_program_dir(sound), old);
    // Cut to TEXT_MAX - 1 characters so the line fits the TEXT_MAX buffer it is read back into
    // below.
    line[TEXT_MAX - 1] = 0;
    ini_write("highlight", "n0", line, ini_path);
    ini_write("text", "highlight", nullptr, ini_path);
  }
  // Keys are read from n0 upward until the first missing or empty value, so a gap ends the list;
  // highlight_save numbers them without gaps.
  for (int i = 0;; i++) {
    char key[16], value[TEXT_MAX];
    snprintf(key, sizeof key, "n%d", i);
    GetPrivateProfileStringA("highlight", key, "", value, sizeof value, ini_path);
    if (!value[0]) break;
    highlight_add(value);
  }
}

void highlight_save() {
  ini_write("highlight", nullptr, nullptr, ini_path);
  int n = 0;
  for (const highlight_entry* entry = highlight_entries; entry; entry = entry->next) {
    char key[16], value[TEXT_MAX];
    snprintf(key, sizeof key, "n%d", n++);
    highlight_entry_text(entry, value, sizeof value);
    ini_write("highlight", key, value, ini_path);
  }
}

void highlight_clear() {
  while (highlight_entries) {
    highlight_entry* next = highlight_entries->next;
    line_list_free(highlight_entries->words);
    free(highlight_entries);
    highlight_entries = next;
  }
}

// ---------------------------------------------------------------- matching

highlight_entry* highlight_match(HWND window, const char* text, int whole) {
  if (!text) return nullptr;
  // Only the first matching entry in list order is returned, so an earlier entry hides later ones
  // that also match.
  for (highlight_entry* entry = highlight_entries; entry; entry = entry->next)
    if (entry_hits(window, entry, text, whole)) return entry;
  return nullptr;
}

void highlight_flash(HWND window, const highlight_entry* entry) {
  if (!entry) return;
  // The flash records of the window and of the main window are noted first, so the entry's title
  // and sound go only to a flash this call newly started, not to one already running.
  msgflash_rec* before = msgflash_find(window);
  msgflash_rec* before_frame = msgflash_find(main_window);
  msgflash_start(window, 0);
  msgflash_rec* rec = msgflash_find(window);
  // The flash may be on the main window rather than the child; its record is used then.
  if (!rec) rec = msgflash_find(main_window);
  if (!rec || rec == before || rec == before_frame) return;
  if (entry->flash_message[0]) {
    str_copy(rec->title, entry->flash_message, sizeof rec->title);
    text_strip_codes(rec->title, 15);
  }
  // Zero repeats turns the flash sound off; otherwise sound_mode 0 becomes 1 and repeat is set one
  // above the count, so 5 repeats store 6.
  if (entry->flash_sound_times <= 0) {
    rec->sound_mode = 0;
  } else {
    if (rec->sound_mode == 0) rec->sound_mode = 1;
    rec->repeat = entry->flash_sound_times + 1;
  }
}
