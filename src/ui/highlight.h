// Highlight.
#pragma once

// Reads [highlight] at start-up.
void highlight_load();

// Frees the highlight list.
void highlight_clear();
