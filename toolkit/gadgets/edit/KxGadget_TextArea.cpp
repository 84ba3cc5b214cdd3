/*
 * Shows text wrapped to the gadget's width and has it edited in a separate dialog, not in place.
 * InitArea sets up the base text gadget first and then adds the background and the editable state.
 * SetText and the dialog's answer both go through Store, which applies the length limit before the
 * base class receives the text. Paint lays the rows out afresh on each call as byte ranges of the
 * current text, so no stored layout can go stale when the text or the width changes.
 */
#include "toolkit/gadgets/edit/KxGadget_TextArea.h"

#include <cstring>
#include <string>

#include "base/KxUtf8.h"
#include "toolkit/adaptor/KxFont.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "toolkit/dialogs/KxDialog_EditTextDialog.h"
#include "toolkit/gadgets/KxGadgetCreate.h"

namespace
{
// Tab, line feed, vertical tab, carriage return and space (not form feed),
// read from a character's first byte.
bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\r'; }
}  // namespace

KxGadget_TextArea* KxGadget_TextArea::Create(KxHostSurface* surface, const KxGadgetParams_TextArea* params)
{
    return KxCreateGadget<KxGadget_TextArea>(surface, params, &KxGadget_TextArea::InitArea);
}

bool KxGadget_TextArea::InitArea(const KxGadgetParams_TextArea& p)
{
    KxGadgetParams_Text text;
    text.colourFlags = p.colourFlags;
    text.parent = p.parent;
    text.text = p.text;
    text.font = p.font;
    text.textColour = p.textColour;
    text.x = p.x;
    text.y = p.y;
    text.width = p.width;
    text.height = p.height;
    text.fontSize = p.fontSize;
    if (!Init(text)) return false;
    if (p.colourFlags & KX_GADGET_C3) m_background = p.background;
    // Only the value 1 makes the area editable, and the focus setting follows it.
    SetEditable(p.editable == 1);
    return true;
}

void KxGadget_TextArea::SetEditable(bool editable)
{
    m_editable = editable;
    SetAcceptsFocus(editable);
}

int32_t KxGadget_TextArea::RowAdvance(int32_t lineHeight)
{
    // The fraction is dropped: a line height of 16 gives 28, not 28.8.
    return static_cast<int32_t>(static_cast<float>(lineHeight) * 1.8f);
}

std::vector<KxGadget_TextArea::Row> KxGadget_TextArea::LayoutRows(KxFont* font, const char* text, int32_t width,
                                                                  int32_t advance)
{
    std::vector<Row> rows;
    if (!font || !text) return rows;
    StringToLineAnalyser lines(text, false);
    // The analyser trims the text: rows are found again in the original.
    const char* cursor = text;
    int32_t y = 0;
    const int32_t count = lines.GetLineCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const KxString& line = lines.GetLine(i);
        // The search starts behind the previous line, so repeated lines are kept apart: in "ab",
        // line feed, "ab" the second is found at byte 3, not at 0.
        const char* found = line.GetLength() > 0 ? std::strstr(cursor, line.GetText()) : nullptr;
        if (!found)
        {
            // Takes up the height of a row but adds none to the result, so the number of rows can
            // be smaller than the number of lines.
            y += advance;  // an empty line
            continue;
        }
        const int32_t lineStart = static_cast<int32_t>(found - text);
        cursor = found + line.GetLength();
        const char* rest = line.GetText();
        const char* end = rest + line.GetLength();
        while (rest < end)
        {
            const std::string left(rest, static_cast<size_t>(end - rest));
            const int32_t n = KxUtf8CharCount(left.c_str());
            int32_t fit = font->FitChars(left.c_str(), width);
            // A width too narrow for even one character still takes one, so the loop moves on.
            if (fit < 1) fit = 1;
            int32_t take = 0;   // bytes in the row
            int32_t next = 0;   // bytes to the next row
            bool cut = false;
            if (n <= fit)
                take = next = static_cast<int32_t>(left.size());
            else
            {
                cut = true;
                // The last white space among character positions fit-1 .. 1.
                int32_t at = -1;
                for (int32_t k = fit - 1; k >= 1 && at < 0; --k)
                {
                    // Fitting counts characters while the string is indexed by bytes, so each
                    // position is converted before it is tested.
                    const int32_t b = KxUtf8ByteCount(left.c_str(), k);
                    if (IsWhite(left[static_cast<size_t>(b)])) at = b;
                }
                if (at >= 0)
                {
                    // The row ends before the white space and the next one starts after the whole
                    // run: "hello world" with fit 8 breaks at 5, giving take 5 and next 6.
                    take = at;
                    next = at;
                    while (next < static_cast<int32_t>(left.size()) && IsWhite(left[static_cast<size_t>(next)])) ++next;
                }
                else
                    take = next = KxUtf8ByteCount(left.c_str(), fit);
            }
            // Start and length move by the same amount, so the row still ends at its cut. A last
            // piece that was not cut keeps its leading white space.
            int32_t skip = 0;
            if (cut)
                while (skip < take && IsWhite(rest[skip])) ++skip;
            Row row;
            row.start = lineStart + static_cast<int32_t>(rest - line.GetText()) + skip;
            row.length = take - skip;
            row.y = y;
            rows.push_back(row);
            y += advance;
            rest += next > 0 ? next : 1;
        }
    }
    return rows;
}

