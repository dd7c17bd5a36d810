#include "output/LabelOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/Failure.h"
#include "support/ExpectedPrint.h"
#include "support/FailureOf.h"
#include "support/RealPrinting.h"
#include "support/Recorders.h"

namespace kartolino {
namespace {

using namespace test;

const TypedAddress hans = {"Hans", "Huber", "Ringstr. 5", "8000", "München"};

struct PrintedLabel {
    std::shared_ptr<PrinterRecord> record = std::make_shared<PrinterRecord>();
    Printer printer{recordingPort(record)};
};

// `size` 1 to 5, or 0 for none.
std::string printed(int size, FrameStyle style, bool nlq, const TypedAddress& address = hans) {
    PrintedLabel label;
    LabelSettings settings{size == 0 ? noLabelSize : labelSizes[size - 1], style,
                           nlq ? nlqOn : std::string_view{}};
    printOneLabel(label.printer, settings, labelAddressOf(address));
    // Each label is at the port as soon as it is printed, without waiting for the close, in
    // whole lines and in no more writes than it has lines.
    const std::string& bytes = label.record->bytes;
    EXPECT_EQ(label.record->open, !bytes.empty());
    for (std::size_t end : label.record->writeEnds) EXPECT_EQ(bytes.substr(end - 2, 2), crlf);
    EXPECT_LE(label.record->writes, std::count(bytes.begin(), bytes.end(), '\n'));
    return bytes;
}

TEST(LabelOutput, EverySizeInBothStylesWithAndWithoutNearLetterQuality) {
    struct Case {
        int size;  // 0: none
        FrameStyle style;
    };
    std::vector<Case> cases = {{0, FrameStyle::plain}};
    for (int size = 1; size <= 5; ++size) {
        cases.push_back({size, FrameStyle::framed});
        cases.push_back({size, FrameStyle::plain});
    }
    for (const Case& c : cases) {
        for (bool nlq : {false, true}) {
            const bool framed = c.style == FrameStyle::framed;
            SCOPED_TRACE("size " + std::to_string(c.size) + (framed ? " framed" : " plain") +
                         (nlq ? " NLQ" : ""));
            const ExpectedSize& s = c.size == 0 ? expectedNoSize : expectedSizes[c.size - 1];
            const std::string bytes = printed(c.size, c.style, nlq);
            EXPECT_EQ(bytes, framed ? expectedFramedLabel(s, nlq, hans)
                                    : expectedPlainLabel(s, nlq, hans));
            EXPECT_EQ(linesOf(bytes).size(), std::size_t(framed ? s.framedLines : s.plainLines));
            // Near-letter quality is off at the end of every label.
            EXPECT_EQ(bytes.substr(bytes.size() - 5), nlqOffBytes + crlf);
        }
    }
}

TEST(LabelOutput, SizeOneFramedBordersAndSalutation) {
    const std::vector<std::string> lines = linesOf(printed(1, FrameStyle::framed, false));
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], cp("╔" + repeat("═", 38) + "╗"));
    EXPECT_EQ(lines[1], cp("║" + blanks(38) + "║"));
    EXPECT_EQ(lines[2], cp("║ ") + siByte + "Herrn/Frau/Firma " + dc2Byte + blanks(27) + cp("║"));
    EXPECT_EQ(lines[3], cp("║ Hans Huber" + blanks(27) + "║"));
    // The city keeps its filling blanks before the blanks up to the border.
    EXPECT_EQ(lines[6], cp("║ 8000 München" + blanks(8) + blanks(17) + "║"));
    EXPECT_EQ(lines[8], cp("╚" + repeat("═", 38) + "╝"));
    EXPECT_EQ(lines[9], nlqOffBytes);
}

