// The shader check as a stand-in: every shader program fits every geometry.
#include "cmdlang/cmdlang.h"

int ResCheckShaderData(const char*, Res*) { return 0; }
