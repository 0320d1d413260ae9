#include "remote/com.h"

void com_close_all() {}
