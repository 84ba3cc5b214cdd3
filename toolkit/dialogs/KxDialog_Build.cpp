// The dialog build: layout file, variant, catalogue, font, gadgets.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/KxContext.h"
#include "base/KxFileSystem.h"
#include "base/KxHostServices.h"
#include "base/KxMemory.h"
#include "base/StringResource.h"
#include "toolkit/KxToolkitSetUp.h"
#include "toolkit/adaptor/KxFont.h"
#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/adaptor/KxSkin.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/dialogs/KxDialog.h"
#include "toolkit/gadgets/KxGadgetFactory.h"

namespace
{
constexpr int32_t kSkinDialogFontSize = 22;  // skin value "dfs"
// 1.0 in the 20.12 format that KxScaleItemRect expects.
constexpr int32_t kFixedOne = 4096;

// Cuts toward zero. NaN and values outside the 32-bit range are settled first, because converting
// them is undefined in C++.
int32_t BuildTruncate(double v)
{
    if (!(v == v)) return 0;
    if (v > 2147483647.0) return INT32_MAX;
    if (v < -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

bool EqualsNoCase(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
    {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Such texts are passed on untranslated. text must not be null; an empty one is not literal.
bool IsLiteralText(const char* text)
{
    return text[0] == '<' || text[0] == '[' || std::strncmp(text, "np=", 3) == 0;
}

// Kinds whose c2 is a font size, scaled with the rectangle.
bool HasFontSizeC2(int32_t kind)
{
    switch (kind)
    {
    case KX_KIND_FRAME:
    case KX_KIND_TEXT:
    case KX_KIND_TEXTAREA:
    case KX_KIND_CHECKBOX:
    case KX_KIND_RADIO:
    case KX_KIND_LIST: return true;
    default: return false;
    }
}

// Kinds at least as tall as the dialog font's line.
bool HasFontFloor(int32_t kind)
{
    switch (kind)
    {
    case KX_KIND_BUTTON:
    case KX_KIND_TEXT:
    case KX_KIND_TEXTAREA:
    case KX_KIND_CHECKBOX:
    case KX_KIND_RADIO:
    case KX_KIND_EDITTEXT:
    case KX_KIND_PICTURE: return true;
    default: return false;
    }
}

// Frames, texts, text areas and pictures get no callback, even when their name is in the dialog's
// callback table.
bool TakesCallback(int32_t kind)
{
    switch (kind)
    {
    case KX_KIND_BUTTON:
    case KX_KIND_SLIDER:
    case KX_KIND_KNOB:
    case KX_KIND_CHECKBOX:
    case KX_KIND_RADIO:
    case KX_KIND_LIST:
    case KX_KIND_EDITTEXT:
    case KX_KIND_XYPAD: return true;
    default: return false;
    }
}

void Log(const std::string& line) { std::fprintf(stderr, "KxDialog: %s\n", line.c_str()); }
}  // namespace

// Tries the skin's copy first, then the file system. text receives its own copy of the bytes, so
// the buffer is freed here on every path, and text stays empty on failure.
bool KxDialog::LoadLayoutFile(const char* path, std::string& text)
{
    text.clear();
    if (!path || !*path) return false;
    KxContext* context = GetContext();
    if (!context) return false;
    unsigned char* data = nullptr;
    int32_t size = 0;
    KxGuiAdaptor* adaptor = GetSurface() ? GetSurface()->GetGuiAdaptor() : nullptr;
    // A skin may replace any layout.
    if (adaptor && context->GetSkin())
    {
        const std::string skinned = std::string("[skin]/") + path;
        data = adaptor->ReadSkinFile(skinned.c_str(), &size, static_cast<int32_t>(kKxMaxLayoutFileBytes));
        // An empty skin file counts as none, so the file system is still asked.
        if (data && size <= 0)
        {
            KxFree(data);
            data = nullptr;
        }
    }
    if (!data && context->GetFileSystem()) data = context->GetFileSystem()->ReadFile(path, &size, true, static_cast<int32_t>(kKxMaxLayoutFileBytes));
    if (!data) return false;
    // The size is checked again here, whatever limit the reader applied; an empty file is a
    // failure too.
    const bool ok = size > 0 && static_cast<size_t>(size) <= kKxMaxLayoutFileBytes;
    if (ok) text.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
    KxFree(data);
    return ok;
}

// Null without a context's sound services, so callers test the answer before a lookup.
const StringResource* KxDialog::AppCatalogue() const
{
    IKxSoundServices* sound = KxGetSoundServices(GetContext());
    return sound ? sound->GetStringResource() : nullptr;
}

// Asks the dialog's catalogue first, then the application's. A key found in neither gives "" and
// not the key itself; only a null text gives null.
const char* KxDialog::TranslateText(const char* text) const
{
    if (!text) return nullptr;
    // Literal texts never depend on whether a catalogue is loaded.
    if (IsLiteralText(text)) return text;
    if (m_catalogue)
    {
        const char* found = m_catalogue->Lookup(text);
        // An empty entry does not count as a translation, and the application's catalogue is asked
        // instead.
        if (found && *found) return found;
    }
    const StringResource* app = AppCatalogue();
    const char* found = app ? app->Lookup(text) : nullptr;
    return found ? found : "";
}

const char* KxDialog::GetMessage(const char* key) const
{
    if (!key) return "";
    // Unlike TranslateText this asks one catalogue only: with a dialog catalogue loaded, a key
    // missing there gives "".
    const StringResource* catalogue = m_catalogue ? m_catalogue.get() : AppCatalogue();
    const char* found = catalogue ? catalogue->Lookup(key) : nullptr;
    return found ? found : "";
}

// With m_scaleY at 0.5 a size of 20 gives 10, and one of 4 gives 2, which is raised to 3.
int32_t KxDialog::ScaleFontSize(int32_t size) const { return std::max(3, BuildTruncate(size * m_scaleY)); }

// m_designW and m_designH must be set and not zero before this call; the parser's check on dw and
// dh sees to that. CreateGadgets needs the font and the scales this leaves behind.
bool KxDialog::SetupFont(int32_t fontSize, int32_t skinFontSize, int32_t availW, int32_t availH,
                         KxDialogBuildParams& params)
{
    // 7/200 is 3.5 %: a height of 600 gives 21, one of 100 gives 3 and is raised to 7.
    params.titleFontSize = std::max<int32_t>(7, static_cast<int32_t>(int64_t(availH) * 7 / 200));
    m_scaleY = double(availH) / m_designH;
    m_scaleX = double(availW) / m_designW;
    // The size grows with the height only: 16 for a design height of 600 becomes 24 at 900. A size
    // from the skin replaces the result unscaled, and the upper limit applies to both.
    int32_t size = std::max(3, BuildTruncate(fontSize * m_scaleY));
    if (skinFontSize > 0) size = skinFontSize;
    size = std::min(size, kKxMaxLayoutFontSize);
    // Gives back the reference of an earlier build. m_font is cleared so that a failure below
    // leaves no released pointer behind.
    if (m_font) m_font->Release();
    m_font = nullptr;
    KxGuiAdaptor* adaptor = GetSurface() ? GetSurface()->GetGuiAdaptor() : nullptr;
    m_font = adaptor ? adaptor->GetFont(size, true) : nullptr;
    if (!m_font) return false;
    m_fontSize = size;
    params.scaleX = BuildTruncate(kFixedOne * m_scaleX);
    params.scaleY = BuildTruncate(kFixedOne * m_scaleY);
    params.fontSize = size;
    params.width = availW;
    params.height = availH;
    params.font = m_font;
    return true;
}

bool KxDialog::Build(KxDialog* dialog, KxWidget* parent, KxDialogBuildParams* params)
{
    // A caller whose struct is smaller than this one is refused, because the fields written below
    // would lie outside it. No message is stored, since there may be no dialog to hold it.
    if (!dialog || !params || params->size < static_cast<int32_t>(sizeof(KxDialogBuildParams))) return false;
    KxDialog& d = *dialog;
    d.m_buildError.clear();
    auto fail = [&d](const std::string& why) {
        d.m_buildError = why;
        Log(why);
        return false;
    };
    // A rebuilt (or already constructed) dialog keeps its references.
    if (d.GetState() == -999 && !d.Construct()) return fail("cannot construct the dialog");

    const char* path = params->layoutPath ? params->layoutPath : "";
    std::string text;
    if (!d.LoadLayoutFile(path, text)) return fail(std::string("cannot read the layout \"") + path + "\"");

    KxContext* context = d.GetContext();
    KxSkin* skin = context ? context->GetSkin() : nullptr;
    // 0 means that the skin sets no size; negative values are treated the same.
    d.m_skinFontSize = skin ? std::max(0, skin->GetValue(kSkinDialogFontSize)) : 0;

    std::vector<KxDialogLayout> layouts;
    std::string error;
    // Parses into a local vector: when reading or parsing fails, the variants and gadgets of an
    // earlier build are still in place.
    if (!KxParseDialogLayouts(text.data(), text.size(), params->callbacks, skin, layouts, error))
        return fail(std::string("layout \"") + path + "\": " + error);
    // The items hold their own strings, so the file text can be freed before the gadgets are made.
    text.clear();
    text.shrink_to_fit();
    // A rebuild forgets the earlier table first (its gadgets stay children).
    d.ClearGadgets();
    // m_items points into the old variants, which the swap moves to the local vector and which die
    // with it.
    d.m_items = nullptr;
    d.m_layouts.swap(layouts);
    params->layouts = &d.m_layouts;

    // Has to come before CreateGadgets, which may move the focus to a new gadget.
    d.RememberFocusBeforeBuild();
    d.m_buildParent = parent;

    // The caller's wish counts least: the skin's size replaces it, and a variant's df above 8
    // replaces both. SetupFont then lets a skin size win after all, so df takes effect only
    // without one. A wish of 12, no skin size and a df of 20 give 20 before scaling.
    int32_t fontSize = std::max(8, params->fontSize);
    if (d.m_skinFontSize > 0) fontSize = d.m_skinFontSize;

    const KxPoint available = d.GetAvailableSize(parent);
    const int32_t W = available.x, H = available.y;

    int32_t chosen = KxChooseLayoutVariant(d.m_layouts, W, H);
    if (chosen < 0) chosen = 0;
    // variant and m_items point into m_layouts, which must not change while they are in use.
    const KxDialogLayout& variant = d.m_layouts[static_cast<size_t>(chosen)];
    d.m_designW = variant.dw;
    d.m_designH = variant.dh;
    d.m_items = &variant.items;
    if (variant.df > 8) fontSize = variant.df;
    fontSize = std::min(fontSize, kKxMaxLayoutFontSize);
    // Set for each layout, even when the scale comes out as 1.0.
    params->flags |= KX_BUILD_SCALE;
    params->variant = chosen;

    // The old catalogue goes first, so that a variant without a cat path does not translate with
    // the previous one's. This must be settled before CreateGadgets, which translates the item
    // texts.
    d.m_catalogue.reset();
    if (!variant.cat.empty())
    {
        StringResource* catalogue = new (std::nothrow) StringResource(variant.cat.c_str(), context);
        if (!catalogue) return fail("out of memory for the catalogue");
        // A catalogue that cannot be read does not stop the build: m_catalogue stays empty and
        // lookups go to the application's.
        if (catalogue->GetStatus() != 0)
        {
            Log("catalogue \"" + variant.cat + "\" not read; the application catalogue stands in");
            delete catalogue;
        }
        else
            d.m_catalogue.reset(catalogue);
    }

    // No space would give scales of zero or less. The gadget table of an earlier build has already
    // been cleared by now.
    if (W <= 0 || H <= 0) return fail("no space for the dialog");
    if (!d.SetupFont(fontSize, d.m_skinFontSize, W, H, *params)) return fail("cannot create the dialog font");

    // Without the flag the caller's colour is ignored and overwritten with the default.
    d.m_background = (params->flags & KX_BUILD_BACKGROUND) ? params->backgroundColour : 0xEEEEEE;
    params->backgroundColour = d.m_background;

    // CreateGadgets scales into this record, so it has to be set before that call.
    d.m_availableRecord = available;
    d.SetDesignSize(W, H);
    d.SetSize(W, H);
    // A parent that is already set is kept, as on a rebuild.
    if (!d.GetRealParent()) d.SetParent(parent);

    bool ok = true;
    // A failed item does not end the build: the outputs below are still filled in, and the answer
    // is false while the other gadgets stay.
    if (!variant.items.empty()) ok = d.CreateGadgets(*params);
    d.RecordRescaleBounds();
    params->gadgets = &d.m_gadgets;
    params->items = d.m_items;
    return ok;
}

bool KxDialog::CreateGadgets(const KxDialogBuildParams& params)
{
    if (!m_items || m_items->empty()) return false;
    ClearGadgets();
    m_gadgets.reserve(m_items->size());
    m_kinds.reserve(m_items->size());
    const KxPoint available = m_availableRecord;
    bool ok = true;
    std::string failures;
    KxGadget* firstFocusable = nullptr;
    for (size_t i = 0; i < m_items->size(); ++i)
    {
        const KxLayoutItem& item = (*m_items)[i];
        KxGadgetBuildItem build;
        build.surface = GetSurface();
        build.dialog = this;
        build.item = &item;
        if (item.hasText) build.text = TranslateText(item.text.c_str());
        build.x = item.x;
        build.y = item.y;
        build.w = item.w;
        build.h = item.h;
        // 0 stands for kinds whose c2 is no font size, and it stays 0 through the scaling.
        int32_t fontSize = HasFontSizeC2(item.kind) ? item.c2 : 0;
        // Only the copies in build are scaled; the item keeps its design numbers.
        KxScaleItemRect(build.x, build.y, build.w, build.h, m_designW, m_designH, available.x, available.y,
                        params.scaleX, params.scaleY, HasFontSizeC2(item.kind) ? &fontSize : nullptr);
        // A size below zero can get here when the height was not scaled, so the limit works both
        // ways: -600 becomes -500.
        build.fontSize = std::clamp(fontSize, -kKxMaxLayoutFontSize, kKxMaxLayoutFontSize);
        build.scaleY = m_scaleY;
        const bool slider = item.kind == KX_KIND_SLIDER || item.kind == KX_KIND_KNOB;
        build.font = slider ? nullptr : m_font;
        // Applied after scaling, so a row shrunk to 12 with a line height of 18 gets 18 again and
        // may reach into the item below it.
        if (HasFontFloor(item.kind) && m_font) build.h = std::max(build.h, m_font->GetLineHeight());
        if (TakesCallback(item.kind))
        {
            build.callback = item.callback;
            build.user = params.user;
        }

        KxGadget* gadget = nullptr;
        std::string error;
        KxGadgetFactoryFn factory = KxFindGadgetFactory(item.kind);
        if (!factory)
            error = "no gadget of kind " + std::to_string(item.kind) + " is registered (" + kKxToolkitSetUpHint + ")";
        else
        {
            gadget = factory(build, error);
            if (!gadget && error.empty()) error = "the gadget could not be created";
        }
        // The item is skipped and the loop goes on, so one build reports every failing item,
        // joined with "; ". i counts from 0.
        if (!gadget)
        {
            const std::string line = "item " + std::to_string(i) + " (\"" + item.name + "\", kind "
                                     + std::to_string(item.kind) + "): " + error;
            Log(line);
            failures += failures.empty() ? line : "; " + line;
            ok = false;
            continue;
        }

        if (item.kind == KX_KIND_BUTTON)
        {
            // The raw text decides, before any translation.
            if (EqualsNoCase(item.text, "Cancel") || EqualsNoCase(item.name, "cancelbutton"))
                m_cancelButton = gadget;
            else if (EqualsNoCase(item.text, "Ok") || EqualsNoCase(item.name, "okbutton"))
                m_okButton = gadget;
        }
        gadget->SetName(item.name.c_str());
        // Only the value 1 hides a gadget; any other number leaves it as it is.
        if (item.hidden == 1) gadget->SetVisible(false);
        AddGadget(gadget, item.kind);
        // A gadget that answers 1 to Query(1) can take the focus; the first in layout order is
        // kept.
        if (!firstFocusable && gadget->Query(1) == 1) firstFocusable = gadget;
    }
    // Empty when every item succeeded, otherwise the collected lines.
    m_buildError = failures;
    // Done after the loop, so the whole gadget table exists when the focus moves.
    if (firstFocusable)
    {
        m_rememberedFocus = firstFocusable;
        firstFocusable->GrabFocus();
        ScrollIntoView(firstFocusable);
        firstFocusable->Repaint();
    }
    return ok;
}
