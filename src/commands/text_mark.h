// Text marking and copying in the text area of windows.
#pragma once

// Ends any text marking in progress.
void text_mark_end();
