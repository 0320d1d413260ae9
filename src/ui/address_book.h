// The address book.
#pragma once

// Frame command 116.
void address_book_open();
