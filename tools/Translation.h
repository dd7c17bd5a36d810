// The tools speak the user's language: their messages and their help in German where the
// environment asks for German (LANGUAGE, LC_ALL, LC_MESSAGES or LANG), in English otherwise,
// through gettext and the catalogue "kartolino-tools". Included by .cpp files only: the
// marks _(), N_(), P_() and C_() are macros, the names that xgettext looks for.
#pragma once

#include <string>

namespace kartolino::tools {

inline constexpr const char* textDomain = "kartolino-tools";

// Chooses the language of the messages once, before the first: the locale's messages
// category as the environment names it; a language whose locale is not installed is still
// the language of the messages ("LANG=de_DE.UTF-8" gives German without a German locale),
// and "C" or "POSIX" is English whatever LANGUAGE says. The catalogue is looked for beside
// the executable, in "locale" (the build tree), else in "share/locale" beside its "bin"
// folder (an installation), so that a moved installation still finds it.
void chooseLanguage() noexcept;

// The message in the user's language, or as it is where the catalogue has none.
const char* translated(const char* message) noexcept __attribute__((format_arg(1)));
// The form of a message with a number for that number.
const char* translated(const char* one, const char* many, unsigned long count) noexcept
    __attribute__((format_arg(1))) __attribute__((format_arg(2)));

// The message in the user's language where the same English means different things, told
// apart by the context ("decimal mark" for ".").
const char* translatedIn(const char* context, const char* message) noexcept
    __attribute__((format_arg(2)));

// The mark between a number's whole and its fraction in the messages' language: "," in German.
char decimalMark() noexcept;

// A message with its values put in, as printf does it; translations may reorder them ("%2$s").
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kartolino::tools

#define _(message) ::kartolino::tools::translated(message)
#define N_(message) message
#define P_(one, many, count) ::kartolino::tools::translated(one, many, count)
#define C_(context, message) ::kartolino::tools::translatedIn(context, message)
