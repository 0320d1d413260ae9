// DLL calls of the scripts.
#pragma once

// flag 0: one idle second for every loaded DLL; flag 1: unload every DLL (shut-down).
void dll_call(int flag);
