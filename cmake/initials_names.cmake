# Compiles the name filter's lists (data/filter/initials_names.txt) into a C++ table:
#   cmake -DIN=<list> -DOUT=<file.cpp> -P initials_names.cmake
# A line is "word NAME" or "fragment NAME" (NAME upper-case ASCII letters, 1 to 20 of them), a
# comment ("#") or empty; anything else, or counts other than 160 words and 15 fragments, stops
# the build with the line that is wrong.
file(STRINGS "${IN}" lines)
set(words "")
set(fragments "")
set(nwords 0)
set(nfragments 0)
set(lineno 0)
foreach(line IN LISTS lines)
  math(EXPR lineno "${lineno} + 1")
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  if(line MATCHES "^(word|fragment) ([A-Z]+)$")
    set(kind "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    string(LENGTH "${name}" length)
    if(length GREATER 20)
      message(FATAL_ERROR "${IN}:${lineno}: \"${name}\" is longer than 20 characters")
    endif()
    if(kind STREQUAL "word")
      string(APPEND words "    \"${name}\",\n")
      math(EXPR nwords "${nwords} + 1")
    else()
      string(APPEND fragments "    \"${name}\",\n")
      math(EXPR nfragments "${nfragments} + 1")
    endif()
  else()
    message(FATAL_ERROR "${IN}:${lineno}: not a \"word NAME\" or \"fragment NAME\" line of upper-case letters: ${line}")
  endif()
endforeach()
if(NOT nwords EQUAL 160 OR NOT nfragments EQUAL 15)
  message(FATAL_ERROR "${IN}: ${nwords} words and ${nfragments} fragments; the filter takes 160 and 15")
endif()
file(WRITE "${OUT}.tmp"
  "// Made by cmake/initials_names.cmake from data/filter/initials_names.txt; edit that file.\n"
  "#include \"operator/initials_form.h\"\n\n"
  "const char* const InitialsWordList[INITIALS_WORDS] = {\n${words}};\n\n"
  "const char* const InitialsPatternList[INITIALS_PATTERNS] = {\n${fragments}};\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
