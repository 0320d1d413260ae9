// Notify list.
#pragma once

// Reads section [notify] ("n0", "n1", ...) into the notify list at start-up.
void notify_settings_load();

// Opens the "Notify List" window.
void notify_window_open();
void notify_list_save();
void notify_list_free();

// One second of the notify poll: counts up and sends the watch list at the interval.
void notify_tick();
// Marks every entry as not seen (connect and disconnect).
void notify_reset();
// Refreshes the address of the nick's entry (NULL: of every entry) from the internal
// address list.
void notify_update_address(const char* nick);
