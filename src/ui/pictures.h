// Pictures and palettes.
#pragma once

// Realises the palette in the frame, the visible MDI children and the bars.
void palette_realize_all();