void KxGadget_TextArea::Paint(KxGraphicsContext* ctx)
{
    if ((m_background & kInvisible) != kInvisible)
        ctx->FillRoundedRect(0, 0, m_background, GetWidth(), GetHeight(), kCornerRadius);
    KxFont* font = GetFont();
    const char* text = GetText();
    const uint32_t colour = IsEnabled() ? GetTextColour() : kDisabledColour;
    // The background is already drawn by now, so an area without text still shows its box.
    if (!font || !text || !*text || (colour & kInvisible) == kInvisible) return;
    const int32_t lineHeight = font->GetLineHeight();
    // Rows are measured with the same 10 pixels taken off as in the drawing below; the two must
    // agree, or rows would be broken for a width they are not drawn in.
    for (const Row& row : LayoutRows(font, text, GetWidth() - 10, RowAdvance(lineHeight)))
    {
        if (row.length <= 0) continue;
        // A row is a range inside the longer text with no zero at its end, so it is copied to get
        // a terminated string.
        const std::string piece(text + row.start, static_cast<size_t>(row.length));
        LayoutTextInRect(ctx, font, 5, row.y + lineHeight / 2, GetWidth() - 10, lineHeight, piece.c_str(),
                         KxUtf8CharCount(piece.c_str()), 0, colour);
    }
}

bool KxGadget_TextArea::Store(const char* text, bool alert)
{
    if (!text) return false;
    // A limit of 0 means none. The limit counts characters and the cut needs bytes: limit 2 on
    // "aéb" keeps the 3 bytes of "aé".
    if (m_maxLength > 0 && KxUtf8CharCount(text) > m_maxLength)
    {
        // Cut at a character boundary.
        const std::string cut(text, static_cast<size_t>(KxUtf8ByteCount(text, m_maxLength)));
        KxGadget_Text::SetText(cut.c_str());
        if (alert)
        {
            const std::string n = std::to_string(m_maxLength);
            // Set even when no widget is found to show the alert on.
            m_lastAlert = "Text shortened to " + n + " characters";
            const std::string message = "Your text has been shortened to " + n + " characters";
            KxWidget* parent = GetOwnerDialog();
            if (!parent) parent = GetRealParent();
            if (parent) KxDialog_Alert::ShowMessage(parent, m_lastAlert.c_str(), message.c_str());
        }
        return true;
    }
    // The base class is named because a plain SetText would run the override, which calls Store
    // again without end.
    return KxGadget_Text::SetText(text);
}

bool KxGadget_TextArea::SetText(const char* text) { return Store(text, true); }

void KxGadget_TextArea::SetMaxLength(int32_t n)
{
    m_maxLength = n > 0 ? n : 0;
    if (m_maxLength > 0 && KxUtf8CharCount(GetText()) > m_maxLength)
    {
        // Store gets a copy, not a pointer into the text it is about to replace. Passing false
        // keeps a lowered limit from raising the alert.
        const std::string copy = GetText();
        Store(copy.c_str(), false);
    }
}

void KxGadget_TextArea::OnEditTextResult(bool accepted, int32_t, const char* text)
{
    // Goes through Store, so an answer over the limit is shortened with the alert. The focus comes
    // back even when the dialog was cancelled.
    if (accepted && text) Store(text, true);
    GrabFocus();
}

bool KxGadget_TextArea::OnMouseDown(KxMouseEvent*)
{
    // A read-only area still reports the click as handled.
    if (!m_editable) return true;
    KxEditTextDialogRequest request;
    request.text = GetText();
    request.nativeEditor = true;
    request.result = this;
    request.id = 0;
    KxWidget* parent = GetOwnerDialog();
    if (!parent) parent = GetRealParent();
    if (parent) KxDialog_EditTextDialog::Show(parent, &request);
    return true;
}
