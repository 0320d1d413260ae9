// The address book.
#pragma once

// Frame command 116.
void address_book_open();
// 1 while the dialog shows the ignore list on its Control page.
int address_book_ignore_page_open();

struct irc_message;
// WHOIS replies (301, 307-313, 317-320, 401) for the address book's WHOIS page when it asked
// for them. 1 when the page took the reply in place of its display (401).
int address_book_whois_reply(irc_message* message);
