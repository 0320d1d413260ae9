// Helpers shared by the handlers of the window, channel, connection, time, file and system
// identifiers.
#pragma once
#include <cstddef>
#include <vector>
#include "script/identifier.h"

struct window_rec;

// 1 when the identifier word names `name` ("$name", "$name(...)", "$name.prop"), any case.
int id_name_is(const line_list* word, const char* name);
// 1 when the identifier carries the property `name` (any case).
int id_property_is(const line_list* word, const char* name);
// 1 when the identifier carries any property.
int id_has_property(const line_list* word);

// The last step of a handler: a ready result (2) drops the parameter words. Returns r.
int id_finish(line_list* first, line_list* word, int r);
// Writes a text as the result: 2, or identifier error "string too long" (kind 9) past
// IDENTIFIER_VALUE_MAX characters.
int id_result_text(char* result, const char* text, const line_list* word);
// Writes a text as the result, cut at IDENTIFIER_VALUE_MAX characters. 2.
int id_result_cut(char* result, const char* text);
// "$true" / "$false". 2.
int id_result_truth(char* result, int value);
// A whole number ("%lld"). 2.
int id_result_long(char* result, long long value);

// The list rule: 1 with the number in *n when the text is a whole number (N-th entry, 0 the
// count), 0 when it names an entry.
int id_list_number(const char* text, long* n);

// The name of a window as scripts see it: a DCC chat window as "=nick", any other window by
// its name. out holds size bytes.
void id_window_script_name(const window_rec* rec, char* out, size_t size);
// The state word of a window: "hidden", "minimized", "maximized" or "normal".
const char* id_window_state(HWND window);
// 1 when the window prints timestamps: its own switch, or the global one when it has none.
int id_window_stamp(const window_rec* rec);
// The indices of the selected items of a list box (multiple or single selection), in order.
std::vector<int> id_listbox_selection(HWND box);
