#include "commands/text_mark.h"

void text_mark_end() {}
