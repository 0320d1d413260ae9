#include "ui/clicks.h"

void clicks_load() {}
