// Measuring a text in a named font and fitting a text to a width: breaking it into lines, or on
// one line shortening its words to initials and then cutting it from the end.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "objects/obj_local.h"
#include "objects/strgrp.h"

namespace {

struct Fit {
  const char* font;
  float width;
  uint32_t flags;
};

// "<f font>text" when a font is named and that fits the measuring buffer, else the text.
int MeasureTagged(const char* text, const char* font, uint32_t flags, float* w, float* h) {
  std::string tagged;
  const char* measured = text;
  if (text && font && strlen(text) + strlen(font) + 3 < STRGRP_MEASURE_BUFFER) {
    tagged = std::string("<f ") + font + ">" + text;
    measured = tagged.c_str();
  }
  return gObjHooks.fontMeasureText(measured, nullptr, flags, 1, 1, w, h, -1);
}

float Width(const Fit& f, const std::string& text) {
  float w = 0, h = 0;
  MeasureTagged(text.c_str(), f.font, f.flags, &w, &h);
  return w;
}

// The widest line of a text of several lines.
float WidestLine(const Fit& f, const std::string& text) {
  float widest = 0;
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\n', start);
    float w = Width(f, text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (w > widest) widest = w;
    if (end == std::string::npos) return widest;
    start = end + 1;
  }
}

bool Fits(const Fit& f, const std::string& text) { return WidestLine(f, text) <= f.width; }

// At most STRFIT_WORDS words of at most STRFIT_WORD_SIZE - 1 characters, split at blanks and
// newlines.
std::vector<std::string> Words(const char* text) {
  std::vector<std::string> words;
  const char* p = text;
  while (*p && int(words.size()) < STRFIT_WORDS) {
    while (*p == ' ' || *p == '\n') p++;
    if (!*p) break;
    const char* start = p;
    while (*p && *p != ' ' && *p != '\n') p++;
    size_t n = size_t(p - start);
    if (n > STRFIT_WORD_SIZE - 1) n = STRFIT_WORD_SIZE - 1;
    words.emplace_back(start, n);
  }
  return words;
}

std::string Join(const std::vector<std::string>& words, size_t from, size_t to) {
  std::string line;
  for (size_t i = from; i < to; i++) {
    if (i > from) line += ' ';
    line += words[i];
  }
  return line;
}

// "Name" becomes "N.", "Name," becomes "N.,".
std::string Initial(const std::string& word) {
  std::string s(1, word[0]);
  s += '.';
  if (word.size() > 1 && word.back() == ',') s += ',';
  return s;
}

// One line: the words shortened one after another, then characters cut from the end.
std::string ShortenLine(const Fit& f, std::vector<std::string> words) {
  std::string line = Join(words, 0, words.size());
  for (size_t i = 0; i < words.size() && !Fits(f, line); i++) {
    if (words[i].size() <= 2) continue;
    words[i] = Initial(words[i]);
    line = Join(words, 0, words.size());
  }
  while (!line.empty() && !Fits(f, line)) line.pop_back();
  return line;
}

// Greedy breaking: each line takes words while it fits (at least one word); the words left for
// the last allowed line go onto it, shortened.
std::string BreakLines(const Fit& f, const std::vector<std::string>& words, int limit) {
  std::string out;
  size_t i = 0;
  for (int line = 0; i < words.size(); line++) {
    if (line > 0) out += '\n';
    if (line == limit - 1) {
      out += ShortenLine(f, std::vector<std::string>(words.begin() + long(i), words.end()));
      break;
    }
    size_t end = i + 1;
    while (end < words.size() && Fits(f, Join(words, i, end + 1))) end++;
    std::string text = Join(words, i, end);
    out += Fits(f, text) ? text : ShortenLine(f, {words[i]});
    i = end;
  }
  return out;
}

}  // namespace

int StrMeasureWithFont(const char* text, const char* font, float* outWidth, float* outHeight) {
  return MeasureTagged(text, font, 0, outWidth, outHeight);
}

int StrFitWidth(char* buf, int bufLen, const char* font, float width, int lineLimit,
                uint32_t measureFlags) {
  if (!buf || bufLen < 1) return STRFIT_ERR_ARG;
  buf[bufLen - 1] = 0;
  Fit f = {font, width, measureFlags};
  if (Fits(f, buf)) return STRFIT_UNCHANGED;
  std::vector<std::string> words = Words(buf);
  std::string out = words.empty() ? std::string() : lineLimit >= 2 ? BreakLines(f, words, lineLimit)
                                                                   : ShortenLine(f, words);
  snprintf(buf, size_t(bufLen), "%s", out.c_str());
  return STRFIT_CHANGED;
}
