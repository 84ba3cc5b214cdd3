// A window with one of each gadget the toolkit has, for looking at them and
// for a snapshot test: --snapshot FILE writes a PNG of the hosting component
// and exits (0 when the file was written). --dialog PATH [--text T]
// [--rate HZ] [--press BUTTON] opens a sound-design dialog over the page
// instead (a unit's layout path or a panel path), pressing a button of a
// unit dialog once it is open; a failed open exits with 1. --midi FILE opens
// the SP-MIDI panel or the MIDI monitor on a MIDI file. --script STEPS runs
// the window tools' steps (tools/common/WindowScript.h; the page's name is
// "page") once the gallery is up, and these:
//   dialog:PATH[,FILE]  a sound-design dialog opened over the page, as
//                  --dialog does, on the text of FILE (the working folder's)
//   awaitresult:OK|Cancel  waits (within the wait bound, else fails) until the
//                  last unit dialog opened ended so; its line "result OK TEXT"
//                  (the non-default text) is printed when it ends
// logtop adds the amplifier's pad and knob positions (" pad=X,Y pan=P
// gain=G"), the network editor's unit count (" units=N") and an alert's
// heading and message (" text=HEADING / MESSAGE"). With --snapshot the
// snapshot is written after the last step.
#include <cstdio>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "base/KxContext.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "base/KxNda.h"
#include "platform/KxQueuedWindowEvents.h"
#include "platform/KxSafeFile.h"
#include "platform/KxWindowDisplay.h"
#include "resources/GemvaneMountArchives.h"
#include "sound/VosContext.h"
#include "sound/VosToolkitServices.h"
#include "toolkit/KxToolkitSetUp.h"
#include "toolkit/adaptor/KxFont.h"
#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxWidget_AppAdaptor.h"
#include "toolkit/gadgets/KxGadget_Text.h"
#include "toolkit/gadgets/controls/KxGadget_Button.h"
#include "toolkit/juce/Kx2dComponent_Juce.h"
#include "toolkit/juce/KxHostSurface_Juce.h"
#include "toolkit/skin/SkinBase.h"
#include "tests/sound_dialogs/fixture/FixtureFxCellSkin.h"
#include "tools/gadget_gallery/GalleryControls.h"
#include "tools/gadget_gallery/GalleryDialogs.h"
#include "tools/gadget_gallery/GalleryMenus.h"
#include "tools/gadget_gallery/GalleryDisplay.h"
#include "tools/gadget_gallery/GalleryEdit.h"
#include "tools/gadget_gallery/GallerySoundDialogs.h"
#include "tools/common/WindowScript.h"

namespace
{
constexpr int kWidth = 640;
constexpr int kHeight = 920;
constexpr int kRowHeight = 60;

// The gallery page: a light background, a title and one labelled row per gadget.
class GalleryRoot : public KxWidget
{
public:
    explicit GalleryRoot(KxHostSurface* surface) : KxWidget(surface) {}
    ~GalleryRoot() override
    {
        if (m_font) m_font->Release();
        // The skin goes with the tree, before the host's adaptor.
        if (m_skin) m_skin->Release();
    }

    void OnAttached() override
    {
        // The built-in skin description, before any gadget reads its
        // metrics (focus colour, dialog font size, slider knobs, list colours).
        // It also answers the effect-cell questions the network editor asks.
        m_skin = new FixtureFxCellSkin(GetContext(), GetSurface());
        char* description = nullptr;
        if (m_skin->ReadSkinXml(SkinBase::kBuiltInPath, &description, "") < 0 || !m_skin->Register())
            std::fprintf(stderr, "gallery: the skin \"%s\" is not in use\n", SkinBase::kBuiltInPath);
        KxFree(description);
        KxGuiAdaptor* adaptor = GetSurface()->GetGuiAdaptor();
        m_font = adaptor ? adaptor->GetFont(22, true) : nullptr;
        KxGadgetParams_Text text;
        text.parent = this;
        text.text = "Text gadget: static text, middle-left";
        text.colourFlags = KX_GADGET_C1;
        text.textColour = 0x202060;
        text.fontSize = 18;
        text.x = 180;
        text.y = 80;
        text.width = 440;
        text.height = kRowHeight;
        KxGadget_Text::Create(GetSurface(), &text);
        AddRow("KxGadget_Text");
        AddDisplayGalleryRows(this, 80, kRowHeight + 10, kRowHeight, m_rows);
        AddControlGalleryRows(this, 80, kRowHeight + 10, kRowHeight, m_rows);
        AddDialogGalleryRow(this, 80, kRowHeight + 10, kRowHeight, m_rows);
        AddEditGalleryRows(this, 80, kRowHeight + 10, kRowHeight, m_rows);
        AddMenuDialogGalleryRow(this, 80, kRowHeight + 10, kRowHeight, m_rows);
        // Keys work at once: the first button has the focus.
        for (KxWidget* child : GetChildren())
            if (dynamic_cast<KxGadget_Button*>(child))
            {
                child->GrabFocus();
                break;
            }
    }

