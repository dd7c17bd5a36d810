#include "tools/Translation.h"

#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/ThisProgram.h"

namespace kartolino::tools {

namespace {

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Where the catalogues are for the executable that runs; "" where neither place exists.
std::string catalogueFolder() {
    const std::string exe = thisExecutable();
    if (exe.empty()) return {};
    const std::string folder = exe.substr(0, exe.rfind('/'));
    if (std::string beside = folder + "/locale"; isFolder(beside)) return beside;
    const std::string prefix = folder.substr(0, folder.rfind('/'));
    if (std::string installed = prefix + "/share/locale"; isFolder(installed)) return installed;
    return {};
}

bool isSet(const char* value) noexcept {
    return value != nullptr && *value != '\0';
}

}  // namespace

void chooseLanguage() noexcept {
    if (std::setlocale(LC_MESSAGES, "") == nullptr) {
        // The named locale is not installed. Its language still counts, by LANGUAGE, which
        // gettext reads under any locale but "C"; codes and the rest stay those of C.UTF-8.
        std::setlocale(LC_MESSAGES, "C.UTF-8");
        if (!isSet(std::getenv("LANGUAGE"))) {
            for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
                const char* value = std::getenv(variable);
                if (!isSet(value)) continue;
                const std::string_view name(value);
                ::setenv("LANGUAGE", std::string(name.substr(0, name.find_first_of(".@"))).c_str(),
                         1);
                break;
            }
        }
    }
    if (const std::string folder = catalogueFolder(); !folder.empty())
        ::bindtextdomain(textDomain, folder.c_str());
    // The messages are UTF-8 whatever the locale's character set, as every other text of the
    // tools is.
    ::bind_textdomain_codeset(textDomain, "UTF-8");
}

const char* translated(const char* message) noexcept {
    return ::dgettext(textDomain, message);
}

const char* translated(const char* one, const char* many, unsigned long count) noexcept {
    return ::dngettext(textDomain, one, many, count);
}

const char* translatedIn(const char* context, const char* message) noexcept {
    // gettext keeps a message with a context under "context\4message".
    char key[256];
    const int length = std::snprintf(key, sizeof key, "%s\4%s", context, message);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof key) return message;
    const char* found = ::dgettext(textDomain, key);
    return found == key ? message : found;
}

char decimalMark() noexcept {
    const char* mark = C_("decimal mark", ".");
    return mark[0] != '\0' && mark[1] == '\0' ? mark[0] : '.';
}

std::string formatted(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string out;
    if (length > 0) {
        out.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(out.data(), out.size(), format, again);
        out.resize(static_cast<std::size_t>(length));
    }
    va_end(again);
    return out;
}

}  // namespace kartolino::tools
