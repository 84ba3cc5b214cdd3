/*
 * Turns a button's skin string into a KxButtonSkin record. KxParseButtonSkin first swaps a stock
 * label for its full description, then picks one of two field parsers by the first four bytes;
 * both cut the text at semicolons with Split. An image value or slice set name that is too long is
 * dropped and counted in refused while the parse goes on, so only a null text makes it fail. The
 * nine slice paths are built apart from the parse, from the set name alone.
 */
#include "toolkit/gadgets/controls/KxButtonSkin.h"

#include <cstring>

#include "toolkit/gadgets/controls/KxControlParams.h"
#include "toolkit/skin/KxTextScan.h"

namespace
{
struct StockLabel
{
    const char* label;
    // Points to a string literal, so the pointer that KxExpandStockButtonLabel hands out stays
    // valid for the whole run.
    const char* expansion;
};

// Joins adjacent literals at compile time, so the arguments must be string literals.
// KX_STOCK("Save", "save", "sd") expands to
// "Save;bu=[skin]/quenvar/gadgets/res/save.png;bd=[skin]/quenvar/gadgets/res/sd.png". Entries that
// do not fit this pattern are written out in full.
#define KX_STOCK(label, name, down)                                                                      \
    {                                                                                                     \
        label, label ";bu=[skin]/quenvar/gadgets/res/" name ".png;bd=[skin]/quenvar/gadgets/res/" down ".png" \
    }

// In matching order; "ok" is the one label matched without regard to case.
const StockLabel kStock[] = {
    {"ok", "OK;bu=[skin]/quenvar/gadgets/res/ok.png;bd=[skin]/quenvar/gadgets/res/ok_d.png"},
    KX_STOCK("Cancel", "cancel", "cancel_d"),
    KX_STOCK("Open", "open", "open_d"),
    KX_STOCK("Help", "help", "help_d"),
    KX_STOCK("About", "about", "about_d"),
    KX_STOCK("Exit", "exit", "exit_d"),
    KX_STOCK("Close", "close", "close_d"),
    KX_STOCK("Home", "home", "home_d"),
    KX_STOCK("Refresh", "refresh", "refresh_d"),
    {"Reset", "Reset;bu=[skin]/quenvar/gadgets/res/vos/app/tools/gadgets/reset.png;bd=[skin]/quenvar/gadgets/res/reset_d.png"},
    KX_STOCK("Up", "up", "up_d"),
    KX_STOCK("Down", "down", "down_d"),
    KX_STOCK("Save", "save", "sd"),
    {"Save As", "Save As;bu=[skin]/quenvar/gadgets/res/save.png;bd=[skin]/quenvar/gadgets/res/sd.png"},
    KX_STOCK("Play", "play", "play_d"),
    KX_STOCK("Stop", "stop", "stop_d"),
    KX_STOCK("Rewind", "rewind", "rewind_d"),
    {"<<", "Rewind;bu=[skin]/quenvar/gadgets/res/rewind.png;bd=[skin]/quenvar/gadgets/res/rewind_d.png"},
    KX_STOCK("Forward", "forward", "forward_d"),
    {">>", "Forward;bu=[skin]/quenvar/gadgets/res/forward.png;bd=[skin]/quenvar/gadgets/res/forward_d.png"},
    KX_STOCK("Export", "export", "export_d"),
    KX_STOCK("Import", "import", "import_d"),
};
#undef KX_STOCK

// Changes ASCII letters only and does not depend on the locale; other bytes pass through as they
// are.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(const std::string& s, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    // Must come before the loop, which indexes s up to the length of the prefix.
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (Lower(s[i]) != Lower(prefix[i])) return false;
    return true;
}

// Keeps empty fields and returns at least one: "a;;b" gives "a", "" and "b", and an empty text
// gives a single empty field. A trailing semicolon adds an empty last field.
std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;)
    {
        const size_t end = text.find(';', start);
        fields.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return fields;
}

// Decimal fraction with an optional sign; the point is always '.'.
float ParseFraction(const std::string& s)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    double value = 0.0;
    int digits = 0;
    // At most 32 digits are read, which keeps the value below 1e32 and so within the range of a
    // float.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9' && digits < 32; ++i, ++digits) value = value * 10 + (s[i] - '0');
    if (i < s.size() && s[i] == '.')
    {
        double scale = 0.1;
        // Each digit weighs a tenth of the one before: "-0.25" adds 2 × 0.1 and 5 × 0.01, and the
        // sign is applied at the end. Digits too small to matter to a float end the loop, and text
        // after the number is ignored.
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9' && scale > 1e-12; ++i, scale /= 10)
            value += (s[i] - '0') * scale;
    }
    return static_cast<float>(negative ? -value : value);
}

// The order fixes each path's index in KxButtonSlicePaths. It differs from the button's own slice
// order, where index 0 is the top left, so the two must not be mixed.
const char* const kSliceParts[9] = {"bottom", "bottomleft", "bottomright", "left", "middle",
                                    "right", "top", "topleft", "topright"};