    void Paint(KxGraphicsContext* ctx) override
    {
        ctx->FillRect(0, 0, 0xF2F2F2, GetWidth(), GetHeight());
        ctx->FillRect(0, 0, 0x30507A, GetWidth(), 60);
        DrawTextInRect(ctx, m_font, 20, 0, GetWidth() - 40, 60, "Gadget gallery", 14, kAlignMiddle, 0xFFFFFF);
        for (size_t i = 0; i < m_rows.size(); ++i)
        {
            const int32_t y = 80 + static_cast<int32_t>(i) * (kRowHeight + 10);
            ctx->FillRect(10, y, 0xFFFFFF, GetWidth() - 20, kRowHeight);
            ctx->DrawRect(10, y, 0xC0C0C0, GetWidth() - 20, kRowHeight, 1);
            DrawTextInRect(ctx, m_font, 20, y, 150, kRowHeight, m_rows[i], KxFont::CharCount(m_rows[i]),
                           kAlignMiddle, 0x404040);
        }
    }

private:
    void AddRow(const char* name) { m_rows.push_back(name); }

    KxFont* m_font = nullptr;
    SkinBase* m_skin = nullptr;
    std::vector<const char*> m_rows;
};

KxWidget* MakeGalleryRoot(KxHostSurface* surface)
{
    GalleryRoot* root = new GalleryRoot(surface);
    if (!root->Construct())
    {
        root->Release();
        return nullptr;
    }
    return root;
}

class GalleryWindow : public juce::DocumentWindow
{
public:
    explicit GalleryWindow(juce::Component* content)
        : DocumentWindow("Gadget gallery", juce::Colours::white, DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar(true);
        setContentOwned(content, true);
        setResizable(true, false);
        centreWithSize(getWidth(), getHeight());
        setVisible(true);
    }
    void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }

private:
    KxQueuedWindowEvents m_queuedEvents;
};

class GalleryApp : public juce::JUCEApplication, private WindowScript
{
public:
    GalleryApp() : WindowScript("gemvane_gadget_gallery", "page") {}
    const juce::String getApplicationName() override { return "Gadget gallery"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String&) override
    {
        // A program of its own: ended by a signal, it takes its writes' temporaries with it;
        // interrupted, it quits and its status says so.
        KxRemoveTemporariesOnTermination();
        KxInterruptedQuitEndsBySignal();
        const juce::StringArray args = getCommandLineParameterArray();
        const int at = args.indexOf("--snapshot");
        if (at >= 0)
        {
            if (at + 1 >= args.size())
            {
                std::fprintf(stderr, "usage: gemvane_gadget_gallery [--snapshot FILE]\n");
                setApplicationReturnValue(2);
                quit();
                return;
            }
            m_snapshot = juce::File::getCurrentWorkingDirectory().getChildFile(args[at + 1]);
        }
        if (!ReadSoundDialogRequest(args)) return;
        if (const std::string problem = KxWindowDisplayProblem(); !problem.empty())
        {
            std::fprintf(stderr, "gemvane_gadget_gallery: %s\n", problem.c_str());
            setApplicationReturnValue(1);
            quit();
            return;
        }
        juce::StringArray steps;
        if (const int script = args.indexOf("--script"); script >= 0 && script + 1 < args.size())
            steps = juce::StringArray::fromTokens(args[script + 1], " \t\n", "");
        m_context = std::make_unique<KxContext>("Gemvane", false);
        // The built-in archives: the skin first, then the layouts, images and fonts.
        mountBuiltInSkin(m_context.get());
        mountBuiltInArchives(m_context.get());
        // The dialog stack and the soft keys of the stock dialogs, and the
        // toolkit's one set-up.
        m_sound = std::make_unique<VosContext>();
        m_sound->Init(m_context.get());
        m_services = std::make_unique<VosToolkitServices>(m_sound.get());
        m_registration = KxToolkitSetUp(m_context.get(), m_services.get());
        m_component = new Kx2dComponent_Juce(m_context.get());
        m_component->setSize(kWidth, kHeight);
        m_window = std::make_unique<GalleryWindow>(m_component);
        m_application = new KxWidget_AppAdaptor(m_context.get());
        m_application->Init();
        m_application->SetRootFactory(&MakeGalleryRoot);
        m_component->Start(m_application);
        SetUpGallerySoundDialogs();
        if (!m_request.path.empty())
        {
            KxHostSurface* surface = m_component->GetSurface();
            if (!surface || !OpenGallerySoundDialog(surface->GetRoot(), m_request))
            {
                setApplicationReturnValue(1);
                quit();
                return;
            }
        }
        KxHostSurface* surface = m_component->GetSurface();
        SetWindow(m_component, m_sound.get(), surface ? surface->GetRoot() : nullptr);
        if (!steps.isEmpty()) StartScript(steps, 0, 100);
        else if (m_snapshot != juce::File()) juce::MessageManager::callAsync([this] { WriteSnapshot(); });
    }

