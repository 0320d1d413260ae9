#include "irc/ial.h"

void ial_clear(int) {}
