#include "remote/regex.h"

void regex_free_all(int) {}