    void shutdown() override
    {
        m_window.reset();  // deletes the component
        if (m_application) m_application->Release();
        m_application = nullptr;
        if (m_registration) m_registration->Release();
        m_registration = nullptr;
        m_services.reset();
        m_sound.reset();
        m_context.reset();
    }

    void systemRequestedQuit() override { quit(); }

private:
    // --dialog PATH, --text T, --rate HZ, --press BUTTON; false (after the usage line) when
    // one lacks its value.
    bool ReadSoundDialogRequest(const juce::StringArray& args)
    {
        for (const char* option : {"--dialog", "--text", "--rate", "--press", "--midi", "--script"})
        {
            const int at = args.indexOf(option);
            if (at < 0) continue;
            if (at + 1 >= args.size())
            {
                std::fprintf(stderr, "usage: gemvane_gadget_gallery [--dialog PATH [--text T] [--rate HZ] [--press BUTTON]] "
                                     "[--midi FILE] [--script STEPS] [--snapshot FILE]\n");
                setApplicationReturnValue(2);
                quit();
                return false;
            }
            const juce::String value = args[at + 1];
            if (option[2] == 'd') m_request.path = value.toStdString();
            else if (option[2] == 't') m_request.text = value.toStdString();
            else if (option[2] == 'p') m_request.press = value.toStdString();
            else if (option[2] == 'm') m_request.midi = value.toStdString();
            else if (option[2] == 's') continue;  // read by initialise
            else m_request.rate = value.getIntValue();
        }
        return true;
    }

    // The gallery's own steps (see the top of the file).
    bool RunToolStep(const std::string& name, const std::string& value, int* delay) override
    {
        KxHostSurface* surface = m_component->GetSurface();
        if (name == "dialog" && !value.empty()) return surface && OpenGallerySoundDialogStep(surface->GetRoot(), value);
        if (name == "awaitresult" && !value.empty()) return Poll(GalleryUnitDialogResult() == value, delay);
        return false;
    }

    void LogTopDetails(KxWidget* top) override { LogGalleryDialog(top); }

    void ScriptFinished() override
    {
        if (m_snapshot != juce::File()) WriteSnapshot();
    }

    void WriteSnapshot()
    {
        const juce::Image image = m_component->createComponentSnapshot(m_component->getLocalBounds(), true, 1.0f);
        juce::MemoryOutputStream png;
        const bool written = juce::PNGImageFormat().writeImageToStream(image, png) &&
                             KxSafeWriteFile(m_snapshot.getFullPathName().toStdString(), png.getData(),
                                             png.getDataSize()) == KxSafeFile::kOk;
        if (!written) std::fprintf(stderr, "cannot write %s\n", m_snapshot.getFullPathName().toRawUTF8());
        setApplicationReturnValue(written ? 0 : 1);
        quit();
    }

    std::unique_ptr<KxContext> m_context;
    std::unique_ptr<VosContext> m_sound;
    std::unique_ptr<VosToolkitServices> m_services;
    KxNda* m_registration = nullptr;
    std::unique_ptr<GalleryWindow> m_window;
    Kx2dComponent_Juce* m_component = nullptr;
    KxWidget_AppAdaptor* m_application = nullptr;
    juce::File m_snapshot;
    GallerySoundDialogRequest m_request;
};
} // namespace

START_JUCE_APPLICATION(GalleryApp)
