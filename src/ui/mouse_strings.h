// String-table ids of hotlinks, the URL catcher and list, sound playback and find text
// (res/strings_mouse.rc).
#pragma once

enum {
  // the menu of a channel under the pointer
  STR_LINK_MENU_JOIN = 3801,            // "&Join channel"
  STR_LINK_MENU_NAMES = 3802,           // "&List users"
  STR_LINK_MENU_TOPIC = 3880,           // "&Show Topic"
  // the URL List window's menu (the first two and "&Copy" also for an address link)
  STR_URL_MENU_ADD = 3824,              // "&Add..."
  STR_URL_MENU_EDIT = 3825,             // "&Edit..."
  STR_URL_MENU_COPY = 3826,             // "&Copy"
  STR_URL_MENU_DELETE = 3827,           // "&Delete"
  STR_URL_MENU_FIND = 3828,             // "&Find..."
  STR_URL_MENU_VIEW = 3829,             // "&View"
  STR_URL_MENU_SEND = 3830,             // "&Send to"
  STR_URL_MENU_LOAD = 3831,             // "&Load..."
  STR_URL_MENU_SAVE_AS = 3832,          // "&Save As..."
  STR_URL_MENU_OPTIONS = 3833,          // "&Options..."
  STR_URL_MENU_NEW_BROWSER = 3878,      // "Open in &new browser"
  STR_URL_MENU_CURRENT_BROWSER = 3879,  // "Use &current browser"
  STR_URL_LOAD_TITLE = 3853,            // "Varn Load URLs"
  STR_URL_SAVE_TITLE = 3854,            // "Varn Save URLs"
  STR_URL_MULTIPLE = 5701,              // "<multiple selections>"
  STR_URL_CHANGE_MARKER_TITLE = 5702,   // "Varn Change URL Marker"
  STR_URL_EDIT_TITLE = 5703,            // "Varn Edit URL"
  STR_URL_CATCHER_ON = 24001,           // "*** URL Catcher is ON"
  STR_URL_CATCHER_OFF = 24002,          // "*** URL Catcher is OFF"
  STR_URL_DELETE_QUESTION = 24003,      // "Delete the selected addresses?"
  // sounds
  STR_SOUND_UNABLE_TO_PLAY = 24005,     // "* /%s: unable to play '%s'"
};
