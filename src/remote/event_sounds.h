// Event sounds.
#pragma once

// Reads the event sounds of [waves] at start-up.
void event_sounds_load();
