#include "dcc/dragdrop.h"

void dragdrop_load() {}
