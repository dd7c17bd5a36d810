#include "tools/VCardEncoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kartolino::tools {
namespace {

TEST(VCardEncoding, DecodesQuotedPrintableAsRfc2045Has) {
    const std::pair<std::string, std::string> cases[] = {
        // Section 6.7: soft line breaks join lines; "=3D" is the equals sign.
        {"Now's the time =\r\nfor all folk to come=\r\n to the aid of their country.",
         "Now's the time for all folk to come to the aid of their country."},
        {"a=3Db", "a=b"},
        // Blanks between the "=" and the line's end belong to the soft break; LF alone too.
        {"J=C3=BCr= \t\r\ngen=\nM=c3=b6ller", "JürgenMöller"},
        {"=F6=E4=FC", "\xF6\xE4\xFC"},
        // An "=" that stands for no byte stays, as a reader of broken text keeps it.
        {"2=2 =G1 end=", "2=2 =G1 end"},
    };
    for (const auto& [encoded, bytes] : cases)
        EXPECT_EQ(decodeQuotedPrintable(encoded), bytes) << encoded;
}

TEST(VCardEncoding, ConvertsTheNamedCharacterSetsToUtf8) {
    struct Case {
        std::string bytes;
        Charset charset;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"J\xFCrgen M\xF6ller", Charset::latin1, "Jürgen Möller"},
        {"\x80 5", Charset::latin1, "€ 5"},  // ISO-8859-1 as browsers read it: Windows-1252
        {"Jürgen", Charset::utf8, "Jürgen"},
        {"J\xFCrgen", Charset::utf8, std::nullopt},
        {"J\xFCrgen", Charset::unnamed, "Jürgen"},
        {"Jürgen", Charset::unnamed, "Jürgen"},
        {"J\xFCrgen", Charset::ascii, "Jürgen"},
        {"Tanaka", Charset::other, "Tanaka"},
        {"\x93\x63\x92\x86", Charset::other, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(charsetToUtf8(c.bytes, c.charset), c.text) << c.bytes;
}

TEST(VCardEncoding, ReadsTheEncodingFromParametersOfEveryVersion) {
    struct Case {
        std::string line;
        ValueEncoding encoding;
        Charset charset;
    };
    const Case cases[] = {
        {"N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=F6ller", ValueEncoding::quotedPrintable,
         Charset::latin1},
        {"ADR;WORK;PREF;QUOTED-PRINTABLE:;;x", ValueEncoding::quotedPrintable, Charset::unnamed},
        {"item1.NOTE;encoding=quoted-printable;charset=utf-8:x", ValueEncoding::quotedPrintable,
         Charset::utf8},
        {"TEL;HOME;VOICE:0221 1", ValueEncoding::plain, Charset::unnamed},
        {"PHOTO;ENCODING=BASE64;TYPE=JPEG:", ValueEncoding::base64, Charset::unnamed},
        {"PHOTO;TYPE=GIF;BASE64:", ValueEncoding::base64, Charset::unnamed},
        {"PHOTO;ENCODING=b;TYPE=JPEG:/9j/", ValueEncoding::base64, Charset::unnamed},
        {"NOTE;ENCODING=8BIT;CHARSET=SHIFT_JIS:x", ValueEncoding::plain, Charset::other},
        {"NOTE;X-PARAM=\"a:b;QUOTED-PRINTABLE\":x", ValueEncoding::plain, Charset::unnamed},
    };
    for (const Case& c : cases) {
        const ValueCoding coding = codingOfLine(c.line);
        EXPECT_EQ(coding.encoding, c.encoding) << c.line;
        EXPECT_EQ(coding.charset, c.charset) << c.line;
    }
    // The reader's parameters: a bare one under TYPE.
    const ValueCoding coding =
        codingOf({{"TYPE", "WORK"}, {"TYPE", "QUOTED-PRINTABLE"}, {"CHARSET", "Windows-1252"}});
    EXPECT_EQ(coding.encoding, ValueEncoding::quotedPrintable);
    EXPECT_EQ(coding.charset, Charset::latin1);
    EXPECT_EQ(coding.charsetName, "Windows-1252");
}

TEST(VCardEncoding, SaysWhichPhysicalLinesContinueAValue) {
    const std::string qp =
        "ADR;HOME;ENCODING=QUOTED-PRINTABLE:;;Hauptstra=DFe 5;K=F6ln;;50667;Deutsc=";
    EXPECT_TRUE(continuesQuotedPrintable(qp, "hland"));
    EXPECT_TRUE(continuesQuotedPrintable(qp + "  ", "hland"));
    EXPECT_TRUE(continuesQuotedPrintable(qp, "TEL:1"));  // a soft break's line is text
    EXPECT_FALSE(continuesQuotedPrintable(qp, "END:VCARD"));
    EXPECT_FALSE(continuesQuotedPrintable("NOTE:1+1=", "2"));  // not quoted-printable
    EXPECT_FALSE(continuesQuotedPrintable("NOTE;QUOTED-PRINTABLE:ab", "cd"));
    EXPECT_FALSE(continuesQuotedPrintable("NOTE;X-A=QUOTED-PRINTABLE=", "x"));  // no value yet

    // The line after a soft break is taken whole: a blank at its start is text, not a fold.
    std::string note = "NOTE;ENCODING=QUOTED-PRINTABLE:tr=E4gt gern Hut, er=";
    appendQuotedPrintableLine(note, " ist oft unterwegs");
    EXPECT_EQ(note, "NOTE;ENCODING=QUOTED-PRINTABLE:tr=E4gt gern Hut, er ist oft unterwegs");

    const std::string photo = "PHOTO;TYPE=GIF;ENCODING=BASE64:";
    EXPECT_TRUE(continuesBase64(photo, "R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7"));
    EXPECT_TRUE(continuesBase64(photo, " AP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7"));
    EXPECT_FALSE(continuesBase64(photo, ""));  // the blank line that ends it
    EXPECT_FALSE(continuesBase64(photo, "END:VCARD"));
    EXPECT_FALSE(continuesBase64("PHOTO;VALUE=uri:http://x", "abc"));
}

TEST(VCardEncoding, DecodesAValueOnceAndTellsWhyOneCannotBeRead) {
    const ValueCoding latinQp{ValueEncoding::quotedPrintable, Charset::latin1, "ISO-8859-1"};
    EXPECT_EQ(decodedValue("M=F6ller;J=FCrgen;;;", latinQp), "Möller;Jürgen;;;");
    // A value that the reader made UTF-8 with its whole line is not converted again.
    const ValueCoding latin{ValueEncoding::plain, Charset::latin1, "ISO-8859-1"};
    EXPECT_EQ(decodedValue("Möller", latin), "Möller");
    EXPECT_EQ(decodedValue("M\xF6ller", latin), "Möller");
    std::string why;
    EXPECT_EQ(decodedValue("/9j/4AAQ", {ValueEncoding::base64, Charset::unnamed, ""}, &why),
              std::nullopt);
    EXPECT_EQ(why, "is a BASE64 value");
    EXPECT_EQ(
        decodedValue("=93=63", {ValueEncoding::quotedPrintable, Charset::other, "SHIFT_JIS"}, &why),
        std::nullopt);
    EXPECT_EQ(why, "is in the character set SHIFT_JIS, which is not read");
    EXPECT_EQ(decodedValue("=FC", {ValueEncoding::quotedPrintable, Charset::utf8, "UTF-8"}, &why),
              std::nullopt);
    EXPECT_EQ(why, "is not valid UTF-8");
}

}  // namespace
}  // namespace kartolino::tools
