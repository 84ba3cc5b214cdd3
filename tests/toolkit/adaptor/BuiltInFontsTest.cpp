// The bitmap fonts rendered at build time into the built-in archives.
#include <gtest/gtest.h>

#include "resources/GemvaneBuiltInArchives.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/adaptor/KxRomFont.h"

namespace
{
// A missing file and an empty one both give an empty string, so the caller's check for emptiness
// catches either.
std::string ReadAll(KxFileSystem* fs, const std::string& name)
{
    int32_t size = 0;
    unsigned char* data = fs->ReadFile(name.c_str(), &size);
    if (!data) return {};
    std::string s(reinterpret_cast<char*>(data), static_cast<size_t>(size));
    KxFree(data);
    return s;
}

// Needs four bytes from at onwards. The step through uint8_t stops bytes of 0x80 and above from
// being sign-extended; 00 00 01 2C gives 300.
uint32_t BigEndian32(const std::string& s, size_t at)
{
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) | (uint32_t(uint8_t(s[at + 2])) << 8)
           | uint32_t(uint8_t(s[at + 3]));
}

TEST(BuiltInFonts, EverySizeGivesEveryPrintableCharacterAGlyphInsideItsStrip)
{
    ToolkitFixture fx;
    KxFileSystem* fs = fx.context->GetFileSystem();
    for (int i = 0; i < GemvaneBuiltInArchiveCount(); ++i)
    {
        const GemvaneBuiltInArchive a = GemvaneGetBuiltInArchive(i);
        ASSERT_NE(nullptr, fs->MountMemoryZip(a.name, a.data, static_cast<int32_t>(a.size))) << a.name;
    }
    for (int32_t size = KxRomFont::kMinFileSize; size <= KxRomFont::kMaxFileSize; ++size)
    {
        SCOPED_TRACE(size);
        const std::string text = ReadAll(fs, KxRomFont::PathFor(size, "txt"));
        const std::string png = ReadAll(fs, KxRomFont::PathFor(size, "png"));
        ASSERT_FALSE(text.empty());
        // A PNG starts with an 8-byte signature, a 4-byte length and a 4-byte chunk type, so the
        // width is at byte 16, the height at 20, and both end at 24.
        ASSERT_GT(png.size(), 24u);
        ASSERT_EQ("\x89PNG", png.substr(0, 4));
        const int32_t width = static_cast<int32_t>(BigEndian32(png, 16));
        const int32_t height = static_cast<int32_t>(BigEndian32(png, 20));
        KxRomFontMetrics m;
        KxParseRomFontMetrics(text.data(), text.size(), m);
        EXPECT_GE(m.lineHeight, size);
        EXPECT_EQ(height, m.lineHeight);
        // Glyphs reaching past the strip get width 0 here, so the loop below checks placement as
        // well as presence. The space is outside 33 to 126 and has its own width.
        KxDropGlyphsOutside(m, width, height);
        for (int code = 33; code <= 126; ++code) EXPECT_GT(m.width[code], 0) << "code " << code;
        EXPECT_GT(m.spaceWidth, 0);
        // A proportional font.
        EXPECT_GT(m.width[int('W')], m.width[int('i')]);
    }
}
} // namespace
