// The keyboard's configuration: its defaults, the setters on the live configuration or a caller's
// copy, the launchers that run the keyboard for a caller process, and the taking of the result.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "cmdlang/resp.h"
#include "core/proc.h"
#include "operator/text_input.h"
#include "operator/text_input_local.h"

namespace {

const char* const kFontLoads[] = {"load(fntsans16)", "load(fntsans20)", "load(fntsans48)"};
const wchar_t* const kSans = L"sans";
const wchar_t* const kDefaultMask = L"*";
const char* const kUpperLabel = "UPPER";
const char* const kLowerLabel = "lower";

enum {
  kInstrSize = 16, kKeySize = 48, kButtonSize = 48, kPromptSize = 20, kTextSize = 48,
  kDefaultMaxLength = 128, kNumberBase = 10,
};
enum : uint32_t {
  kInstrColour = 0xFFF79E72, kKeyColour = 0xFFFFFF, kButtonColour = 0xFFCC00, kButtonDisabledColour = 0x886600,
  kPromptColour = 0xFFFFFF, kTextColour = 0xFF0000, kHighlight0 = 0x71B7FF, kHighlight1 = 0xFFFF00,
};
constexpr float kPromptX = 0.03f, kPromptY = 0.954f, kTextX = 0.5f, kTextY = 0.813f, kHighlightScale = 1.2f;
const int kDefaultActionState[TEXT_INPUT_ACTION_BUTTONS] = {TEXT_INPUT_HIDDEN, TEXT_INPUT_ENABLED,
                                                            TEXT_INPUT_ENABLED};

// A wide text that fits a field: under 128 characters.
bool Fits(const wchar_t* text) { return text && wcsnlen(text, TEXT_INPUT_TEXT) < TEXT_INPUT_TEXT; }

void Copy(wchar_t* field, const wchar_t* text) {
  wcsncpy(field, text, TEXT_INPUT_TEXT - 1);
  field[TEXT_INPUT_TEXT - 1] = 0;
}

// A narrow text converted to wide: false for a missing text, one over 128 bytes, or one that is
// no multibyte text in this locale.
bool Widen(const char* text, wchar_t* out) {
  if (!text || strnlen(text, TEXT_INPUT_TEXT + 1) > TEXT_INPUT_TEXT) return false;
  size_t n = mbstowcs(out, text, TEXT_INPUT_TEXT - 1);
  if (n == size_t(-1)) return false;
  out[n < TEXT_INPUT_TEXT ? n : TEXT_INPUT_TEXT - 1] = 0;
  return true;
}

using TextField = wchar_t (TextInputConfig::*)[TEXT_INPUT_TEXT];

int SetText(TextField field, const wchar_t* text, TextInputConfig* c) {
  if (!c || !Fits(text)) return TEXT_INPUT_FAILED;
  Copy(c->*field, text);
  return TEXT_INPUT_SUCCESS;
}
int SetTextA(TextField field, const char* text, TextInputConfig* c) {
  wchar_t wide[TEXT_INPUT_TEXT];
  if (!Widen(text, wide)) return TEXT_INPUT_FAILED;
  return SetText(field, wide, c);
}

// The default configuration with the prompt, hint, rows and lengths of a launcher.
struct LaunchRows {
  TextInputRow rows[TEXT_INPUT_ROWS];
  int count;
  int spaceShown;
  int upperLower;  // "UPPER" / "lower" on the variant toggle
};

void Prepare(const char* prompt, const char* hint, int minLength, int maxLength, const LaunchRows& l) {
  TextInputConfig* c = TextInputLive();
  TextInputDefaults();
  if (prompt) TextInputSetPromptA(prompt);
  if (hint) TextInputSetHintA(hint);
  TextInputSetLengths(minLength, maxLength);
  TextInputRowsClear();
  for (int i = 0; i < l.count; i++) TextInputRowsAdd(2, l.rows[i].maskA, l.rows[i].maskB);
  c->actionState[TEXT_INPUT_SPACE] = l.spaceShown ? TEXT_INPUT_ENABLED : TEXT_INPUT_HIDDEN;
  if (l.upperLower) {
    TextInputSetModeLabelA(TEXT_INPUT_MODE_NEXT_VARIANT, kUpperLabel, "");
    TextInputSetModeLabelA(TEXT_INPUT_MODE_PREV_VARIANT, kLowerLabel, "");
  }
}

int LaunchText(Proc* caller, char* out, int size, const char* prompt, const char* hint, int minLength,
               int maxLength, const LaunchRows& l, int masked = 0) {
  if (!caller || !out || size <= 0) return TEXT_INPUT_FAILED;
  Prepare(prompt, hint, minLength, maxLength, l);
  if (masked) TextInputSetFlags(TEXT_INPUT_FLAG_MASKED);
  TextInputRun(caller);
  return TextInputTakeText(out, size);
}

constexpr uint32_t kLetters = TEXT_INPUT_LOWER | TEXT_INPUT_UPPER;

}  // namespace

