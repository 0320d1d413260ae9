#include "remote/voice.h"

void vcmd_stop() {}
