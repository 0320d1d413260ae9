// Wildcard matching: "*" any run of characters, "?" one character, "&" standing alone one
// whole word of the text. Every match adds a closeness score to match_score.
#pragma once
#include <cstdint>

// Added to by the matchers only: a caller that wants the score of a match sets it to 0
// first and reads it afterwards. Per matched character: 16 exact, 8 case-folded, 4 "?",
// 2 "&".
extern int32_t match_score;

// 1 when the whole text matches the whole mask, else 0. case_sensitive 0 lets letters match
// regardless of case. Runs in time linear in practice (one backtrack point), so masks that
// come from other users cannot stall the program.
int wildcard_match(const char* mask, const char* text, int case_sensitive);

// 1 when two masks can match each other: "?" and "*" count as wildcards on both sides.
int wildcard_match_masks(const char* mask1, const char* mask2, int case_sensitive);