// ---- Defaults ---------------------------------------------------------------------------------------

void TextInputDefaultsInto(TextInputConfig* c) {
  if (!c) return;
  memset(c, 0, sizeof *c);
  TextInputSetInstrStyleIn(kSans, kInstrSize, kInstrColour, c);
  TextInputSetKeyStyleIn(kSans, kKeySize, kKeyColour, c);
  TextInputSetButtonStyleIn(kSans, kButtonSize, kButtonColour, kButtonDisabledColour, c);
  memcpy(c->actionState, kDefaultActionState, sizeof c->actionState);
  TextInputSetPromptStyleIn(kSans, kPromptSize, kPromptColour, kPromptX, kPromptY, c);
  c->highlightColour[0] = kHighlight0;
  c->highlightColour[1] = kHighlight1;
  c->highlightScale = kHighlightScale;
  TextInputSetCancelSwitchesIn(INP_SW_START1, INP_SW_START2, c);
  c->selectSwitch = INP_SW_TEST;
  c->nextSwitch = INP_SW_VOL_DOWN;
  c->previousSwitch = INP_SW_VOL_UP;
  TextInputSetTextStyleIn(kSans, kTextSize, kTextColour, kTextX, kTextY, c);
  Copy(c->mask, kDefaultMask);
  c->maxLength = kDefaultMaxLength;
  c->flags = TEXT_INPUT_FLAG_BUTTON2_CANCELS;
}

void TextInputDefaults() {
  for (const char* load : kFontLoads) respExecString(load);
  TextInputDefaultsInto(TextInputLive());
}

// ---- Setters ----------------------------------------------------------------------------------------

namespace {

int SetStyle(TextField font, int TextInputConfig::*size, uint32_t TextInputConfig::*colour,
             const wchar_t* f, int s, uint32_t col, TextInputConfig* c) {
  if (!c || !Fits(f)) return TEXT_INPUT_FAILED;
  Copy(c->*font, f);
  c->*size = s;
  c->*colour = col;
  return TEXT_INPUT_SUCCESS;
}

}  // namespace

