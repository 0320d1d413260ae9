#include "ui/address_book.h"

void address_book_open() {}
