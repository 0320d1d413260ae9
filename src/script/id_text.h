// Text, number and token identifiers: $len, $gettok and their kin.
#pragma once
#include "script/identifier.h"

// Identifier handlers (convention: script/identifier.h). Not yet available.
// $abs $acos $asin $atan $cos $int $log $sin $sqrt $tan (the name selects the function)
int id_math(ID_HANDLER_ARGS);
// $addtok, $addtokcs
int id_addtok(ID_HANDLER_ARGS);
int id_and(ID_HANDLER_ARGS);
int id_ansi2varn(ID_HANDLER_ARGS);
int id_asc(ID_HANDLER_ARGS);
int id_base(ID_HANDLER_ARGS);
int id_bits(ID_HANDLER_ARGS);
int id_bitoff(ID_HANDLER_ARGS);
int id_biton(ID_HANDLER_ARGS);
int id_bytes(ID_HANDLER_ARGS);
int id_chr(ID_HANDLER_ARGS);
int id_count(ID_HANDLER_ARGS);
int id_deltok(ID_HANDLER_ARGS);
// $eval, and "$(...)"
int id_eval(ID_HANDLER_ARGS);
int id_evalnext(ID_HANDLER_ARGS);
// $findtok, $findtokcs, $istok, $istokcs
int id_findtok(ID_HANDLER_ARGS);
// $gettok, $token
int id_gettok(ID_HANDLER_ARGS);
int id_hash(ID_HANDLER_ARGS);
int id_iif(ID_HANDLER_ARGS);
int id_instok(ID_HANDLER_ARGS);
int id_isbit(ID_HANDLER_ARGS);
// $isupper, $islower
int id_isupper(ID_HANDLER_ARGS);
// $left, $right
int id_left(ID_HANDLER_ARGS);
int id_len(ID_HANDLER_ARGS);
int id_longip(ID_HANDLER_ARGS);
// $upper, $lower
int id_upper(ID_HANDLER_ARGS);
// $matchtok, $matchtokcs
int id_matchtok(ID_HANDLER_ARGS);
int id_mid(ID_HANDLER_ARGS);
int id_not(ID_HANDLER_ARGS);
int id_notags(ID_HANDLER_ARGS);
int id_numtok(ID_HANDLER_ARGS);
int id_or(ID_HANDLER_ARGS);
int id_ord(ID_HANDLER_ARGS);
// $pos, $poscs
int id_pos(ID_HANDLER_ARGS);
int id_puttok(ID_HANDLER_ARGS);
// $rand, $r
int id_rand(ID_HANDLER_ARGS);
// $remove, $removecs
int id_remove(ID_HANDLER_ARGS);
// $remtok, $remtokcs
int id_remtok(ID_HANDLER_ARGS);
// $replace, $replacecs
int id_replace(ID_HANDLER_ARGS);
// $reptok, $reptokcs
int id_reptok(ID_HANDLER_ARGS);
int id_round(ID_HANDLER_ARGS);
// $sorttok, $sorttokcs
int id_sorttok(ID_HANDLER_ARGS);
int id_str(ID_HANDLER_ARGS);
int id_strip(ID_HANDLER_ARGS);
// $wildtok, $wildtokcs
int id_wildtok(ID_HANDLER_ARGS);
int id_xor(ID_HANDLER_ARGS);
// $+(...)
int id_plus(ID_HANDLER_ARGS);
