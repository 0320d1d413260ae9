// Resource ids shared by the resource script and the code.
#pragma once

#define IDR_BEEP_SOUND 41