TEST(LabelOutput, SizeFourHasNoFillerLines) {
    const std::vector<std::string> plain = linesOf(printed(4, FrameStyle::plain, true));
    ASSERT_EQ(plain.size(), 6u);
    EXPECT_EQ(plain[0], nlqOnBytes + siByte + "    Herrn/Frau/Firma" + dc2Byte);
    EXPECT_EQ(plain[1], "  Hans Huber");
    EXPECT_EQ(plain[3], "");
    EXPECT_EQ(plain[5], nlqOffBytes);

    const std::vector<std::string> framed = linesOf(printed(4, FrameStyle::framed, false));
    ASSERT_EQ(framed.size(), 8u);
    EXPECT_EQ(framed[0], cp("╔" + repeat("═", 32) + "╗"));
    EXPECT_EQ(framed[1].substr(0, 4), cp("║ ") + siByte + "H");
    EXPECT_EQ(framed[6], cp("╚" + repeat("═", 32) + "╝"));
    EXPECT_EQ(framed[7], nlqOffBytes);
}

TEST(LabelOutput, SizeOnePlainNearLetterQualityLines) {
    const std::vector<std::string> lines = linesOf(printed(1, FrameStyle::plain, true));
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], nlqOnBytes);
    EXPECT_EQ(lines[1], nlqOnBytes);
    EXPECT_EQ(lines[2], siByte + "    Herrn/Frau/Firma" + dc2Byte);
    EXPECT_EQ(lines[4], "  " + cp("Ringstr. 5") + blanks(20));
    for (int i = 7; i < 10; ++i) EXPECT_EQ(lines[i], nlqOffBytes) << i;
}

TEST(LabelOutput, SizeFiveFramedHasFourUpperAndSixLowerFillers) {
    const std::vector<std::string> lines = linesOf(printed(5, FrameStyle::framed, true));
    ASSERT_EQ(lines.size(), 18u);
    const std::string filler = cp("║" + blanks(25) + "║");
    for (int i : {1, 2, 3, 4, 10, 11, 12, 13, 14, 15}) EXPECT_EQ(lines[i], filler) << i;
    EXPECT_EQ(lines[5].substr(0, 4), cp("║ ") + siByte + "H");
    EXPECT_EQ(lines[9], cp("║ 8000 München" + blanks(8) + blanks(4) + "║"));
}

TEST(LabelOutput, LongNameOrStreetPutsTheBorderOnAnExtraLine) {
    const std::string street24 = "Hauptstraße 123 Hinterh.";
    ASSERT_EQ(cp(street24).size(), 24u);
    TypedAddress longStreet = hans;
    longStreet.street = street24;
    const std::vector<std::string> lines =
        linesOf(printed(2, FrameStyle::framed, false, longStreet));
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[3], cp("║ " + street24));
    EXPECT_EQ(lines[4], cp(blanks(25) + "║"));
    EXPECT_EQ(lines[5], cp("║" + blanks(24) + "║"));

    // One character less ends in the column before the border: no extra line.
    longStreet.street = street24.substr(0, 23);
    EXPECT_EQ(linesOf(printed(2, FrameStyle::framed, false, longStreet)).size(), 9u);

    // Size 5 has its border in column 27: a name of 25 characters moves it.
    const TypedAddress longName = {"Hans-Christoph", "Obermüller", "Weg 1", "1000", "Berlin"};
    const std::string expected = expectedFramedLabel(expectedSizes[4], false, longName);
    EXPECT_EQ(printed(5, FrameStyle::framed, false, longName), expected);
    EXPECT_EQ(linesOf(expected).size(), 19u);
}

TEST(LabelOutput, NothingWithoutFrameStyleAndNoByteForAFramedLabelWithoutSize) {
    for (int size : {0, 1, 4}) EXPECT_EQ(printed(size, FrameStyle::none, true), "") << size;

    PrintedLabel label;
    const LabelSettings noSize{noLabelSize, FrameStyle::framed, nlqOn};
    EXPECT_EQ(failureOf([&] { printOneLabel(label.printer, noSize, labelAddressOf(hans)); }),
              failure::badArgument);
    EXPECT_EQ(label.record->bytes, "");
    EXPECT_EQ(label.record->opens, 0);
}

}  // namespace
}  // namespace kartolino
