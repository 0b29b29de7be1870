#include "TerminalText.h"

#include <libintl.h>

namespace torv::cli {

const char* TerminalText(const char* english) { return dgettext(TerminalTextDomain, english); }

const char* TerminalText(const char* one, const char* many, unsigned long count) {
    return dngettext(TerminalTextDomain, one, many, count);
}

}  // namespace torv::cli
