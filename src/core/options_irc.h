// Option fields of [options] kept for the IRC, Options (IRC), Sounds and Requests pages of
// the Options dialog: a field's place is line * 100 + position, as in core/settings.h; each
// keeps its place once assigned.
#pragma once

enum option_field_irc {
  // n1 [7..12]: the IRC page; where 0 is the usual behaviour the field is the opposite of its
  // check box
  OPT_NOTIFY_QUERY = 1 * 100 + 7,            // messages of notify nicks open their own query
  OPT_MSG_ECHO_OUTSIDE_QUERY = 1 * 100 + 8,  // /msg echoes stay in the window it ran in
                                             // instead of the nick's open query
  OPT_NO_REJOIN_ON_CONNECT = 1 * 100 + 9,    // channel windows are not rejoined on connect
  OPT_HIDE_CHANNEL_KEY = 1 * 100 + 10,       // channel titles leave out the channel key
  OPT_QUERY_TEXT_IN_STATUS = 1 * 100 + 11,   // private messages without a query window go to
                                             // the Status window instead of the active one
  OPT_WHOIS_IN_ACTIVE = 1 * 100 + 12,        // WHOIS replies in the active window (else Status)
  // n1 [14..17]: the notify options of the address book's Notify page
  OPT_NOTIFY_WINDOW_ON_CONNECT = 1 * 100 + 14,  // the notify list's window opens on connect
  OPT_NOTIFY_ONLY_IN_WINDOW = 1 * 100 + 15,     // notifies show in the notify window only
  OPT_NOTIFY_HIDE_ADDRESS = 1 * 100 + 16,       // the notify window leaves out the addresses
  OPT_NOTIFY_SHOW_TIME = 1 * 100 + 17,          // the notify window shows when a nick was seen
  // n6 [10..17]: the Options (IRC), Sounds and Requests pages
  OPT_FLASH_CHANNEL = 6 * 100 + 10,          // a channel message flashes its window
  OPT_FLASH_QUERY = 6 * 100 + 11,            // a private message flashes its query window
  OPT_CANCEL_AWAY_ON_KEY = 6 * 100 + 12,     // a key typed into an editbox ends the away state
  OPT_SKIP_MOTD = 6 * 100 + 13,              // the message of the day is not shown
  OPT_BEEP_CHANNEL = 6 * 100 + 14,           // beep on a channel message
  OPT_BEEP_QUERY = 6 * 100 + 15,             // beep on a private message
  OPT_BEEP_IN_BUFFER = 6 * 100 + 16,         // beep on a message while scrolled back
  OPT_SOUND_IGNORE_PLAYING = 6 * 100 + 17,   // sound requests are ignored while a sound plays
};
