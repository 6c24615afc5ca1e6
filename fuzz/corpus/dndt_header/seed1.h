/* Chains typedefs so that later structs need earlier names resolved. */
typedef struct { int a; char s[8]; } A;
#define N 3
/* N*2 is 3*2, so list holds six A. */
typedef struct Tag { A list[N*2]; double d; unsigned short u; char* p; } B;
typedef unsigned int U32;
typedef char Name[16];
typedef struct { U32 x; Name n; } C;
