#include "ui/pictures.h"

void palette_realize_all() {}
