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
// As TagTextFind, with the inner text starting at or before limit: a tag that is not there is
// looked for only up to limit, so that a reader asking for the elements of one record does not
// scan the rest of a long file for each element it lacks.
int TagTextFindWithin(const char* text, const char* limit, const char* tag, const char** outStart,
                      int* outLength);
