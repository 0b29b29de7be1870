/*
 * Looks up torv's own texts in the TerminalTextDomain catalogue, and rewrites arbitrary bytes so
 * they can be shown on a terminal without driving it.
 */
#include "TerminalText.h"

#include <libintl.h>

#include <cstdint>
#include <cstdio>

namespace torv::cli {

// Without a translation, gettext returns english itself.
const char* TerminalText(const char* english) { return dgettext(TerminalTextDomain, english); }

const char* TerminalText(const char* one, const char* many, unsigned long count) {
    // dngettext picks the plural form for count; without a translation, it gives one for 1 and
    // many otherwise.
    return dngettext(TerminalTextDomain, one, many, count);
}

std::string ForTerminal(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<uint8_t>(text[i]);
        // C1 controls are U+0080 to U+009F: C2 80 to C2 9F in UTF-8.
        const bool c1 = byte == 0xc2 && i + 1 < text.size() &&
                        (static_cast<uint8_t>(text[i + 1]) & 0xe0) == 0x80;
        // Bytes from 0x80 up pass unchanged unless they start a C1 pair, so valid UTF-8 text stays
        // readable.
        if (byte >= 0x20 && byte != 0x7f && !c1) {
            shown += text[i];
            continue;
        }
        const auto escape = [&](uint8_t value) {
            char code[5];
            // code holds the four characters of \xNN plus the terminating NUL.
            std::snprintf(code, sizeof code, "\\x%02x", value);
            shown += code;
        };
        escape(byte);
        // ++i consumes the pair's second byte so the loop does not look at it again.
        if (c1) escape(static_cast<uint8_t>(text[++i]));
    }
    return shown;
}

}  // namespace torv::cli
