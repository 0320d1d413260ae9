// URL catcher and URL list: addresses in incoming text are caught into `urls`, shown in the
// URL List window and handed to the web browser.
//
// An entry's text is "%c:%sURL:%s": the marker, ":", the description, "URL:" and the
// address; a caught address gets the marker "?" and no description. The window's list box
// shows each entry as " %c\t%s\tURL:%s".
#pragma once
#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "core/line_list.h"

extern line_list* urls;   // the URL list, in the order the entries were added

// Switches "Track &Urls" for a window: the first web address of a message line printed
// there is also opened in the browser.
void url_track_toggle(HWND window);

// Frame command 120: opens (or shows) the URL List window and fills it.
void url_list_window_show();
// Writes the list to the URL file's [urls] section, numbered without gaps; when exiting with
// "delete ? marked items on exit" on, the "?" entries are removed first.
void url_list_save(int exiting = 1);
// Writes the entries as the [urls] section of a file ("n0", "n1" ..., empty ones left out),
// the file's other sections kept as they are, in one pass into a new file that then replaces
// the old one. 0 when it could not be written (the old file is left as it was).
int url_list_file_write(const char* path, const std::vector<std::string>& entries);

// Scans a line for addresses and adds them to the URL list (mode 1 with first_out: only the
// first is copied there, TEXT_MAX bytes). open_flag: the first web address of a
// message line is opened as well. The number of addresses found; a nested call gives 0.
int catch_urls(const char* text, char* first_out, int mode, int open_flag);
// Adds a caught address (marker "?", no description) to the list and the open window.
void url_list_add(const char* address);
// The entry whose address equals `address` (case ignored); with exact 0 also an entry whose
// address without its scheme (the text after "://") equals it. NULL when none.
line_list* url_list_find(const char* address, int exact);
// Where a list-box line goes: 0 or the end for a "?" line, else before the first line that
// sorts after it; -1 for the end.
int url_list_insert_position(const char* line);
// Refills the window with the entries that hold `filter` (case ignored; "" for all).
void url_list_fill(const char* filter);
// The window title: "URL List" and the URL file's name.
void url_list_title_update();

// The address of an entry (the text after "URL:"); "" when it has none.
const char* url_entry_address(const char* entry);
// 1 for a mail address: one holding "@" that begins with none of "http://", "https://",
// "www.", "ftp://" and "ftp." (case ignored).
int url_is_mail_address(const char* address);
// The address as one command-line parameter: in double quotes, with blanks, quotes and
// control characters percent-encoded and trailing backslashes doubled, so that the address
// can neither end the parameter nor add another. Cut to fit `size`.
void url_parameter_quote(const char* address, char* out, size_t size);

// Hands an address to the browser: mode 2 opens it through the shell, 0 in the browser, 1
// in the browser asking for a new window. 1 when it was handed on.
int open_url(const char* address, int mode);
// Opens an address as "&View" does: a mail address in the mail program, any other in the
// browser; an empty address beeps.
void url_view(const char* address);

// The commands of the URL List window (popup items and the keys of its list box, ids from
// 1300); 1 when the id was one of them.
int url_list_command(HWND window, int id);
// The line "Send to" sends for an entry by the Catcher page's send flags: bit 1 the address,
// bit 2 the description; both give "description address" (the address alone when the
// description is empty or the same); neither gives "".
std::string url_send_text(int flags, const std::string& description, const std::string& address);
// The right-click menu of the URL List window.
void url_list_menu_show(HWND window);
// A double-click on a line: edit or view, as the catcher options say.
void url_list_double_click(HWND window);
