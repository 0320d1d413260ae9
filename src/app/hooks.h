// The hooks through which the floors below reach the code above them.
#pragma once

// Sets every hook and paint layer that a lower floor calls through to its owner above it.
// main() runs it first, before any window or setting exists.
void app_hooks_install();
