#include "console/locale.hpp"

#include <langinfo.h>

#include <clocale>

namespace mvgen {

TextRules useLocaleTextRules() {
    // A locale that cannot be set leaves the C locale, whose bytes are
    // single-byte text.
    (void)std::setlocale(LC_CTYPE, "");
    return textRulesOfCodeset(nl_langinfo(CODESET));
}

const char* localeCharacterSet() { return nl_langinfo(CODESET); }

}  // namespace mvgen
