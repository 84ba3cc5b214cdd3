// Dialog layout files ("gui.xml") can be replaced from disk: scan them, choose
// a variant and scale every item.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/dialogs/KxDialogLayout.h"

namespace
{
void GuiLayoutCallback(KxGadget*, void*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const KxLayoutCallback kCallbacks[] = {
        {"okbutton", GuiLayoutCallback}, {"cancelbutton", GuiLayoutCallback}, {nullptr, nullptr}};
    std::vector<KxDialogLayout> layouts;
    std::string error;
    // Only a successful parse goes on, because the loop below indexes layouts with the chosen
    // variant and makes no check of its own.
    if (!KxParseDialogLayouts(reinterpret_cast<const char*>(data), size, kCallbacks, nullptr, layouts, error)) return 0;
    for (const int32_t side : {100, 320, 640, 920})
    {
        const int32_t chosen = KxChooseLayoutVariant(layouts, side, side + 17);
        const KxDialogLayout& L = layouts[static_cast<size_t>(chosen)];
        // 4096 stands for a scale of one: side 640 over a dw of 320 gives 8192. This relies on dw
        // and dh being above zero.
        const int32_t sx = static_cast<int32_t>(4096.0 * side / L.dw);
        const int32_t sy = static_cast<int32_t>(4096.0 * (side + 17) / L.dh);
        // Each item is taken by value, so whatever scaling writes into it is gone before the next
        // side starts from L.items again.
        for (KxLayoutItem item : L.items)
        {
            int32_t font = item.c2;
            KxScaleItemRect(item.x, item.y, item.w, item.h, L.dw, L.dh, side, side + 17, sx, sy, &font);
        }
    }
    return 0;
}
