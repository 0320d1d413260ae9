// COM objects of the scripts.
#pragma once

// Releases every open COM object (shut-down).
void com_close_all();
