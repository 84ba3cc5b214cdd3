#include "toolkit/juce/KxImageDecode.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "toolkit/core/KxToolkitLimits.h"

namespace
{
bool TooLarge(uint64_t w, uint64_t h) { return w == 0 || h == 0 || w * h > uint64_t(kKxMaxImagePixels); }

// RGBA rows (straight alpha) into a premultiplied JUCE image.
juce::Image FromRgba(const uint8_t* rgba, int w, int h, bool alpha)
{
    juce::Image image(alpha ? juce::Image::ARGB : juce::Image::RGB, w, h, false);
    juce::Image::BitmapData out(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
    {
        const uint8_t* s = rgba + size_t(y) * size_t(w) * 4;
        for (int x = 0; x < w; ++x, s += 4)
            out.setPixelColour(x, y, juce::Colour(s[0], s[1], s[2], alpha ? s[3] : uint8_t(255)));
    }
    return image;
}

juce::Image DecodePng(const void* data, size_t size)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    // The simplified interface reports errors by its answer, never by a jump.
    if (!png_image_begin_read_from_memory(&png, data, size)) return {};
    if (TooLarge(png.width, png.height))
    {
        png_image_free(&png);
        return {};
    }
    png.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr))
    {
        png_image_free(&png);
        return {};
    }
    return FromRgba(pixels.data(), int(png.width), int(png.height), true);
}

struct JpegError
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void JpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Warnings stay quiet, except that data ending before the image does fails: the
// library would fill the rest in, at the cost of the whole size the header claims.
void JpegQuiet(j_common_ptr info, int level)
{
    const int code = info->err->msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) JpegFail(info);
}

juce::Image DecodeJpeg(const void* data, size_t size)
{
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegFail;
    error.manager.emit_message = JpegQuiet;
    // Everything the jump may skip lives outside this frame's changing locals.
    std::vector<uint8_t> rgba, row;
    int w = 0, h = 0;
    jpeg_create_decompress(&info);
    if (setjmp(error.jump))
    {
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_mem_src(&info, static_cast<const unsigned char*>(data), static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    if (TooLarge(info.image_width, info.image_height))
    {
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_start_decompress(&info);
    w = int(info.output_width);
    h = int(info.output_height);
    rgba.assign(size_t(w) * size_t(h) * 4, 255);
    row.assign(size_t(w) * 3, 0);
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW rows[1] = {row.data()};
        const int y = int(info.output_scanline);
        jpeg_read_scanlines(&info, rows, 1);
        uint8_t* d = rgba.data() + size_t(y) * size_t(w) * 4;
        for (int x = 0; x < w; ++x) std::memcpy(d + x * 4, row.data() + x * 3, 3);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return FromRgba(rgba.data(), w, h, false);
}
} // namespace

juce::Image KxDecodeImage(const void* data, size_t size)
{
    if (!data || size < 4) return {};
    const uint8_t* b = static_cast<const uint8_t*>(data);
    if (size >= 8 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0) return DecodePng(data, size);
    if (b[0] == 0xFF && b[1] == 0xD8) return DecodeJpeg(data, size);
    // Nothing else: JUCE's own GIF decoder does not survive hostile data
    // (an LZW code size it trusts), and skins use PNG.
    return {};
}
