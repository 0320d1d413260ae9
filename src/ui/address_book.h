// The address book.
#pragma once
#include <windows.h>

#include <cstddef>
#include <string>

struct line_list;

struct irc_message;

// What the dialog asks of the server code, the DCC chats and the shell; the frame fills it.
struct address_book_services {
  // The words of a server message as the parser cut them (words[0] its prefix, `trailing`
  // the index of the word given after ":", 0 for none). 0 when it has none.
  int (*message_words)(irc_message* message, const char* const** words, int* count,
                       int* trailing);
  // Offers a DCC chat to the nick.
  void (*dcc_chat)(const char* nick);
  // Connects to a server by its name.
  void (*server_connect)(const char* server);
  // Gives an e-mail address to the mail program.
  void (*mail_open)(const char* address);
  // The notify list as the Notify page's lines: "nick<TAB>whois flag<TAB>note<TAB>sound".
  line_list* (*notify_read)();
  // Rebuilds the notify list from such lines, saves it and sends the watch list again.
  void (*notify_store)(const line_list* lines);
  // One of the Control page's lists (ABOOK_LIST_IGNORE ...): a copy of its entry texts and
  // its switch. The ignore entries are "mask,switches", the others "mask[,#channel...]".
  line_list* (*control_read)(int list, int* enabled);
  // Replaces one of those lists with the entries and the switch, and saves it. An ignore
  // entry whose tag is above 0 is removed after that many seconds.
  void (*control_store)(int list, const line_list* entries, int enabled);
};

// The lists of the Control page, in the order of its "List type" box.
enum { ABOOK_LIST_IGNORE = 0, ABOOK_LIST_OP = 1, ABOOK_LIST_VOICE = 2, ABOOK_LIST_PROTECT = 3,
       ABOOK_LISTS = 4 };

// Pages of the dialog.
enum { ABOOK_PAGE_ADDRESS = 0, ABOOK_PAGE_INFO = 1, ABOOK_PAGE_NOTIFY = 2,
       ABOOK_PAGE_CONTROL = 3, ABOOK_PAGE_NICK = 4, ABOOK_PAGES = 5 };
// The lParam of frame command 116 that opens the dialog on a page: the page plus one (0, as
// from the menu, opens the page last shown). The notify list's "Options" opens the Notify page.
inline long address_book_command_param(int page) { return page + 1; }
// Frame command 116: opens the dialog (modal) on a page, or on the page last shown when
// `page` is -1.
void address_book_open(const address_book_services* services, int page);
// Opens the dialog prepared for a nick: ABOOK_FOR_ADDRESS shows the nick's record on the
// Address page, ABOOK_FOR_INFO shows the Info page and looks the nick up with WHOIS (as its
// "Info?" button does). The dialog opens through frame command 116, posted to the frame, so
// the caller returns at once; an open dialog takes the nick at once.
enum { ABOOK_FOR_ADDRESS = 0, ABOOK_FOR_INFO = 1 };
void address_book_prepare(const char* nick, int mode);
// 1 while the dialog shows the ignore list on its Control page.
int address_book_ignore_page_open();
// The fields of a Notify page line's text "whois flag<TAB>note<TAB>sound": the flag before
// the first tab, the sound after the last one, and the note between them whole (a note read
// from the settings may hold tabs of its own). Fields that are missing are empty.
struct abook_notify_fields {
  std::string whois, note, sound;
};
abook_notify_fields abook_notify_fields_split(const std::string& text);

// A WHOIS reply for the address book's Info page when it asked for it; `part` (ABOOK_WHOIS_*,
// from the reply's row) says what the reply carries. 1 when the page took the reply in place
// of its display (no such user).
int address_book_whois_reply(irc_message* message, int part);
// A CTCP reply (as shown) from a nick: the Info page's "Ctcp reply" shows it when the page's
// last CTCP request went to that nick.
void address_book_ctcp_reply(const char* nick, const char* text);

// ---- records of the address book file
// Field tags of a record's nodes (a note has one node per line, in order).
enum {
  ABOOK_NAME = 1,
  ABOOK_EMAIL = 2,
  ABOOK_WEBSITE = 3,
  ABOOK_ADDRESS = 4,
  ABOOK_NOTE = 5,
  ABOOK_PICTURE = 6,
};
// abook_read_record modes.
enum { ABOOK_LIST_NICKS = 0, ABOOK_READ_NICK = 1 };

