// The colour-index popup.
#pragma once

// WM_USER+63: closes the popup.
void colour_popup_close();
