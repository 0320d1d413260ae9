#include "ui/address_book.h"

void address_book_open() {}
// The dialog is not built yet, so its ignore page is never open.
int address_book_ignore_page_open() { return 0; }
