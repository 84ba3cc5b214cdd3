/*
 * Fills the gallery page with rows of display gadgets: pictures, a titled frame and two lists. Two
 * helpers fill in the parameters that the pictures or the lists share, and the rows pass only what
 * differs. A row's y follows from the number of names already in rows, so each name is pushed
 * after its gadgets are placed.
 */
#include "tools/gadget_gallery/GalleryDisplay.h"

#include <string>

#include "toolkit/gadgets/KxGadgetParams.h"
#include "toolkit/gadgets/display/KxGadget_Frame.h"
#include "toolkit/gadgets/display/KxGadget_List.h"
#include "toolkit/gadgets/display/KxGadget_Picture.h"

namespace
{
// The created gadget is not handed back, so a picture cannot be changed by the caller afterwards.
void Picture(KxWidget* page, const char* description, uint32_t fill, int32_t x, int32_t y, int32_t w, int32_t h)
{
    KxGadgetParams_Picture p;
    p.parent = page;
    p.description = description;
    p.fillColour = fill;
    p.x = x;
    p.y = y;
    p.width = w;
    p.height = h;
    KxGadget_Picture::Create(page->GetSurface(), &p);
}

// Both lists use the standard mode; fileList alone, with the bounds, separates the two shown. The
// result can be null, and callers test it before adding items.
KxGadget_List* List(KxWidget* page, bool fileList, int32_t x, int32_t y, int32_t w, int32_t h)
{
    KxGadgetParams_List p;
    p.mode = KxGadgetParams_List::kModeStandard;
    p.fontSize = 16;
    p.parent = page;
    p.x = x;
    p.y = y;
    p.width = w;
    p.height = h;
    p.fileList = fileList;
    p.borderColour = 0xA0A0A0;
    return KxGadget_List::Create(page->GetSurface(), &p);
}
}  // namespace

void AddDisplayGalleryRows(KxWidget* page, int32_t top, int32_t step, int32_t rowHeight,
                           std::vector<const char*>& rows)
{
    // Reads the size of rows at each call, so y has to be fetched again for every row: with top 0
    // and step 70, the third row is at 140.
    auto rowY = [&] { return top + static_cast<int32_t>(rows.size()) * step; };

    // An icon fitted into its box, a stretched background and a plain colour.
    int32_t y = rowY();
    // The first two pictures come from an image description and pass 0 as their fill; the other
    // two have an empty description and differ only in the fill.
    Picture(page, "[skin]/generic/backgrounds/bvl_blank.png;stretch=1", 0, 180, y + 5, 120, rowHeight - 10);
    Picture(page, "[skin]/generic/icons/orange/ok.png;stretch=1;ratio=1", 0, 320, y + 5, 90, rowHeight - 10);
    Picture(page, "", 0x3080C0, 430, y + 5, 90, rowHeight - 10);
    Picture(page, "", 0xFFFFFFFF, 540, y + 5, 60, rowHeight - 10);  // an invisible placeholder
    rows.push_back("KxGadget_Picture");

    y = rowY();
    KxGadgetParams_Frame frame;
    frame.parent = page;
    frame.text = "Frame title";
    frame.colourFlags = KX_GADGET_C1 | KX_GADGET_C4;
    frame.titleColour = 0x202060;
    frame.lineColour = 0x30507A;
    frame.fontSize = 14;
    frame.x = 180;
    // 3 pixels above and, through the height of rowHeight - 6, 3 below.
    frame.y = y + 3;
    frame.width = 420;
    frame.height = rowHeight - 6;
    KxGadget_Frame::Create(page->GetSurface(), &frame);
    rows.push_back("KxGadget_Frame");

    // A short list becomes a drop-list; a file list of the same height scrolls.
    y = rowY();
    if (KxGadget_List* drop = List(page, false, 180, y + 10, 180, rowHeight - 20))
    {
        drop->AddItem("Drop-list row", KxGadget_List::kAppend);
        drop->AddItem("Another row", KxGadget_List::kAppend);
    }
    if (KxGadget_List* files = List(page, true, 380, y + 2, 220, rowHeight - 4))
    {
        for (int i = 0; i < 8; ++i)
        {
            // The text counts from 1 and the index from 0, so index 1, selected below, reads "Row
            // 2".
            const std::string text = "Row " + std::to_string(i + 1);
            files->AddItem(text.c_str(), KxGadget_List::kAppend);
            // Cycles through the states 1 to 4, so the eight rows show each of them twice: rows 0
            // and 4 get 1, rows 3 and 7 get 4. The item must be added before its state is set.
            files->SetCheckState(i, 1 + i % 4);
        }
        files->SetSelectedIndex(1);
    }
    rows.push_back("KxGadget_List");
}
