// Integer constant expressions of the header parser: tokens to postfix form, then evaluation in
// 32-bit signed integers that wrap instead of overflowing.
#include <climits>
#include <cstring>

#include "objects/sm/dndt_parse_local.h"

namespace {

// Evaluates the text up to a terminator character and tells the caller where it stopped. dndt_eval
// has ToPostfix read words and operators into a fixed token array, resolving names to numbers on
// the way, and Evaluate then runs that array on a small stack. The token limit bounds the arrays
// of both steps, so they need no further size checks.
enum { MAX_TOKENS = 32 };
enum TokKind { TOK_NUM, TOK_OP, TOK_LPAREN, TOK_RPAREN };

struct Tok {
  TokKind kind;
  int value;  // the number, or the operator character ('n' for unary minus)
};

bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Unary minus binds tightest, so -2*3 negates 2 before multiplying.
int Precedence(int op) { return op == 'n' ? 3 : (op == '*' || op == '/' || op == '%') ? 2 : 1; }

// A number word: decimal, or hexadecimal after 0x; C suffixes (u, l) are ignored.
int ReadNumber(const char* w, int len) {
  uint64_t v = 0;
  int i = 0, base = 10;
  if (len > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
    base = 16;
    i = 2;
  }
  // Reading stops at the first character that is no digit of the base, so 10u gives 10. A leading
  // 0 alone does not mean octal: 010 gives 10.
  for (; i < len; i++) {
    char c = w[i];
    int d = (c >= '0' && c <= '9') ? c - '0'
          : (base == 16 && c >= 'a' && c <= 'f') ? c - 'a' + 10
          : (base == 16 && c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (d < 0) break;
    v = v * base + d;
    // Clamping at each digit keeps v from overflowing on long numbers. 4294967296 ends as
    // 0xFFFFFFFF, which is -1 as an int.
    if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull;
  }
  return static_cast<int>(static_cast<uint32_t>(v));
}

// len must be below DNDT_NAME_MAX, which ToPostfix checks. A name for which DndtConstGet sets no
// value counts as 0.
int WordValue(const char* w, int len) {
  if (w[0] >= '0' && w[0] <= '9') return ReadNumber(w, len);
  char name[DNDT_NAME_MAX];
  memcpy(name, w, len);
  name[len] = 0;
  int value = 0;
  DndtConstGet(name, &value);
  return value;
}

// Tokens straight into postfix order (shunting yard). -1 on a bad character, an unmatched
// parenthesis or too many tokens.
int ToPostfix(const char* text, char terminator, Tok* out, int* outCount, int* consumed) {
  Tok ops[MAX_TOKENS];
  int nOps = 0, nOut = 0, nTok = 0;
  bool operandExpected = true;
  int i = 0;
  for (; text[i] && text[i] != terminator; i++) {
    char c = text[i];
    if (IsBlank(c)) continue;
    // Each token, parentheses included, adds at most one entry to ops and one to out, so this
    // limit protects both.
    if (++nTok > MAX_TOKENS) return -1;
    if (IsWordChar(c)) {
      int len = 0;
      while (IsWordChar(text[i + len]) && text[i + len] != terminator) len++;
      if (len >= DNDT_NAME_MAX) return -1;
      out[nOut++] = {TOK_NUM, WordValue(text + i, len)};
      // The loop's own increment steps over the last character of the word.
      i += len - 1;
      operandExpected = false;
    } else if (c == '(') {
      ops[nOps++] = {TOK_LPAREN, 0};
      operandExpected = true;
    } else if (c == ')') {
      while (nOps > 0 && ops[nOps - 1].kind != TOK_LPAREN) out[nOut++] = ops[--nOps];
      if (nOps == 0) return -1;
      nOps--;
      operandExpected = false;
    } else if (strchr("+-*/%", c)) {
      // A minus is unary at the start, after an operator or after an opening parenthesis.
      int op = (c == '-' && operandExpected) ? 'n' : c;
      int prec = Precedence(op);
      bool right = op == 'n';
      while (nOps > 0 && ops[nOps - 1].kind == TOK_OP) {
        int top = Precedence(ops[nOps - 1].value);
        // Equal precedence pops for binary operators, so 8-3-2 becomes 8 3 - 2 - and gives 3.
        // Unary minus must not pop another one, whose operand is still to come, as in --5.
        if (right ? top <= prec : top < prec) break;
        out[nOut++] = ops[--nOps];
      }
      ops[nOps++] = {TOK_OP, op};
      operandExpected = true;
    } else {
      return -1;
    }
  }
  while (nOps > 0) {
    if (ops[nOps - 1].kind == TOK_LPAREN) return -1;
    out[nOut++] = ops[--nOps];
  }
  *outCount = nOut;
  *consumed = i;
  return 0;
}

bool Apply(int op, int a, int b, int* r) {
  // Unsigned arithmetic wraps where signed overflow would be undefined: 2147483647 + 1 gives
  // INT_MIN.
  uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
  switch (op) {
    case '+': *r = static_cast<int>(ua + ub); return true;
    case '-': *r = static_cast<int>(ua - ub); return true;
    case '*': *r = static_cast<int>(ua * ub); return true;
    case '/':
    case '%':
      if (b == 0) return false;
      // This quotient does not fit an int, and the division itself would be undefined.
      if (a == INT_MIN && b == -1) {
        *r = op == '/' ? INT_MIN : 0;
        return true;
      }
      *r = op == '/' ? a / b : a % b;
      return true;
  }
  return false;
}

int Evaluate(const Tok* post, int n, int* result) {
  int stack[MAX_TOKENS];
  int depth = 0;
  for (int i = 0; i < n; i++) {
    if (post[i].kind == TOK_NUM) {
      stack[depth++] = post[i].value;
    } else if (post[i].value == 'n') {
      if (depth < 1) return -2;
      stack[depth - 1] = static_cast<int>(0u - static_cast<uint32_t>(stack[depth - 1]));
    } else {
      if (depth < 2) return -2;
      int r;
      if (!Apply(post[i].value, stack[depth - 2], stack[depth - 1], &r)) return -2;
      // The left operand lies below the right one; the result takes its place.
      stack[depth - 2] = r;
      depth--;
    }
  }
  // Empty text leaves nothing on the stack and "1 2" leaves two values; both fail here.
  if (depth != 1) return -2;
  *result = stack[0];
  return 0;
}

}  // namespace

int dndt_eval(const char* text, char terminator, int* result) {
  if (!text || !result) return DNDT_EVAL_SYNTAX;
  Tok post[MAX_TOKENS];
  int n = 0, consumed = 0;
  if (ToPostfix(text, terminator, post, &n, &consumed) < 0) return DNDT_EVAL_SYNTAX;
  if (Evaluate(post, n, result) < 0) return DNDT_EVAL_VALUE;
  // The index of the terminator, or the text's length if it never came: "4*2]" with ] as
  // terminator sets 8 and returns 3.
  return consumed;
}
