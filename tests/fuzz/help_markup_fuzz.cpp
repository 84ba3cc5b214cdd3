// Help pages come from catalogues and licence files: render any page with
// any condition and extra texts (three parts split at NUL bytes) at a narrow
// width and follow every link; rows stay within their bounds and it ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/KxUtf8.h"
#include "mixer_dialogs/BrevlinMixerDialogsLimits.h"
#include "mixer_dialogs/help/VosAppHelpViewer.h"
#include "toolkit/adaptor/KxFont.h"
#include "toolkit/media/ListList.h"
#include "toolkit/media/ListListView.h"

namespace help_markup_fuzz
{
// Eight pixels a character, no drawing.
class NarrowFont : public KxFont
{
public:
    void Rescale(float) override {}
    int32_t DrawTextN(KxGraphicsContext*, KxHostSurface*, int32_t, int32_t, const char*, int32_t, uint32_t) override
    {
        return 0;
    }
    int32_t GetHeight() override { return 10; }
    // Whole characters only: width 20 fits two of "abcd", and a width under 8 fits none. The
    // text's own length caps the result.
    int32_t FitChars(const char* text, int32_t width) override
    {
        const int32_t n = KxUtf8CharCount(text);
        return width <= 0 ? 0 : (n < width / 8 ? n : width / 8);
    }
    int32_t TextWidth(const char* text) override { return KxUtf8CharCount(text) * 8; }
    int32_t TextWidthN(const char* text, int32_t count) override
    {
        // A count beyond the end measures the whole text, so "abc" with a count of 10 gives 24.
        const int32_t n = KxUtf8CharCount(text);
        return (count < n ? count : n) * 8;
    }
};

// Keeps the rows in memory so the harness can inspect what the viewer produced. The selection is
// -1 while the list is empty and moves to row 0 with the first row added.
class Rows : public IListListView
{
public:
    void Clear() override { rows.clear(), selected = -1; }
    int32_t AddItem(const char* text) override
    {
        rows.emplace_back(text);
        if (selected < 0) selected = 0;
        return static_cast<int32_t>(rows.size()) - 1;
    }
    int32_t GetCount() override { return static_cast<int32_t>(rows.size()); }
    int32_t GetSelectedIndex() override { return selected; }
    int32_t SetSelectedIndex(int32_t index) override
    {
        // An index out of range, -1 included, is refused and leaves the selection as it was.
        if (index < 0 || index >= GetCount()) return -999;
        selected = index;
        return 0;
    }
    void Refresh() override {}
    void Repaint() override {}
    void SuspendRepaint() override {}
    void ResumeRepaint() override {}
    void ShowAndFocus() override {}
    void Hide() override {}
    std::vector<std::string> rows;
    int32_t selected = -1;
};

// Serves as both the web and the file opener, so following a link from the input opens nothing
// outside the process.
void Ignore(void*, const char*) {}
}  // namespace help_markup_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace help_markup_fuzz;
    if (size > (64u << 10))
        return 0;
    std::string parts[3];
    size_t part = 0;
    for (size_t i = 0; i < size; ++i)
    {
        // Only the first two NUL bytes split; later ones stay in the last part. The bytes "a",
        // NUL, "b", NUL, "c", NUL, "d" give "a", "b" and "c", NUL, "d", and an input without NULs
        // leaves the last two parts empty.
        if (data[i] == 0 && part < 2)
            ++part;
        else
            parts[part].push_back(static_cast<char>(data[i]));
    }
    NarrowFont font;
    Rows rows;
    ListList list(ListList::kModeWhole, nullptr, nullptr, "", "", "");
    // The list and the setup take plain pointers to these locals, which are declared before the
    // viewer and so are destroyed after it.
    list.SetListView(&rows);
    VosAppHelpViewerSetup setup;
    setup.list = &list;
    setup.conditions = parts[1];
    setup.font = &font;
    setup.product = parts[2];
    setup.listWidth = 40;  // three characters a row
    setup.openWeb = &Ignore;
    setup.openFile = &Ignore;
    VosAppHelpViewer viewer(setup);
    // The third part is used in three places. Here it is cut at its first NUL, while the product
    // and the second text of ShowText get the whole string.
    viewer.SetExtraConditions(parts[2].c_str());
    viewer.ShowText(parts[0], parts[2]);
    if (rows.rows.size() > static_cast<size_t>(kBrevlinHelpMaxItems))
        std::abort();
    for (const std::string& row : rows.rows)
        if (row.size() > static_cast<size_t>(kBrevlinHelpItemBytes) || std::strlen(row.c_str()) != row.size())
            std::abort();
    // Every link followed (pages are missing: the list stays).
    const size_t count = rows.rows.size() < 64 ? rows.rows.size() : 64;
    // The count is fixed before any link is followed, which bounds the loop at 64 rounds. The size
    // is tested again each round because following a link may change the rows.
    for (size_t i = 0; i < count && i < rows.rows.size(); ++i)
    {
        // Set directly, without SetSelectedIndex; the loop condition already keeps the index
        // within the rows.
        rows.selected = static_cast<int32_t>(i);
        viewer.FollowLink();
        viewer.FollowPendingLink();
    }
    return 0;
}
