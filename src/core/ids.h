// The program's own ids: the frame's commands, system-menu commands and timers, and every
// window message the program posts or sends to itself (WM_USER and up). Each message has
// one name here, used both by whoever posts it (or selects it for a socket or a lookup) and
// by the window procedure that receives it.
#pragma once
#include <windows.h>

// ---- frame commands (WM_COMMAND ids of the menu bar, the toolbar and the tray menu)
enum {
  CMD_CONNECT = 101,
  CMD_OPTIONS = 102,
  CMD_OPTIONS_CONNECT = 103,
  CMD_EXIT = 104,
  CMD_CHANNELS_FOLDER = 105,
  CMD_CHANNELS_LIST = 106,
  CMD_ALIASES = 107,
  CMD_POPUPS = 108,
  CMD_REMOTE = 109,
  CMD_FINGER = 112,
  CMD_ONLINE_TIMER = 113,
  CMD_FONT = 114,
  CMD_COLOURS = 115,
  CMD_ADDRESS_BOOK = 116,
  CMD_DCC_SEND = 117,
  CMD_DCC_CHAT = 118,
  CMD_OPTIONS_PLACED = 119,
  CMD_URL_LIST = 120,
  CMD_NOTIFY_LIST = 121,
  CMD_TILE = 122,
  CMD_CASCADE = 123,
  CMD_ARRANGE = 124,
  CMD_CLOSE_WINDOW = 125,
  CMD_VIEW_TILE = 126,
  CMD_VIEW_ARRANGE = 127,
  CMD_VIEW_CASCADE = 128,
  CMD_HELP_CONTENTS = 130,
  CMD_HELP_INDEX = 131,
  CMD_ABOUT = 133,
};

// The frame's own command ids lie below the toolbar's (200 to 236); popup menu items have
// the ids 1300 and up.
constexpr int CMD_FIRST = 1;
constexpr int CMD_LAST = 199;

// ---- frame system-menu commands
enum {
  SYSCMD_FORGET = 150,
  SYSCMD_RESET = 156,
  SYSCMD_REMEMBER = 157,
  SYSCMD_ON_TOP = 161,
};

// ---- frame timers
enum {
  TIMER_TICK = 120,
  TIMER_BEEP = 121,
  TIMER_PLAY = 122,
  TIMER_DDE = 123,
  TIMER_RECONNECT = 124,
  TIMER_CONNECT = 125,
  TIMER_POPUP_DESTROY = 126,
  TIMER_MSGFLASH = 127,
  TIMER_DCC_PACE = 128,
  TIMER_MOUSE = 129,
  TIMER_TRAY_FLAG1 = 130,
  TIMER_TRAY_FLAG2 = 131,
  TIMER_TRAY_ANIMATE = 132,
  TIMER_DCC_KICK = 133,
  TIMER_AGENT0 = 134,
  TIMER_AGENT1 = 137,
  TIMER_TRAY_MODE = 138,
  TIMER_ACTIVATION = 139,
  TIMER_BUTTON_FLASH = 140,
};

// The frame's timers lie in this range.
constexpr UINT_PTR TIMER_FRAME_FIRST = 120;
constexpr UINT_PTR TIMER_FRAME_LAST = 140;

// Timers of a child window, on the window itself: a text window's and a picture window's
// delayed showing of what was printed or drawn.
constexpr UINT_PTR TIMER_WINDOW_PAINT = 0x5650;
constexpr UINT_PTR TIMER_PICTURE_SHOW = 0x5651;

// ---- messages of the frame window
// The frame hands the messages of this range to their owners.
constexpr UINT WM_FRAME_FIRST = WM_USER + 10;
constexpr UINT WM_FRAME_LAST = WM_USER + 201;

// The server connection: the local host lookup, the server lookup, the connect and the
// connected socket (read, write, close).
constexpr UINT WM_SERVER_LOCAL_LOOKUP = WM_USER + 10;
constexpr UINT WM_DNS_LOOKUP = WM_USER + 11;          // the answer of the running /dns lookup
constexpr UINT WM_SERVER_LOOKUP = WM_USER + 12;
constexpr UINT WM_SERVER_CONNECT = WM_USER + 13;
constexpr UINT WM_SERVER_SOCKET = WM_USER + 14;

// DCC gets: connect, the pending work, accept and the connected socket.
constexpr UINT WM_DCC_GET_CONNECT = WM_USER + 15;
constexpr UINT WM_DCC_GET_PENDING = WM_USER + 16;
constexpr UINT WM_DCC_GET_ACCEPT = WM_USER + 17;
constexpr UINT WM_DCC_GET_SOCKET = WM_USER + 18;

// DCC sends: connect, accept and the connected socket.
constexpr UINT WM_DCC_SEND_CONNECT = WM_USER + 20;
constexpr UINT WM_DCC_SEND_ACCEPT = WM_USER + 22;
constexpr UINT WM_DCC_SEND_SOCKET = WM_USER + 23;

