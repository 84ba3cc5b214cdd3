// Renders a TrueType font into the bitmap fonts of the toolkit: for each size
// from 8 to 24 a strip image (white glyphs, coverage in the alpha channel, on
// transparent black) and a metrics text of "code,x,y,width,height" lines for
// the characters 33 to 126, at the paths of KxRomFont.
//
//   gemvane_font_strips FONT.ttf OUT_DIR STAMP
//
// The output is deterministic; STAMP is written last, after every file.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include "platform/KxSafeFile.h"
#include "toolkit/adaptor/KxRomFont.h"

namespace
{
// Makes every folder along path in order: "a/b/c" tries "a", then "a/b", then "a/b/c", as mkdir
// makes only one level at a time. An entry that is already there counts as made. An empty path
// needs no folder and answers true.
bool MakeFolders(const std::string& path)
{
    // Starting at 1 keeps the leading slash of an absolute path from yielding an empty name.
    for (size_t i = 1; i <= path.size(); ++i)
    {
        // The end of the string counts as a separator too, so the last folder is made without a
        // trailing slash.
        if (i < path.size() && path[i] != '/') continue;
        const std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// The stem is a printf format that takes the size. The image and the metrics of one size differ
// only in the extension, so they share a folder.
std::string FilePath(const std::string& outDir, int size, const char* extension)
{
    char stem[128];
    std::snprintf(stem, sizeof stem, KxRomFont::kPathStem, size);
    return outDir + "/" + stem + "." + extension;
}

// Expects rgba to hold width × height × 4 bytes, top row first, without padding between rows. The
// file is committed only after libpng has finished without an error.
bool WritePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba)
{
    KxSafeFile file;
    if (file.Open(path) != KxSafeFile::kOk) return false;
    FILE* f = file.GetFile();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    // An error in a libpng call below jumps back to this setjmp, which then returns non-zero, so
    // the clean-up still runs and nothing is committed. It is tested only once both structs exist,
    // as png_jmpbuf reads through png.
    if (ok && setjmp(png_jmpbuf(png))) ok = false;
    else if (ok)
    {
        png_init_io(png, f);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) png_write_row(png, &rgba[static_cast<size_t>(y) * width * 4]);
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    return ok && file.Commit() == KxSafeFile::kOk;
}

// A copy of one rendered character. FreeType reuses the face's glyph slot at the next load, so
// nothing may point into it.
struct Glyph
{
    int advance;
    // Offsets from the pen position on the baseline: left goes right to the first column, top goes
    // up to the first row. Either can be negative.
    int left, top;
    int width, rows;
    // Holds width × rows bytes, without the padding that FreeType may put between rows.
    std::vector<unsigned char> coverage;
};

// Works in two passes: the first renders and copies every glyph, as the strip's width is the sum
// of the advances; the second pastes them into their cells and writes the metrics.
bool RenderSize(FT_Face face, int size, const std::string& outDir)
{
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0) return false;
    // FreeType gives these in 1/64 pixel, with the descender negative below the baseline. An
    // ascender of 950 becomes 15 and a descender of -250 becomes 4, a line of 19 pixels; rounding
    // up leaves room for part pixels.
    const int ascent = static_cast<int>(std::ceil(face->size->metrics.ascender / 64.0));
    const int descent = static_cast<int>(std::ceil(-face->size->metrics.descender / 64.0));
    const int lineHeight = ascent + descent;
    std::vector<Glyph> glyphs;
    int stripWidth = 0;
    for (int code = KxRomFontMetrics::kFirstCode; code <= KxRomFontMetrics::kLastCode; ++code)
    {
        if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER) != 0) return false;
        const FT_GlyphSlot g = face->glyph;
        Glyph out;
        // Adding 32 before the shift rounds to the nearest pixel: 600 gives 9, 620 gives 10. The
        // minimum of 1 keeps a cell from being empty.
        out.advance = std::max(1, static_cast<int>((g->advance.x + 32) >> 6));
        out.left = g->bitmap_left;
        out.top = g->bitmap_top;
        out.width = static_cast<int>(g->bitmap.width);
        out.rows = static_cast<int>(g->bitmap.rows);
        // Rows are reached through pitch, the distance between them in bytes, which can exceed the
        // width.
        for (int y = 0; y < out.rows; ++y)
            for (int x = 0; x < out.width; ++x) out.coverage.push_back(g->bitmap.buffer[y * g->bitmap.pitch + x]);
        stripWidth += out.advance;
        glyphs.push_back(std::move(out));
    }

    std::vector<unsigned char> rgba(static_cast<size_t>(stripWidth) * lineHeight * 4, 0);
    std::string metrics;
    int cellX = 0;
    for (size_t i = 0; i < glyphs.size(); ++i)
    {
        const Glyph& g = glyphs[i];
        // Ink outside the glyph's own cell is cut, so neighbours never bleed.
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x)
            {
                // Moves from bitmap to cell coordinates: with an ascent of 15 and a top of 11 the
                // first ink row lands on row 4, so all glyphs share one baseline.
                const int px = g.left + x, py = ascent - g.top + y;
                if (px < 0 || px >= g.advance || py < 0 || py >= lineHeight) continue;
                const unsigned char a = g.coverage[static_cast<size_t>(y) * g.width + x];
                if (a == 0) continue;
                unsigned char* p = &rgba[(static_cast<size_t>(py) * stripWidth + cellX + px) * 4];
                p[0] = p[1] = p[2] = 255;
                p[3] = a;
            }
        char line[64];
        // y is 0 because the strip is a single row of cells. A first glyph with an advance of 5 in
        // a 19-pixel line gives "33,0,0,5,19", and the next cell starts at x 5.
        std::snprintf(line, sizeof line, "%d,%d,0,%d,%d\n", KxRomFontMetrics::kFirstCode + static_cast<int>(i), cellX,
                      g.advance, lineHeight);
        metrics += line;
        cellX += g.advance;
    }

    const std::string png = FilePath(outDir, size, "png");
    if (!MakeFolders(png.substr(0, png.rfind('/')))) return false;
    if (!WritePng(png, stripWidth, lineHeight, rgba)) return false;
    return KxSafeWriteFile(FilePath(outDir, size, "txt"), metrics.data(), metrics.size()) == KxSafeFile::kOk;
}
} // namespace

// Stops at the first size that fails and then leaves the stamp unwritten, so a stamp stands for a
// complete set. Answers 2 for wrong usage and 1 for a failure.
int main(int argc, char** argv)
{
    // A program of its own: ended by a signal, it takes its writes' temporaries with it.
    KxRemoveTemporariesOnTermination();
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: %s FONT.ttf OUT_DIR STAMP\n", argv[0]);
        return 2;
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0)
    {
        std::fprintf(stderr, "cannot open the font %s\n", argv[1]);
        // The library is set when only the font failed to open, and must then be closed here.
        if (library) FT_Done_FreeType(library);
        return 1;
    }
    bool ok = true;
    for (int size = KxRomFont::kMinFileSize; ok && size <= KxRomFont::kMaxFileSize; ++size)
    {
        ok = RenderSize(face, size, argv[2]);
        if (!ok) std::fprintf(stderr, "cannot render size %d into %s\n", size, argv[2]);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!ok) return 1;
    return KxSafeWriteFile(argv[3], "", 0) == KxSafeFile::kOk ? 0 : 1;
}