int TextInputSetInstrStyleIn(const wchar_t* font, int size, uint32_t colour, TextInputConfig* c) {
  return SetStyle(&TextInputConfig::instrFont, &TextInputConfig::instrSize, &TextInputConfig::instrColour, font,
                  size, colour, c);
}
int TextInputSetInstrStyle(const wchar_t* font, int size, uint32_t colour) {
  return TextInputSetInstrStyleIn(font, size, colour, TextInputLive());
}
int TextInputSetKeyStyleIn(const wchar_t* font, int size, uint32_t colour, TextInputConfig* c) {
  return SetStyle(&TextInputConfig::keyFont, &TextInputConfig::keySize, &TextInputConfig::keyColour, font, size,
                  colour, c);
}
int TextInputSetKeyStyle(const wchar_t* font, int size, uint32_t colour) {
  return TextInputSetKeyStyleIn(font, size, colour, TextInputLive());
}
int TextInputSetButtonStyleIn(const wchar_t* font, int size, uint32_t colour, uint32_t disabledColour,
                              TextInputConfig* c) {
  int rc = SetStyle(&TextInputConfig::buttonFont, &TextInputConfig::buttonSize, &TextInputConfig::buttonColour,
                    font, size, colour, c);
  if (rc == TEXT_INPUT_SUCCESS) c->buttonDisabledColour = disabledColour;
  return rc;
}
int TextInputSetButtonStyle(const wchar_t* font, int size, uint32_t colour, uint32_t disabledColour) {
  return TextInputSetButtonStyleIn(font, size, colour, disabledColour, TextInputLive());
}
int TextInputSetPromptStyleIn(const wchar_t* font, int size, uint32_t colour, float x, float y,
                              TextInputConfig* c) {
  int rc = SetStyle(&TextInputConfig::promptFont, &TextInputConfig::promptSize, &TextInputConfig::promptColour,
                    font, size, colour, c);
  if (rc == TEXT_INPUT_SUCCESS) c->promptX = x, c->promptY = y;
  return rc;
}
int TextInputSetPromptStyle(const wchar_t* font, int size, uint32_t colour, float x, float y) {
  return TextInputSetPromptStyleIn(font, size, colour, x, y, TextInputLive());
}
int TextInputSetTextStyleIn(const wchar_t* font, int size, uint32_t colour, float x, float y, TextInputConfig* c) {
  int rc = SetStyle(&TextInputConfig::textFont, &TextInputConfig::textSize, &TextInputConfig::textColour, font,
                    size, colour, c);
  if (rc == TEXT_INPUT_SUCCESS) c->textX = x, c->textY = y;
  return rc;
}
int TextInputSetTextStyle(const wchar_t* font, int size, uint32_t colour, float x, float y) {
  return TextInputSetTextStyleIn(font, size, colour, x, y, TextInputLive());
}

int TextInputSetPromptIn(const wchar_t* text, TextInputConfig* c) { return SetText(&TextInputConfig::prompt, text, c); }
int TextInputSetPrompt(const wchar_t* text) { return TextInputSetPromptIn(text, TextInputLive()); }
int TextInputSetPromptAIn(const char* text, TextInputConfig* c) { return SetTextA(&TextInputConfig::prompt, text, c); }
int TextInputSetPromptA(const char* text) { return TextInputSetPromptAIn(text, TextInputLive()); }
int TextInputSetHintIn(const wchar_t* text, TextInputConfig* c) { return SetText(&TextInputConfig::hint, text, c); }
int TextInputSetHint(const wchar_t* text) { return TextInputSetHintIn(text, TextInputLive()); }
int TextInputSetHintAIn(const char* text, TextInputConfig* c) { return SetTextA(&TextInputConfig::hint, text, c); }
int TextInputSetHintA(const char* text) { return TextInputSetHintAIn(text, TextInputLive()); }
int TextInputSetMaskIn(const wchar_t* text, TextInputConfig* c) { return SetText(&TextInputConfig::mask, text, c); }
int TextInputSetMask(const wchar_t* text) { return TextInputSetMaskIn(text, TextInputLive()); }
int TextInputSetMaskAIn(const char* text, TextInputConfig* c) { return SetTextA(&TextInputConfig::mask, text, c); }
int TextInputSetMaskA(const char* text) { return TextInputSetMaskAIn(text, TextInputLive()); }

int TextInputSetModeLabelIn(int button, const wchar_t* label, const wchar_t* disabledLabel, TextInputConfig* c) {
  if (!c || button < 0 || button >= TEXT_INPUT_MODE_BUTTONS || !Fits(label) || !Fits(disabledLabel))
    return TEXT_INPUT_FAILED;
  Copy(c->modeLabel[button].label, label);
  Copy(c->modeLabel[button].disabledLabel, disabledLabel);
  return TEXT_INPUT_SUCCESS;
}
int TextInputSetModeLabel(int button, const wchar_t* label, const wchar_t* disabledLabel) {
  return TextInputSetModeLabelIn(button, label, disabledLabel, TextInputLive());
}
int TextInputSetModeLabelAIn(int button, const char* label, const char* disabledLabel, TextInputConfig* c) {
  wchar_t a[TEXT_INPUT_TEXT], b[TEXT_INPUT_TEXT];
  if (!Widen(label, a) || !Widen(disabledLabel, b)) return TEXT_INPUT_FAILED;
  return TextInputSetModeLabelIn(button, a, b, c);
}
int TextInputSetModeLabelA(int button, const char* label, const char* disabledLabel) {
  return TextInputSetModeLabelAIn(button, label, disabledLabel, TextInputLive());
}

