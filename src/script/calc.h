// Arithmetic expressions ($calc) and their floating-point fault hooks.
#pragma once
#include <cstdint>
#include <math.h>
#include "core/line_list.h"
#include "script/identifier.h"

// Set to 1 by the floating-point fault hooks below; cleared by its users before each
// evaluation.
extern volatile int32_t calc_error;

// Evaluates an arithmetic expression (numbers, %variables, + - * / % ^ and brackets) on long
// double. 1 with the value in *value; 0 on a syntax fault, a division or remainder by 0 or a
// result that is not finite (*value is set to 0 first). NULL or "" gives 0.
int calc_evaluate(const char* text, long double* value, line_list* locals);

// The tokenizer and the levels of the descent (they work on the expression that
// calc_evaluate set up). The token kinds: 0 other, 1 operand name, 2 operator or bracket,
// 3 number.
void calc_next_token();
int calc_add_sub(long double* value, line_list* locals);
int calc_mul_div_mod(long double* value, line_list* locals);
int calc_power(long double* value, line_list* locals);
int calc_unary(long double* value, line_list* locals);
int calc_primary(long double* value, line_list* locals);

// Prints a value with "%0.6Lf", trailing zeros trimmed, into out (size bytes). 1 done; 0 when
// the value is not finite or the trimmed text does not fit (out is then "").
int calc_print(char* out, size_t size, long double value);

// Math-error hooks of the runtime library (double and long double functions): they mark the
// fault in calc_error, set the return value to 1.0 and report the fault as handled.
int __cdecl calc_matherr(struct _exception* record);
int __cdecl calc_matherrl(struct _exception* record);
// The SIGFPE handler installed at start-up; it re-installs itself and sets calc_error.
void calc_fpe_handler(int signal_number);

// $calc(expression)
int id_calc(ID_HANDLER_ARGS);
