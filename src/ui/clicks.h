// Double-click actions and mouse dispatch.
#pragma once

// Reads [clicks] at start-up.
void clicks_load();