int TextInputSetActionStateIn(int index, int state, TextInputConfig* c) {
  if (!c || index < 0 || index >= TEXT_INPUT_ACTION_BUTTONS || state < TEXT_INPUT_ENABLED || state > TEXT_INPUT_HIDDEN)
    return TEXT_INPUT_FAILED;
  c->actionState[index] = state;
  return TEXT_INPUT_SUCCESS;
}
int TextInputSetActionState(int index, int state) { return TextInputSetActionStateIn(index, state, TextInputLive()); }

int TextInputSetCancelSwitchesIn(int switch1, int switch2, TextInputConfig* c) {
  auto valid = [](int sw) { return sw >= 0 && sw <= TEXT_INPUT_SWITCHES; };
  if (!c || !valid(switch1) || !valid(switch2)) return TEXT_INPUT_FAILED;
  c->cancelSwitch1 = switch1;
  c->cancelSwitch2 = switch2;
  return TEXT_INPUT_SUCCESS;
}
int TextInputSetCancelSwitches(int switch1, int switch2) {
  return TextInputSetCancelSwitchesIn(switch1, switch2, TextInputLive());
}

int TextInputSetFlagsIn(uint32_t bits, TextInputConfig* c) {
  if (!c || bits == 0) return TEXT_INPUT_FAILED;
  c->flags |= bits;
  return TEXT_INPUT_SUCCESS;
}
int TextInputSetFlags(uint32_t bits) { return TextInputSetFlagsIn(bits, TextInputLive()); }

int TextInputSetLengths(int minLength, int maxLength) {
  if (minLength < 0 || maxLength < minLength) return TEXT_INPUT_FAILED;
  TextInputLive()->minLength = minLength;
  TextInputLive()->maxLength = maxLength;
  return TEXT_INPUT_SUCCESS;
}

// ---- Rows -------------------------------------------------------------------------------------------

int TextInputRowsClearIn(TextInputConfig* c) {
  if (!c) return TEXT_INPUT_FAILED;
  memset(c->rows, 0, sizeof c->rows);
  return TEXT_INPUT_SUCCESS;
}
int TextInputRowsClear() { return TextInputRowsClearIn(TextInputLive()); }

int TextInputRowsAddIn(int count, uint32_t a, uint32_t b, TextInputConfig* c) {
  if (!c || count < 1 || count > 2) return TEXT_INPUT_FAILED;
  for (TextInputRow& r : c->rows) {
    if (r.maskA || r.maskB) continue;
    r.maskA = a;
    r.maskB = count == 2 ? b : 0;
    break;
  }
  return TEXT_INPUT_SUCCESS;
}
int TextInputRowsAdd(int count, uint32_t a, uint32_t b) { return TextInputRowsAddIn(count, a, b, TextInputLive()); }
int TextInputRowsAddTwiceIn(uint32_t mask, TextInputConfig* c) { return TextInputRowsAddIn(2, mask, mask, c); }
int TextInputRowsAddTwice(uint32_t mask) { return TextInputRowsAddTwiceIn(mask, TextInputLive()); }
int TextInputRowsAddLettersIn(TextInputConfig* c) {
  return TextInputRowsAddIn(2, TEXT_INPUT_LOWER, TEXT_INPUT_UPPER, c);
}
int TextInputRowsAddLetters() { return TextInputRowsAddLettersIn(TextInputLive()); }
int TextInputRowsAddDigitsSymbolsIn(TextInputConfig* c) {
  return TextInputRowsAddIn(2, TEXT_INPUT_DIGITS, TEXT_INPUT_SYMBOLS, c);
}
int TextInputRowsAddDigitsSymbols() { return TextInputRowsAddDigitsSymbolsIn(TextInputLive()); }
int TextInputRowsAddPageBreakIn(TextInputConfig* c) { return TextInputRowsAddTwiceIn(TEXT_INPUT_PAGE_BREAK, c); }
int TextInputRowsAddPageBreak() { return TextInputRowsAddPageBreakIn(TextInputLive()); }
int TextInputRowsAddRowBreakIn(TextInputConfig* c) { return TextInputRowsAddTwiceIn(TEXT_INPUT_ROW_BREAK, c); }
int TextInputRowsAddRowBreak() { return TextInputRowsAddRowBreakIn(TextInputLive()); }
int TextInputRowsSetIn(uint32_t mask, TextInputConfig* c) {
  if (TextInputRowsClearIn(c) != TEXT_INPUT_SUCCESS) return TEXT_INPUT_FAILED;
  return TextInputRowsAddIn(1, mask, 0, c);
}
int TextInputRowsSet(uint32_t mask) { return TextInputRowsSetIn(mask, TextInputLive()); }

