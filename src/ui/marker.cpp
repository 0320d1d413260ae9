#include "ui/marker.h"

void marker_settings_load() {}