// "[skin]/" in front unless the value already starts with a skin prefix.
bool ImagePath(const std::string& value, std::string& out)
{
    // The bound applies to the value before the prefix: 248 bytes plus the 7 of "[skin]/" make
    // 255. On refusal out keeps what it held, so callers go by the returned flag.
    if (value.size() > static_cast<size_t>(kKxButtonImageValueMax)) return false;
    if (StartsWithNoCase(value, "[skin]") || StartsWithNoCase(value, "<skin>")) out = value;
    else out = "[skin]/" + value;
    return true;
}

void ParseImageGrammar(KxButtonSkin& out)
{
    const std::vector<std::string> fields = Split(out.expanded);
    // Safe to index without a check, because Split returns at least one field.
    out.label = fields[0];
    for (size_t i = 1; i < fields.size(); ++i)
    {
        // Field names match in any case here, and a field with no known name is skipped. When a
        // name is repeated, the last one decides.
        const std::string& f = fields[i];
        if (StartsWithNoCase(f, "bu="))
        {
            out.hasUp = ImagePath(f.substr(3), out.up);
            if (!out.hasUp) ++out.refused;
        }
        else if (StartsWithNoCase(f, "bd="))
        {
            out.hasDown = ImagePath(f.substr(3), out.down);
            if (!out.hasDown) ++out.refused;
        }
        else if (StartsWithNoCase(f, "ot="))
        {
            out.overlay = f.substr(3);
        }
        else if (StartsWithNoCase(f, "url="))
        {
            out.url = f.substr(4);
            out.hasUrl = true;
        }
    }
}

// Matches field names whole and in exact case, unlike the image grammar. The leading "np=1" passes
// through the loop as an ordinary field and matches no key.
void ParseNineSlice(KxButtonSkin& out)
{
    out.label = out.expanded;
    for (const std::string& f : Split(out.expanded))
    {
        // Cutting at the first '=' lets a value hold more of them: "m=a=b" gives the message
        // "a=b". Fields without a name or without '=' are skipped.
        const size_t eq = f.find('=');
        if (f.empty() || eq == std::string::npos || eq == 0) continue;
        const std::string key = f.substr(0, eq);
        const std::string value = f.substr(eq + 1);
        if (key == "i")
        {
            if (!value.empty()) out.icon = value;
        }
        else if (key == "m")
        {
            if (!value.empty() && value != " ")
            {
                out.message = value;
                out.hasMessage = true;
            }
        }
        else if (key == "f")
        {
            out.fontSize = KxScanNumber(value.data(), value.data() + value.size(), nullptr, false);
            out.hasFontSize = true;
        }
        else if (key == "c")
        {
            out.labelColour = static_cast<uint32_t>(KxScanNumber(value.data(), value.data() + value.size()));
            out.hasLabelColour = true;
        }
        else if (key == "p")
        {
            out.inset = ParseFraction(value);
            out.hasInset = true;
        }
        else if (key == "t")
        {
            // The longest slice path must still fit its bound.
            const size_t fixed = std::strlen("[skin]/button_slices/button_bottomright.png");
            // The fixed part is 43 bytes, counted with the longest part name, so a set name may
            // have up to 212 bytes; one of 213 is refused and sliceSet stays as it was.
            if (fixed + value.size() <= static_cast<size_t>(kKxButtonSlicePathMax))
            {
                out.sliceSet = value;
                out.hasSliceSet = true;
            }
            else
            {
                ++out.refused;
            }
        }
        else if (key == "url")
        {
            out.url = value;
            out.hasUrl = true;
        }
    }
}
}  // namespace

// Compares the whole text, so "Cancel;bu=x.png" is no stock label and keeps its own image.
const char* KxExpandStockButtonLabel(const char* text)
{
    if (!text) return nullptr;
    for (const StockLabel& s : kStock)
    {
        if (std::strcmp(s.label, "ok") == 0)
        {
            // The tests run left to right and stop at the first mismatch, so nothing is read past
            // the terminator: for "o", text[1] is 0 and text[2] is not looked at.
            if (Lower(text[0]) == 'o' && text[0] && Lower(text[1]) == 'k' && text[2] == 0) return s.expansion;
        }
        else if (std::strcmp(text, s.label) == 0)
        {
            return s.expansion;
        }
    }
    return nullptr;
}

bool KxParseButtonSkin(const char* text, KxButtonSkin& out)
{
    // Clears a reused record first, so no field of an earlier parse survives, even when text is
    // null.
    out = KxButtonSkin();
    if (!text) return false;
    const char* stock = KxExpandStockButtonLabel(text);
    out.expanded = stock ? stock : text;
    // compare stops at the end of a shorter text, so "" or "np" simply differs and goes to the
    // image grammar.
    out.nineSlice = out.expanded.compare(0, 4, "np=1") == 0;
    if (out.nineSlice) ParseNineSlice(out);
    else ParseImageGrammar(out);
    return true;
}

// For the set "1" the first path is "[skin]/button_slices/button1_bottom.png". The length is not
// tested here; ParseNineSlice limits the names it accepts.
std::vector<std::string> KxButtonSlicePaths(const std::string& sliceSet)
{
    std::vector<std::string> paths;
    for (const char* part : kSliceParts) paths.push_back("[skin]/button_slices/button" + sliceSet + "_" + part + ".png");
    return paths;
}