// ---- Running and results ----------------------------------------------------------------------------

int TextInputRun(Proc* caller) {
  if (!caller) return TEXT_INPUT_FAILED;
  TextInputConfig* c = TextInputLive();
  c->runState = TEXT_INPUT_REQUESTED;
  if (TextInputStart(caller) != 0) {
    c->runState = TEXT_INPUT_ABORTED;
    return TEXT_INPUT_FAILED;
  }
  while (c->runState == TEXT_INPUT_REQUESTED) {
    if (ProcControl(caller, PROC_OP_SLEEP, 1) < 0) {
      // The caller cannot sleep (not the process running, or too deep): the keyboard could never
      // end while it waits, so it ends now.
      TextInputStop();
      c->runState = TEXT_INPUT_ABORTED;
      return TEXT_INPUT_FAILED;
    }
  }
  return TEXT_INPUT_SUCCESS;
}

int TextInputRunWith(Proc* caller, const TextInputConfig* config) {
  if (!caller || !config) return TEXT_INPUT_FAILED;
  *TextInputLive() = *config;
  TextInputRun(caller);
  return TEXT_INPUT_SUCCESS;
}

int TextInputTakeText(char* out, int size) {
  if (!out || size <= 0) return TEXT_INPUT_FAILED;
  TextInputConfig* c = TextInputLive();
  c->typed[TEXT_INPUT_TEXT - 1] = 0;
  size_t n = wcstombs(out, c->typed, size_t(size) - 1);  // never a character cut in two
  if (n == size_t(-1)) n = 0;
  out[n] = 0;
  c->typed[0] = 0;
  int accepted = c->runState == TEXT_INPUT_ACCEPTED;
  c->runState = TEXT_INPUT_IDLE;
  return accepted ? TEXT_INPUT_SUCCESS : TEXT_INPUT_FAILED;
}

int TextInputTakeNumber(int* out) {
  if (!out) return TEXT_INPUT_FAILED;
  char text[TEXT_INPUT_TEXT];
  if (TextInputTakeText(text, sizeof text) != TEXT_INPUT_SUCCESS) return TEXT_INPUT_FAILED;
  long v = strtol(text, nullptr, kNumberBase);
  *out = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
  return TEXT_INPUT_SUCCESS;
}

void TextInputClose() {}

// ---- Launchers --------------------------------------------------------------------------------------

int TextInputGetText(Proc* caller, char* out, int size, const char* prompt, const char* hint, int minLength,
                     int maxLength, uint32_t classes, int masked) {
  if (!caller || !out || size <= 0) return TEXT_INPUT_FAILED;
  LaunchRows l{};
  auto add = [&l](uint32_t a, uint32_t b) { l.rows[l.count++] = {a, b}; };
  uint32_t left = classes;
  if ((classes & kLetters) == kLetters)
    add(TEXT_INPUT_LOWER, TEXT_INPUT_UPPER);
  else if (classes & TEXT_INPUT_LOWER)
    add(TEXT_INPUT_LOWER, 0);
  else if (classes & TEXT_INPUT_UPPER)
    add(TEXT_INPUT_UPPER, 0);
  if (classes & kLetters) add(TEXT_INPUT_PAGE_BREAK, TEXT_INPUT_PAGE_BREAK);
  left &= ~kLetters;
  if (classes & TEXT_INPUT_DIGITS) {
    add(TEXT_INPUT_DIGITS, 0);
    add(TEXT_INPUT_PAGE_BREAK, TEXT_INPUT_PAGE_BREAK);
    left &= ~TEXT_INPUT_DIGITS;
  }
  if (left) add(left, 0);
  l.spaceShown = (classes & kLetters) != 0;
  l.upperLower = 1;
  return LaunchText(caller, out, size, prompt, hint, minLength, maxLength, l, masked);
}

