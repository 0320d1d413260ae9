#include "ui/address_book.h"
#include "core/util.h"

void address_book_open() { not_yet_available("Address Book"); }
// The dialog is not built yet, so its ignore page is never open.
int address_book_ignore_page_open() { return 0; }

// Not yet available: the WHOIS page comes with the address book.
int address_book_whois_reply(irc_message*) { return 0; }
