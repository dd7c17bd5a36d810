#include "platform/LocaleCheck.h"

#include <langinfo.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kartolino {

namespace {

// The character set that the environment's locale name asks for ("ISO-8859-1" of
// "de_DE.ISO-8859-1@euro"), or "" where it names none.
std::string requestedCharset() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0') continue;
        std::string_view name = value;
        std::size_t dot = name.find('.');
        if (dot == std::string_view::npos) return {};
        name = name.substr(dot + 1);
        return std::string(name.substr(0, name.find('@')));
    }
    return {};
}

bool isUtf8(std::string_view charset) {
    std::string plain;
    for (char c : charset)
        if (c != '-') plain += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return plain == "utf8";
}

}  // namespace

void useUtf8Locale() {
    std::string codeset = nl_langinfo(CODESET);
    if (codeset == "ANSI_X3.4-1968") {
        std::string requested = requestedCharset();
        if (!requested.empty() && !isUtf8(requested)) codeset = requested;
    }
    if (codeset == "ANSI_X3.4-1968" && std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr) return;
    if (isUtf8(codeset)) return;
    throw std::runtime_error("Der Zeichensatz \"" + codeset +
                             "\" der Locale wird nicht unterstützt; KARTOLINO braucht eine "
                             "UTF-8-Locale (etwa LANG=de_DE.UTF-8)");
}

}  // namespace kartolino