int TextInputGetUpperDigits(Proc* caller, char* out, int size, const char* prompt, const char* hint, int minLength,
                            int maxLength) {
  LaunchRows l{{{TEXT_INPUT_UPPER, 0}, {TEXT_INPUT_DIGITS, 0}}, 2, 1, 0};
  return LaunchText(caller, out, size, prompt, hint, minLength, maxLength, l);
}

const LaunchRows kAnyRows{{{TEXT_INPUT_LOWER, TEXT_INPUT_UPPER},
                           {TEXT_INPUT_PAGE_BREAK, TEXT_INPUT_PAGE_BREAK},
                           {TEXT_INPUT_DIGITS, 0},
                           {TEXT_INPUT_PAGE_BREAK, TEXT_INPUT_PAGE_BREAK},
                           {TEXT_INPUT_ALL, 0}},
                          5, 1, 1};

int TextInputGetAny(Proc* caller, char* out, int size, const char* prompt, const char* hint, int minLength,
                    int maxLength) {
  return LaunchText(caller, out, size, prompt, hint, minLength, maxLength, kAnyRows);
}

int TextInputGetAnyMasked(Proc* caller, char* out, int size, const char* prompt, const char* hint, int minLength,
                          int maxLength) {
  return LaunchText(caller, out, size, prompt, hint, minLength, maxLength, kAnyRows, 1);
}

int TextInputGetAlnum(Proc* caller, char* out, int size, const char* prompt, const char* hint, int minLength,
                      int maxLength) {
  LaunchRows l{{{TEXT_INPUT_LOWER, TEXT_INPUT_UPPER},
                {TEXT_INPUT_PAGE_BREAK, TEXT_INPUT_PAGE_BREAK},
                {TEXT_INPUT_DIGITS, 0}},
               3, 1, 1};
  LaunchText(caller, out, size, prompt, hint, minLength, maxLength, l);
  return TEXT_INPUT_SUCCESS;  // as callers have always had it: accepted or not
}

int TextInputGetLower(Proc* caller, char* out, int size, const char* prompt, const char* hint, int minLength,
                      int maxLength) {
  LaunchRows l{{{TEXT_INPUT_LOWER, 0}}, 1, 1, 0};
  return LaunchText(caller, out, size, prompt, hint, minLength, maxLength, l);
}

int TextInputGetUpper(Proc* caller, char* out, int size, const char* prompt, const char* hint, int minLength,
                      int maxLength) {
  LaunchRows l{{{TEXT_INPUT_UPPER, 0}}, 1, 1, 0};
  return LaunchText(caller, out, size, prompt, hint, minLength, maxLength, l);
}

int TextInputGetLetters(Proc* caller, char* out, int size, const char* prompt, const char* hint, int minLength,
                        int maxLength) {
  LaunchRows l{{{TEXT_INPUT_LOWER, TEXT_INPUT_UPPER}}, 1, 1, 1};
  return LaunchText(caller, out, size, prompt, hint, minLength, maxLength, l);
}

int TextInputGetNumber(Proc* caller, int* out, const char* prompt, const char* hint, int minLength, int maxLength) {
  if (!caller || !out) return TEXT_INPUT_FAILED;
  LaunchRows l{{{TEXT_INPUT_DIGITS, 0}}, 1, 0, 0};
  Prepare(prompt, hint, minLength, maxLength, l);
  TextInputRun(caller);
  return TextInputTakeNumber(out);
}
