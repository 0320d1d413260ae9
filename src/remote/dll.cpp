#include "remote/dll.h"

void dll_call(int) {}
