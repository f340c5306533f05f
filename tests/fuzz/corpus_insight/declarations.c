/*
 * Seed text covering includes, macros, arrays, structs, typedefs, variadics and enums.
 */
#include "lcd.h"
#define SIZE 4
const unsigned char table[SIZE][2] = {{1,2},{3,4}};
struct p { int x; } o;
typedef int T;
T f(T *q, ...);
enum { a, b = 5 };
