// The tag finder of the raw-text readers (effects groups, post-effect presets): the inner text of
// the first "<tag>" ... "</tag>" pair, without nesting or attributes.
#pragma once

enum TagTextResult : int {
  TAG_ERR_ARGS = -1,      // a null text or tag
  TAG_ERR_NO_OPEN = -2,   // no "<tag>"
  TAG_ERR_NO_CLOSE = -3,  // no "</tag>" (or "</") after it
  TAG_ERR_BLANK = -4,     // the inner text is empty or only line breaks
};
enum { TAG_NAME_MAX = 64 };  // longer tags never match

// 0 with the inner text's start and length; on failure *outStart = null and *outLength = 0.
int TagTextFind(const char* text, const char* tag, const char** outStart, int* outLength);
// As TagTextFind, but the inner text ends at the first "</" and no blank test is made.
int TagTextFindNext(const char* text, const char* tag, const char** outStart, int* outLength);
