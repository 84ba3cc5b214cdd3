#include <algorithm>
#include <cstdio>
#include <string>

#include "base/KxUtf8.h"
#include "base/StringResource.h"
#include "mixer/app/VosAppBrevlin.h"
#include "toolkit/adaptor/KxFont.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/skin/BrevlinSkin.h"
#include "toolkit/adaptor/KxImage.h"

namespace brevlin_cells
{
constexpr char kEllipsis[] = "\xE2\x80\xA6";
}  // namespace brevlin_cells

const char* VosAppBrevlin::GetMessageText(int32_t number) const
{
    if (!m_state.strings)
        return "";
    char key[24];
    std::snprintf(key, sizeof key, "bv_%d", static_cast<int>(number));
    const char* text = m_state.strings->Lookup(key);
    return text ? text : "";
}

void VosAppBrevlin::ResolveMenuTexts(BrevlinMenuItem* items) const
{
    if (!items)
        return;
    for (; items->number != -1; ++items)
        items->text = GetMessageText(items->number);
    items->text = nullptr;
}

mm_cellinfo* VosAppBrevlin::GetCellInfo(int32_t column, int32_t row) const
{
    return m_state.skin ? m_state.skin->GetCell(column, row) : nullptr;
}

int32_t VosAppBrevlin::GetCellKind(const mm_cellinfo* cell) const
{
    return cell ? cell->kind : 0;
}

int32_t VosAppBrevlin::GetCellKindAt(int32_t column, int32_t row) const
{
    return GetCellKind(GetCellInfo(column, row));
}

int32_t VosAppBrevlin::GetSelectedCellKind() const
{
    return GetCellKindAt(m_state.selX, m_state.selY);
}

void VosAppBrevlin::DrawCellText(KxGraphicsContext* ctx, KxFont* font, const mm_cellinfo* cell, const char* text,
                                 int32_t length, uint32_t colour, uint32_t flags) const
{
    if (!cell)
        return;
    int32_t x = cell->x;
    int32_t w = cell->w;
    // The FX cells keep their text off the cell's frame.
    if (cell->kind == kCellGlobalFx || cell->kind == kCellTrackFx)
    {
        x += 3;
        w -= 6;
    }
    // Text wider than the cell ends on a whole character with an ellipsis
    // (trailing blanks dropped) rather than being cut mid-letter.
    std::string shortened;
    if (font && text && length > 0 && font->TextWidthN(text, length) > w)
    {
        // One fitting search (a few width measures) rather than one per character.
        const int32_t room = w - font->TextWidth(brevlin_cells::kEllipsis);
        const int32_t keep = room > 0 ? std::min(font->FitChars(text, room), length) : 0;
        shortened.assign(text, static_cast<size_t>(KxUtf8ByteCount(text, keep)));
        while (!shortened.empty() && shortened.back() == ' ')
            shortened.pop_back();
        if (!shortened.empty())
        {
            shortened += brevlin_cells::kEllipsis;
            text = shortened.c_str();
            length = KxUtf8CharCount(text);
        }
        else
        {
            // Not even one character and the ellipsis fit: the start shows, cut at the right.
            flags &= ~static_cast<uint32_t>(kAlignCentre);
        }
    }
    KxWidget::DrawTextInRect(ctx, font, x, cell->y, w, cell->h, text, length, flags, colour);
}

void VosAppBrevlin::DrawCellImage(KxGraphicsContext* ctx, const mm_cellinfo* cell, int32_t image) const
{
    if (!cell || !m_state.skin)
        return;
    if (KxImage* picture = m_state.skin->GetImage(image))
        picture->DrawFittedWithInset(ctx, cell->x, cell->y, cell->w, cell->h, 1.0f, 0);
}
