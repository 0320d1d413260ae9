// The Options pages served above the window system.
#pragma once

// Adds their hooks to the Options dialog (once, at start-up).
void options_pages_register();
