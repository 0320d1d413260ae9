#include "ui/nick_colours.h"

void cnick_load() {}

void cnick_save() {}
void cnick_free_all() {}
