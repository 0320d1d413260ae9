// Double-click actions and mouse dispatch.
#pragma once

// Timer 129: finds the window under the cursor.
void window_from_cursor();
