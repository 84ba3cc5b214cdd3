/*
 * Writes the model as one line of network text in two passes. The first gives each unit that has a
 * kind its written number; the second appends the elements to a Text, translating sources through
 * those numbers. Text remembers a failure until Take, so the appends in between need no checks. On
 * failure its destructor frees the buffer, on success the caller owns it, so grow must hand out
 * blocks that KxFree can release.
 */
#include "sound_dialogs/fxm/VosFxmTextWriter.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "base/KxMemory.h"
#include "base/KxNumberText.h"
#include "sound_dialogs/fxm/VosFxmEditorModel.h"

namespace {

// A text that grows as needed; once a growth fails every later append is
// dropped and Take answers null.
class Text
{
public:
    explicit Text(VosFxmTextGrow grow) : m_grow(grow) {}
    ~Text() { KxFree(m_data); }

    void Append(const char* bytes, size_t n)
    {
        if (m_failed || !Reserve(n))
            return;
        std::memcpy(m_data + m_size, bytes, n);
        m_size += n;
        // Kept terminated after each append; Reserve counts the extra byte, so Take can hand the
        // buffer over as it is.
        m_data[m_size] = 0;
    }
    void Append(const char* text) { Append(text, std::strlen(text)); }
    void AppendByte(char c) { Append(&c, 1); }

    // A value between double quotes, without the bytes that would end it.
    void AppendQuoted(const std::string& value)
    {
        AppendByte('"');
        for (char c : value)
            if (c != '"' && c != '<' && c != '>' && c != 0)
                AppendByte(c);
        AppendByte('"');
    }

    // An 8.24 number at 3 places; a value that is zero there reads back as
    // 0, so it is written "0." and not "-0.".
    void AppendNumber(int32_t value)
    {
        char printed[64];
        KxFormatFix24(printed, sizeof printed, value, 3);
        Append(std::strcmp(printed, "-0.") == 0 ? "0." : printed);
    }

    void AppendInt(int32_t value)
    {
        // Enough for the longest value, "-2147483648", which takes 12 bytes with its NUL.
        char printed[16];
        std::snprintf(printed, sizeof printed, "%d", value);
        Append(printed);
    }

    char* Take()
    {
        // Reserve(0) makes sure that there is a block even if nothing was appended. Call Take
        // last: m_size and m_capacity keep their values after the buffer is gone.
        if (m_failed || !Reserve(0))
            return nullptr;
        char* text = m_data;
        m_data = nullptr;
        return text;
    }

private:
    bool Reserve(size_t n)
    {
        if (m_data && m_size + n + 1 <= m_capacity)
            return true;
        size_t capacity = m_capacity ? m_capacity : 256;
        // Doubles until the text, the new bytes and the NUL fit: with 250 bytes held and 10 to
        // add, 261 are needed and 256 becomes 512.
        while (capacity < m_size + n + 1)
            capacity *= 2;
        void* grown = m_grow(m_data, m_data ? m_size + 1 : 0, capacity);
        if (!grown)
        {
            // The old block stays in m_data, still owned, and the destructor frees it.
            m_failed = true;
            return false;
        }
        m_data = static_cast<char*>(grown);
        if (m_size == 0)
            m_data[0] = 0;
        m_capacity = capacity;
        return true;
    }

    VosFxmTextGrow m_grow;
    char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
    bool m_failed = false;
};

} // namespace

char* VosFxmWriteTextWith(const VosFxmEditorModel& model, VosFxmTextGrow grow)
{
    if (!grow)
        return nullptr;
    const int32_t count = model.GetUnitCount();
    // A unit without a kind is not written: the units after it are written
    // one number lower, and connections from it are left out, so every
    // written source still names the unit it named in the model.
    std::vector<int32_t> written;
    try
    {
        written.assign(static_cast<size_t>(count) + 1, 0);
    }
    catch (const std::bad_alloc&)
    {
        // The vector throws where Text answers null, so this turns its failure into the same null
        // result.
        return nullptr;
    }
    int32_t next = 1;
    // With three units and no kind on the second, written becomes 0, 1, -1, 2: source 3 is written
    // as 2, source 2 is left out and source 0 stays 0.
    for (int32_t k = 0; k < count; ++k)
        written[static_cast<size_t>(k) + 1] = model.GetUnit(k)->hasKind ? next++ : -1;
    auto writtenSource = [&](int32_t source) {
        return source >= 0 && source <= count ? written[static_cast<size_t>(source)] : source;
    };

    Text text(grow);
    text.Append("<fxm>");
    for (int32_t k = 0; k < count; ++k)
    {
        const VosFxmEditorUnit& unit = *model.GetUnit(k);
        if (!unit.hasKind)
            continue;
        text.Append("<unit t=");
        text.AppendQuoted(unit.kind);
        if (unit.controlRate)
            text.Append(" r=\"c\"");
        if (unit.hasParameters)
        {
            text.Append(" p=");
            text.AppendQuoted(unit.parameters);
        }
        bool first = true;
        for (const VosFxmInputInfo& input : unit.inputs)
        {
            const int32_t source = writtenSource(input.source);
            if (source < 0)
                continue;
            // The attribute opens with the first connection written, not the first in the list, so
            // a unit whose inputs are all left out gets no empty attribute.
            text.Append(first ? " i=\"" : ";");
            first = false;
            text.AppendInt(source);
            text.AppendByte(',');
            text.AppendNumber(input.gain);
        }
        if (!first)
            text.AppendByte('"');
        first = true;
        for (const VosFxmControllerInfo& controller : unit.controllers)
        {
            const int32_t source = writtenSource(controller.source);
            if (source < 0)
                continue;
            text.Append(first ? " c=\"" : ";");
            first = false;
            text.AppendInt(source);
            text.AppendByte('#');
            text.AppendInt(controller.parameterId);
            text.AppendByte(',');
            text.AppendNumber(controller.scale);
        }
        if (!first)
            text.AppendByte('"');
        text.Append("/>");
    }
    text.Append("</fxm>\n");
    return text.Take();
}

char* writeFxmText(const VosFxmEditorModel& model)
{
    return VosFxmWriteTextWith(model, &KxRealloc);
}