// 1 when the line is a section header; out gets the name: the text from the first "[" to
// the last "]", so a nick holding brackets reads back whole.
int abook_section_name(const char* line, char* out, size_t size);
// Mode ABOOK_LIST_NICKS: the nicks of all sections (tag 0), in file order. Mode
// ABOOK_READ_NICK: the fields of `nick`'s record (compared case-insensitively); a picture
// whose file does not exist is left out. NULL when there is nothing.
line_list* abook_read_record(const char* file, const char* nick, int mode);
// The text of the first node of a field, "" when the record has none.
const char* abook_field_get(const line_list* record, int field);
// Replaces the section of `nick` with the record (empty fields are not written). 0 when the
// nick is empty or holds a line break, or the file cannot be written (nothing is written).
int abook_write_record(const char* file, const char* nick, const line_list* record);
// Removes the section of `nick`: 1 when the file held it and was rewritten, 0 when it did
// not hold it, -1 when it could not be rewritten (it is left as it was).
int abook_delete_record(const char* file, const char* nick);
// Moves the [usercentral] section of the configuration file into the address book file;
// the number of records moved.
int abook_migrate_usercentral(const char* ini_file, const char* book_file);
// The same for the program's configuration and address book files.
int abook_migrate_usercentral();

// ---- entries of the Control page's lists
// The mask of an address typed into an address dialog: blanks trimmed, a bare nick (no "!"
// and no "@") becomes "nick!*@*". "" when nothing usable is left (empty, or holding a comma
// or a blank).
std::string abook_address_mask(const char* address);
// Ignore switch bits of the ignore address dialog, in the order of its check boxes.
enum {
  ABOOK_IGNORE_PRIVATE = 1, ABOOK_IGNORE_CHANNEL = 2, ABOOK_IGNORE_NOTICE = 4,
  ABOOK_IGNORE_CTCP = 8, ABOOK_IGNORE_DCC = 16, ABOOK_IGNORE_INVITE = 32,
  ABOOK_IGNORE_CODES = 64, ABOOK_IGNORE_EXCLUDE = 128,
};
// An ignore entry "mask,word,word": the mask of the address and the switch words of the
// bits. "" when the address gives no mask.
std::string abook_ignore_entry(const char* address, int switches);
// The mask and switch bits of an ignore entry ("all" sets every bit but exclude).
void abook_ignore_entry_split(const char* entry, std::string* mask, int* switches);
// An op, voice or protect entry "mask,#a,#b" from the address and the channels (separated by
// commas or blanks; "#" alone is none), in lower case. "" when the address gives no mask.
std::string abook_channel_entry(const char* address, const char* channels);
// The mask and the channels ("#a,#b") of such an entry.
void abook_channel_entry_split(const char* entry, std::string* mask, std::string* channels);

// ---- the Info record, filled from WHOIS replies about the pending nick
enum {
  ABOOK_INFO_NAME = 1,
  ABOOK_INFO_ADDRESS = 2,
  ABOOK_INFO_CHANNELS = 3,
  ABOOK_INFO_IDLE = 4,
  ABOOK_INFO_AWAY = 5,
  ABOOK_INFO_SERVER = 6,
  ABOOK_INFO_STATUS = 7,
  ABOOK_INFO_CTCP = 8,
  ABOOK_INFO_FIELDS = 8,
};
// What a WHOIS reply gives the Info record.
enum {
  ABOOK_WHOIS_NONE = 0,
  ABOOK_WHOIS_USER = 1,          // nick user host * :name: the address and the name
  ABOOK_WHOIS_CHANNELS = 2,      // nick :channels, added to the channels
  ABOOK_WHOIS_SERVER = 3,        // nick server :information
  ABOOK_WHOIS_IDLE = 4,          // nick seconds [signon] :text
  ABOOK_WHOIS_AWAY = 5,          // nick :away text
  ABOOK_WHOIS_STATUS = 6,        // nick :text, added to the status
  ABOOK_WHOIS_OPERATOR = 7,      // an operator: "IRC Operator" added to the status
  ABOOK_WHOIS_END = 8,           // the end of the reply
  ABOOK_WHOIS_NO_SUCH_USER = 9,  // the nick is not on IRC
};
// Clears the Info record and waits for replies about `nick` (NULL or "": waits for none).
void abook_whois_begin(const char* nick);
// 1 while WHOIS replies about `nick` are awaited.
int abook_whois_pending(const char* nick);
// One WHOIS reply as its words (words[0] the prefix, words[1] the numeric, words[2] the
// own nick, words[3] the nick asked about ...; `trailing` the index of the word given after
// ":", 0 for none) and what it carries (`part`, ABOOK_WHOIS_*). Stores it when it is about
// the pending nick: 1 when it was taken, 2 when it said there is no such user, which the
// page shows in place of the display, 0 otherwise.
int abook_whois_capture(int part, const char* const* words, int count, int trailing);
// A field of the Info record as shown: empty channels, idle and away "none", empty status
// "Normal user" once the reply ended.
const char* abook_info_get(int field);
// The dialog procedure and the Info page's display of the Info record.
INT_PTR CALLBACK abook_dialog_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void abook_info_show(HWND dialog);
// The Info page's "Copy All" text, whole, and cut to a buffer.
std::string abook_info_copy_text(const char* nick);
void abook_info_copy_text(const char* nick, char* out, size_t size);
