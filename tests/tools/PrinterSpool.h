// The printer bytes of a printed address list and of labels, made in the test from the printer
// channel's rules and the list and label layouts, as test input for kartolino-pdf; and what a
// printer puts on paper from such bytes, line by line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/AddressRecord.h"
#include "platform/Cp437.h"

namespace kartolino::test {

// The channel: counts the print column (bytes from 32 up count one, CR sets it back), ends a
// line by itself when a byte fills column 80, puts a line end before a text that does not fit
// the rest of the line.
class SpoolChannel {
  public:
    void print(std::string_view cp437Bytes) {
        int printable = 0;
        for (char c : cp437Bytes) printable += static_cast<unsigned char>(c) >= 32;
        if (column_ > 0 && column_ + printable > 80) lineEnd();
        for (char c : cp437Bytes) byte(static_cast<unsigned char>(c));
    }
    void lineEnd(int times = 1) {
        for (int i = 0; i < times; ++i) {
            bytes_ += "\r\n";
            column_ = 0;
        }
    }
    // Blanks until the next byte stands in column n; past it already: a line end first.
    void blanksUpTo(int n) {
        if (column_ + 1 > n) lineEnd();
        while (column_ + 1 < n) byte(' ');
    }
    const std::string& bytes() const { return bytes_; }

