// The update check's comparison of a fetched version file with this build's
// version: component by component as numbers, at most three, line ends
// removed; the answer holds only the numbers read.
#include <gtest/gtest.h>

#include "editor/GemvaneVersion.h"
#include "editor/app/GemvaneUpdateCheck.h"

namespace
{
TEST(GemvaneUpdateCheck, ComparesUpToThreeComponentsAsNumbers)
{
    struct Case
    {
        std::string fetched;
        std::string offered;
    };
    const Case cases[] = {
        {"2.0.7", ""},        {"2.0.7\n", ""},        {"2", ""},           {"2.0", ""},
        {"1.9.9", ""},        {"2.0.7.1", ""},        {"", ""},            {"\r\n", ""},
        {"2.0.8\r\n", "2.0.8"}, {"3", "3"},           {"2.1", "2.1"},      {"2.0.10", "2.0.10"},
        {"2.0.6", ""},        {"1.99.99", ""},        {"2.0.8.9.9", "2.0.8"}, {"garbage", ""},
        {" 2.0.9", "2.0.9"},  {"2.0.8 beta <script>", "2.0.8"}, {"3<b>bold</b>", "3"},
        {"2.\r\n1", "2.1"},   {"-3.0.0", ""},         {"99999999999", "2147483647"},
        {std::string("2.0.7\0" "9", 7), ""},          {std::string("\0" "3", 2), ""},
        {"2.0.", ""},         {"2..8", "2.0.8"},     {"3.-1", "3.-1"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.offered, GemvaneNewerVersion(c.fetched, kGemvaneVersionText)) << c.fetched;
}

TEST(GemvaneUpdateCheck, OfferTextAndAddressOfTheSite)
{
    EXPECT_EQ(juce::String("Gemvane 2.0.8 is now available.\nWould you like to visit the Quenvar site to download it?"),
              GemvaneUpdateCheck::OfferText("2.0.8"));
    EXPECT_EQ("https://quenvar.org/gemvane_version.txt", GemvaneVersionFileAddress("quenvar.org"));
    for (const char* host : {"", "evil.org/x?", "a@b", "host:80", "bad host"})
        EXPECT_EQ("", GemvaneVersionFileAddress(host)) << host;
}
}  // namespace
