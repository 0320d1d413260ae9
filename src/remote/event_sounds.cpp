#include "remote/event_sounds.h"

void event_sounds_load() {}
