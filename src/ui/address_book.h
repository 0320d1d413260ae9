// The address book.
#pragma once

// Frame command 116.
void address_book_open();
// 1 while the dialog shows the ignore list on its Control page.
int address_book_ignore_page_open();
