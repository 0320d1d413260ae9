// Binary variables (&name): byte data of up to 8192 bytes.
//
// Each variable is one node of binvar_list. Its text is a zero-filled block of the name's
// length + the data length + 10 bytes: the name with its "&", one blank, then the bytes.
// w3 holds where the bytes begin (the name's length + 1), w2 the length in bytes (1 to 8192).
#pragma once
#include <cstddef>
#include "core/line_list.h"

// Most bytes a binary variable holds.
constexpr int BINVAR_MAX = 8192;

// String-table ids of the file errors (res/strings_script.rc).
enum {
  STR_BREAD_ACCESS = 1060,   // "* /bread: error accessing '%s'"
  STR_BREAD_READ = 1061,     // "* /bread: error reading '%s'"
  STR_BWRITE_ACCESS = 1062,  // "* /bwrite: error accessing '%s'"
};

// Every binary variable in the order made; emptied when a top-level command ends.
extern line_list* binvar_list;

// The variable whose text, after leading blanks, begins with the name and a blank (case
// ignored), or NULL. work: a buffer of at least TEXT_MAX bytes, or NULL.
line_list* binvar_find(const char* name, char* work);
// The bytes of a variable and their number.
unsigned char* binvar_data(const line_list* node);
size_t binvar_length(const line_list* node);
// 1 for a usable name: "&" and at least one more character, no blank.
int binvar_name_valid(const char* name);
// Makes the variable with `length` zero bytes, or gives an existing one that length (bytes
// kept, growth zero-filled). length 1 to BINVAR_MAX. The node, or NULL when memory runs out
// (an existing variable is then unchanged).
line_list* binvar_resize(const char* name, size_t length);
// Sets the variable to a copy of the bytes (made when missing). length 0 removes it.
// 1 done, 0 out of memory (an existing variable keeps its old contents).
int binvar_set(const char* name, const unsigned char* data, size_t length);
// Removes the variable of a name (nothing when there is none).
void binvar_remove(const char* name);
// Removes every binary variable.
void binvar_free_all();

// Commands (handler convention: commands/command_common.h).
// /bset (code 0), /bcopy (code 1).
int cmd_bset(char** argv, int code);
int cmd_bread(char** argv, char* a, char* b);
int cmd_breplace(char** argv, char* b);
int cmd_btrunc(char** argv, char* a);
int cmd_bunset(char** argv, char* b);
int cmd_bwrite(char** argv, char* a, char* b);

#include "script/identifier.h"
// Identifier handlers (convention: script/identifier.h).
// $bfind(&name,N,M) with .text
int id_bfind(ID_HANDLER_ARGS);
// $bvar(&name,N[,M]) with .text .word .nword .long .nlong
int id_bvar(ID_HANDLER_ARGS);
