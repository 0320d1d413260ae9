// The identifiers as the evaluator sees them: a table of names with their handlers, or the
// codes of the values the evaluator answers itself, that the program installs at start-up
// (app/identifier_table.cpp).
#pragma once
#include "script/identifier.h"

// Values the evaluator answers itself.
enum inline_code {
  I_NONE = 0,
  I_ANICK, I_AOP, I_APPACTIVE, I_APPSTATE, I_AVOICE, I_AWAY, I_BETA, I_CANCEL, I_CHANMODES,
  I_CHANTYPES, I_CR, I_CRLF, I_CTIME, I_MENU, I_DAYLIGHT, I_DBUH, I_DBUW, I_DLEVEL, I_EMAIL,
  I_FALSE, I_FULLNAME, I_GMT, I_HOST, I_IFMATCH, I_IGNORE, I_IP, I_ISID, I_LF, I_ME, I_MODESPL,
  I_NETWORK, I_NICKMODE, I_NO, I_NULL, I_OK, I_ONLINE, I_OS, I_PORT, I_PREFIX, I_PROP,
  I_PROTECT, I_RESULT, I_SERVER, I_SHOW, I_TICKS, I_TIME, I_TIMESTAMP, I_TIMEZONE, I_TITLEBAR,
  I_TRUE, I_USERMODE, I_VERSION, I_YES,
};

struct identifier_entry {
  const char* name;   // "name(" parenthesised form, "name=" / "name." prefix forms, else plain
  id_handler handler; // NULL: answered by the evaluator (code)
  int code;
};

// Installs the table (kept, not copied). The text after "$" is compared with the entries of
// its first letter in table order; the first that matches answers.
void identifier_table_install(const identifier_entry* table, int count);
