#pragma once

// The one look at the user's locale: which text rules hold for the whole
// run, in the editor, for redirected answers, for the form's cut and for
// reading a form back.

#include "console/editor/text.hpp"

namespace mvgen {

// Takes the character set from the environment (LC_ALL, LC_CTYPE, LANG)
// for the C library's character functions, and returns the text rules it
// gives: UTF-8 cells in a UTF-8 locale, one byte a character in any other.
// Call once, at the start.
TextRules useLocaleTextRules();

// The name of the locale's character set (nl_langinfo's CODESET), once
// useLocaleTextRules has taken the locale.
const char* localeCharacterSet();

}  // namespace mvgen