  private:
    void byte(unsigned char b) {
        bytes_ += static_cast<char>(b);
        if (b == '\r') column_ = 0;
        if (b >= 32 && ++column_ == 80) lineEnd();
    }
    std::string bytes_;
    int column_ = 0;
};

inline constexpr std::string_view boldOn =
                                      "\x1b"
                                      "E",
                                  boldOff =
                                      "\x1b"
                                      "F";
inline constexpr std::string_view nlqOn{"\x1bx\x01", 3}, nlqOff{"\x1bx\x00", 3};
inline constexpr std::string_view condensedOn = "\x0f", condensedOff = "\x12";

struct Address {
    std::string firstName, lastName, street, postCode, city;  // code page 437
};

inline std::string filled(const std::string& text, std::size_t width) {
    return text + std::string(width - text.size(), ' ');
}

inline std::string fieldOf(const Address& a, Field f) {
    const std::string* value = f == Field::firstName  ? &a.firstName
                               : f == Field::lastName ? &a.lastName
                               : f == Field::street   ? &a.street
                               : f == Field::postCode ? &a.postCode
                                                      : &a.city;
    return filled(*value, static_cast<std::size_t>(placeOf(f).width));
}

// "Max1", "Max2" ... in Stuttgart; with `longStreets` every fifth has a street too long for
// its column of the list.
inline std::vector<Address> someAddresses(int n, bool longStreets = false) {
    std::vector<Address> out;
    for (int i = 1; i <= n; ++i) {
        std::string street = longStreets && i % 5 == 0 ? "Sehr lange Stra\xe1"
                                                         "e mit Nummer " +
                                                             std::to_string(i)
                                                       : "Hauptstr. " + std::to_string(i);
        out.push_back(
            {"Max" + std::to_string(i), "M\x81ller", street.substr(0, 30), "7000", "Stuttgart"});
    }
    return out;
}

// The list as it is printed: a bold head with the date on the first sheet, then pages of 45
// address lines with column heads, a double rule and a page-number footer; 9 line ends after a
// single sheet, 18 on continuous paper.
inline std::string listSpool(const std::vector<Address>& addresses, bool continuous,
                             const std::string& date = "03.05.2024") {
    SpoolChannel p;
    p.lineEnd(3);
    p.print(boldOn);
    p.blanksUpTo(25);
    p.print("ADRESSLISTE  * ");
    p.print(" * ");
    p.print(boldOff);
    p.blanksUpTo(70);
    p.print(date);
    p.lineEnd(3);
    std::size_t next = 0;
    for (int page = 1;; ++page) {
        p.print(" Vorname ");
        p.blanksUpTo(16);
        p.print("Nachname");
        p.blanksUpTo(38);
        p.print(
            "Stra\xe1"
            "e");
        p.blanksUpTo(56);
        p.print("PLZ");
        p.blanksUpTo(64);
        p.print("Ort");
        p.lineEnd();
        p.print(std::string(80, '\xcd'));
        p.lineEnd(2);
        for (int line = 0; line < 45; ++line) {
            if (next == addresses.size()) return p.bytes();
            const Address& a = addresses[next++];
            std::string street = a.street.substr(0, a.street.find_last_not_of(' ') + 1);
            p.print(fieldOf(a, Field::firstName));
            p.print(fieldOf(a, Field::lastName));
            p.print(street);
            p.blanksUpTo(56);
            p.print(fieldOf(a, Field::postCode));
            p.blanksUpTo(64);
            p.print(fieldOf(a, Field::city));
            p.lineEnd();
        }
        p.lineEnd(4);
        p.blanksUpTo(37);
        p.print("- ");
        p.print(" " + std::to_string(page) + " ");
        p.print(" -");
        p.lineEnd();
        p.lineEnd(continuous ? 18 : 9);
    }
}

struct LabelSize {
    int number, borderColumn, topLines, bottomLines;
};
inline constexpr LabelSize labelSizes[] = {
    {1, 40, 2, 2}, {2, 26, 1, 2}, {3, 34, 1, 2}, {4, 34, 0, 0}, {5, 27, 5, 7}};

inline std::string trimmed(const std::string& field) {
    return field.substr(0, field.find_last_not_of(' ') + 1);
}

// One label, framed with double lines or plain, in near letter quality or normal print.
inline std::string labelSpool(const LabelSize& size, bool framed, bool nlq, const Address& a) {
    SpoolChannel p;
    const std::string_view font = nlq ? nlqOn : std::string_view();
    const int w = size.borderColumn;
    const std::string name = trimmed(a.firstName) + " " + trimmed(a.lastName);
    if (framed) {
        auto framedLine = [&](const std::string& text) {
            p.print("\xba ");  // ║
            p.print(text);
            p.blanksUpTo(w);
            p.print("\xba");
            p.lineEnd();
        };
        p.print(font);
        p.print("\xc9" + std::string(w - 2, '\xcd') + "\xbb");  // ╔═╗
        p.lineEnd();
        for (int i = 1; i < size.topLines; ++i) framedLine("");
        p.print("\xba ");
        p.print(condensedOn);
        p.print("Herrn/Frau/Firma ");
        p.print(condensedOff);
        p.blanksUpTo(w);
        p.print("       \xba");
        p.lineEnd();
        framedLine(name);
        framedLine(trimmed(a.street));
        framedLine("");
        framedLine(fieldOf(a, Field::postCode) + " " + fieldOf(a, Field::city));
        for (int i = 1; i < size.bottomLines; ++i) framedLine("");
        p.print("\xc8" + std::string(w - 2, '\xcd') + "\xbc");  // ╚═╝
        p.lineEnd();
        p.print(nlqOff);
        p.lineEnd();
        return p.bytes();
    }
    for (int i = 0; i < size.topLines; ++i) {
        p.print(font);
        p.lineEnd();
    }
    if (size.topLines == 0) p.print(font);
    p.print(condensedOn);
    p.print("    Herrn/Frau/Firma");
    p.print(condensedOff);
    p.lineEnd();
    p.print("  " + name);
    p.lineEnd();
    p.print("  " + fieldOf(a, Field::street));
    p.lineEnd();
    p.lineEnd();
    p.print("  " + fieldOf(a, Field::postCode) + " " + fieldOf(a, Field::city));
    p.lineEnd();
    for (int i = 0; i <= size.bottomLines; ++i) {
        p.print(nlqOff);
        p.lineEnd();
    }
    return p.bytes();
}

struct PaperLine {
    std::string text;        // UTF-8, trailing blanks removed
    bool condensed = false;  // some of it is condensed, so its columns are not those of text
};

// What a printer puts on paper from bytes of these codes: the lines, the control codes and the
// escape sequences of bold and print quality taken out.
inline std::vector<PaperLine> paperLines(std::string_view spool) {
    std::vector<PaperLine> lines(1);
    for (std::size_t i = 0; i < spool.size(); ++i) {
        auto b = static_cast<unsigned char>(spool[i]);
        if (b == 0x1b) {
            i += spool[i + 1] == 'x' ? 2 : 1;
        } else if (b == '\n') {
            lines.emplace_back();
        } else if (b == 0x0f) {
            lines.back().condensed = true;
        } else if (b >= 32) {
            lines.back().text += cp437::glyphs[b];
        }
    }
    for (PaperLine& line : lines) line.text.erase(line.text.find_last_not_of(' ') + 1);
    return lines;
}

}  // namespace kartolino::test
