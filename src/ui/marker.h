// Line marker.
#pragma once

// Reads the line marker settings at start-up.
void marker_settings_load();