// DCC chats: connect, the connected socket, accept and the incoming offers.
constexpr UINT WM_DCC_CHAT_CONNECT = WM_USER + 28;
constexpr UINT WM_DCC_CHAT_SOCKET = WM_USER + 29;
constexpr UINT WM_DCC_CHAT_ACCEPT = WM_USER + 30;
constexpr UINT WM_DCC_CHAT_PENDING = WM_USER + 32;

// The finger client: lookup, connect, read.
constexpr UINT WM_FINGER_LOOKUP = WM_USER + 34;
constexpr UINT WM_FINGER_CONNECT = WM_USER + 35;
constexpr UINT WM_FINGER_READ = WM_USER + 36;

// The ident server: start, accept, read, write.
constexpr UINT WM_IDENTD_START = WM_USER + 41;
constexpr UINT WM_IDENTD_ACCEPT = WM_USER + 42;
constexpr UINT WM_IDENTD_READ = WM_USER + 43;
constexpr UINT WM_IDENTD_WRITE = WM_USER + 44;

// The finger server: start, accept, read, write.
constexpr UINT WM_FINGER_SERVER_START = WM_USER + 45;
constexpr UINT WM_FINGER_SERVER_ACCEPT = WM_USER + 46;
constexpr UINT WM_FINGER_SERVER_READ = WM_USER + 47;
constexpr UINT WM_FINGER_SERVER_WRITE = WM_USER + 48;

// The proxy socket: connect, read.
constexpr UINT WM_FIREWALL_CONNECT = WM_USER + 49;
constexpr UINT WM_FIREWALL_READ = WM_USER + 50;

// The DCC server: start, accept, read.
constexpr UINT WM_DCC_SERVER_START = WM_USER + 51;
constexpr UINT WM_DCC_SERVER_ACCEPT = WM_USER + 52;
constexpr UINT WM_DCC_SERVER_READ = WM_USER + 53;

// Script sockets.
constexpr UINT SOCK_MSG_ACCEPT = WM_USER + 55;   // listeners: FD_ACCEPT
constexpr UINT SOCK_MSG_SELECT = WM_USER + 56;   // connected TCP and UDP sockets: read, write,
                                                 // close
constexpr UINT SOCK_MSG_CONNECT = WM_USER + 57;  // connecting sockets: FD_CONNECT
constexpr UINT SOCK_MSG_WRITTEN = WM_USER + 58;  // posted: the datagram of a kept UDP socket
                                                 // went out

constexpr UINT WM_CHANMODES_OPEN = WM_USER + 61;      // open or refresh the channel modes dialog
constexpr UINT WM_PERFORM_CONNECT = WM_USER + 62;     // the connection is registered
constexpr UINT WM_COLOUR_POPUP_CLOSE = WM_USER + 63;  // hide and destroy the colour popup
constexpr UINT WM_TRAY_NOTIFY = WM_USER + 65;         // a mouse message of the tray icon
constexpr UINT WM_LOCK_DIALOG = WM_USER + 67;         // ask for the lock password
constexpr UINT WM_POPUP_MAIN_AREA = WM_USER + 68;     // the main-area popup menu, lParam the point
constexpr UINT WM_TRAY_MODE = WM_USER + 71;           // set the tray icon mode, wParam the mode
constexpr UINT WM_FRAME_AGENT = WM_USER + 72;         // wParam 1 syncs the agent, 0 checks it
constexpr UINT WM_FRAME_SCRIPTS_LOADED = WM_USER + 73;  // LOAD and START of new scripts
constexpr UINT TIMER_MM_MESSAGE = WM_USER + 76;       // fire the due high-resolution timers
constexpr UINT WM_SEND_QUEUE = WM_USER + 77;          // send held lines of the server queues
constexpr UINT WM_LINK_DIALOG = WM_USER + 78;         // the Link dialog
constexpr UINT WM_SCRIPT_CHANGED = WM_USER + 80;      // a watched script file changed
constexpr UINT WM_SERVER_ERROR_PROMPT = WM_USER + 81; // the prompt after a failed connection
// Never posted: the server read loop peeks for it alone to find nothing (see read_pump).
constexpr UINT WM_READ_PUMP_NOTHING = WM_USER + 99;

// Requests of other programs through the shared mapping (sent to the frame or to a child).
constexpr UINT WM_FRAME_RUN_COMMAND = WM_USER + 200;
constexpr UINT WM_FRAME_EVALUATE = WM_USER + 201;

// ---- messages of the child windows
constexpr UINT WM_CHILD_KEY = WM_USER + 64;        // key command, wParam the key
constexpr UINT WM_CHILD_MAXIMISED = WM_USER + 66;  // a maximised activation settled
constexpr UINT WM_CHILD_KEYDOWN = WM_USER + 74;    // KEYDOWN event, wParam key, lParam flags
constexpr UINT WM_CHILD_KEYUP = WM_USER + 75;      // KEYUP event, wParam key, lParam flags
constexpr UINT WM_CHILD_ACTIVE = WM_USER + 79;     // raise ACTIVE for the window

// ---- messages of the toolbar's own window
constexpr UINT TOOLBAR_RELOAD_PICTURES = WM_USER + 30;  // re-read the bar's pictures
