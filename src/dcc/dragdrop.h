// Drag and drop of files onto windows.
#pragma once

// Reads [dragdrop] at start-up.
void dragdrop_load();
