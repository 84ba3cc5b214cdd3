/*
 * Turns the text of the options files into a BrevlinOptions record and back.
 * BrevlinReadOptionsFirstPass takes the equaliser and block settings, BrevlinReadOptionsText the
 * bulk of the others, and BrevlinReadKitFlagsText sets flags on paks that must already be in the
 * list. Values are looked up through Element, or through HexSpan where they may be hexadecimal;
 * both point into the caller's text, which must outlive them. Recording values are clamped by
 * HoldRecordingValues once they are read. BrevlinWriteOptionsText builds its output with Writer,
 * and its tag and attribute names must match those the readers look up, so both sides change
 * together.
 */
#include "mixer/content/BrevlinOptions.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/KxBase64.h"
#include "base/KxNumberText.h"
#include "base/KxSafePath.h"
#include "base/KxStr.h"
#include "base/KxXml.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/content/BrevlinPak.h"
#include "mixer/content/BrevlinTagScan.h"
#include "mixer/mix/BrevlinMixText.h"

namespace brevlin_options
{
// Both bounds are included and low must not exceed high: with 0 and 3, the value 5 gives 3 and -1
// gives 0.
int32_t HoldIn(int32_t value, int32_t low, int32_t high)
{
    return value < low ? low : value > high ? high : value;
}

// The recording settings held to what the settings dialogs offer.
void HoldRecordingValues(BrevlinOptions& o)
{
    // Shared by the mixdown and microphone formats, which differ only in how many channels they
    // allow. A bit depth other than 8 becomes 16, so 24 is read as 16.
    auto format = [](MM_RecordingFormat& f, int32_t channelsHigh) {
        f.bitdepth = f.bitdepth == 8 ? 8 : 16;
        f.frequency = HoldIn(f.frequency, kBrevlinMinRecordingRate, kBrevlinMaxRecordingRate);
        f.channels = HoldIn(f.channels, 1, channelsHigh);
    };
    BrevlinMixdownRecordValues& m = o.mixdown;
    format(m.format, 2);
    m.numberbars2 = HoldIn(m.numberbars2, kBrevlinMinRecordingBars, kBrevlinMaxRecordingBars);
    m.mixdownBars = HoldIn(m.mixdownBars, kBrevlinMinRecordingBars, kBrevlinMaxRecordingBars);
    m.mixdownChannels = HoldIn(m.mixdownChannels, 1, 2);
    m.mixdownFrequency = HoldIn(m.mixdownFrequency, kBrevlinMinRecordingRate, kBrevlinMaxRecordingRate);
    m.recmode = m.recmode == 1 ? 1 : 0;
    BrevlinMicRecordValues& mic = o.mic;
    // A high bound of 1 makes the microphone format mono whatever was stored.
    format(mic.format, 1);
    mic.SetRecordBars(HoldIn(mic.GetRecordBars(), kBrevlinMinRecordingBars, kBrevlinMaxRecordingBars));
    // Held to 0..3, so a stored 7 becomes 3.
    mic.countdownbarszero = HoldIn(mic.countdownbarszero, 0, 3);
}

// A span of the text and its attribute values.
class OptionsSpan
{
public:
    // A null span means the element was not found; Value then reports each attribute as absent, so
    // readers need not test for the element first.
    bool Present() const { return m_span != nullptr; }
    // Returns a pointer into the options text with its length in n. The value is not terminated at
    // n, so callers must respect the length.
    const char* Value(const char* attribute, int32_t* n) const
    {
        return m_span ? BrevlinFindAttributeIn(m_span, m_length, attribute, n) : nullptr;
    }
    // Leaves *out alone when the attribute is absent, which is how a setting keeps its earlier
    // value. The return tells only whether the attribute was present, not whether its text was a
    // number.
    bool Int(const char* attribute, int32_t* out) const
    {
        int32_t n = 0;
        const char* v = Value(attribute, &n);
        if (v)
            *out = m_hex ? ParseIntOrHex(v) : KxAtoL(v);
        return v != nullptr;
    }
    // The value when present, else the reset value.
    int32_t IntOr(const char* attribute, int32_t reset) const
    {
        int32_t value = reset;
        Int(attribute, &value);
        return value;
    }

protected:
    // Protected, because the derived class must set the span in its own constructor.
    explicit OptionsSpan(bool hex) : m_hex(hex) {}
    const char* m_span = nullptr;
    int32_t m_length = 0;
    // Chooses the number parser in Int: true accepts hexadecimal as well as decimal, false reads
    // decimal only.
    bool m_hex;
};

// One element of the text, looked up once.
class Element : public OptionsSpan
{
public:
    Element(const char* text, int32_t length, const char* tag) : OptionsSpan(false)
    {
        m_span = BrevlinFindElement(text, length, tag, &m_length);
    }
    // On only for the value 1.
    bool Flag(const char* attribute, bool* out) const
    {
        int32_t value = 0;
        if (!Int(attribute, &value))
            return false;
        *out = value == 1;
        return true;
    }
    bool Text(const char* attribute, int32_t maxBytes, KxString* out) const
    {
        int32_t n = 0;
        const char* v = Value(attribute, &n);
        if (!v)
            return false;
        // Decoding comes before the cut, so the limit counts decoded bytes: "&amp;" uses one byte
        // of the field, not five, and no entity is cut in half.
        KxString decoded = KxXmlDecodeEntities(v, n);
        BrevlinCutText(decoded, maxBytes);
        *out = decoded;
        return true;
    }
    // Fills a fixed char array; fieldSize is the whole array, terminator included. An absent
    // attribute leaves the array untouched.
    bool Field(const char* attribute, char* field, int32_t fieldSize) const
    {
        KxString text;
        // One byte is held back for the terminator: a 64-byte field takes at most 63 bytes of
        // text.
        if (!Text(attribute, fieldSize - 1, &text))
            return false;
        // The extra byte copies the terminating zero, which the shorter limit above made room for.
        std::memcpy(field, text.GetText(), static_cast<size_t>(text.GetLength()) + 1);
        return true;
    }
};

// A span from "<name" to the end of "</name>" whose values may be
// hexadecimal ("0x..."), as the random and kit-flag elements are read.
class HexSpan : public OptionsSpan
{
public:
    HexSpan(const char* text, int32_t length, const char* open, const char* close) : OptionsSpan(true)
    {
        // A missing closing tag also leaves the span null, so the element then counts as absent.
        m_span = text && length > 0 ? KxXmlFindSpan(text, length, open, close, &m_length) : nullptr;
    }
};

// An effect network text: an entity-encoded value is decoded; a raw one
// (it begins with "<", from an older writer) has its single quotes turned
// into double quotes. A text over the limit is refused (the setting stays).
bool ReadEffectText(const Element& element, const char* attribute, KxString* out)
{
    int32_t n = 0;
    const char* v = element.Value(attribute, &n);
    // The stored length is tested before any decoding, so an oversized value is turned away
    // without being expanded.
    if (!v || n > kBrevlinMaxFxTextBytes)
        return false;
    if (v[0] != '<')
    {
        KxString decoded = KxXmlDecodeEntities(v, n);
        // Tested again because the limit applies to the decoded text too.
        if (decoded.GetLength() > kBrevlinMaxFxTextBytes)
            return false;
        *out = decoded;
        return true;
    }
    std::string raw(v, static_cast<size_t>(n));
    for (char& c : raw)
        if (c == '\'')
            c = '"';
    out->Assign(raw.c_str(), static_cast<int32_t>(raw.size()));
    return true;
}

// Reads "rate,channels;", for example "44100,2;". Rate and channel count are judged separately: on
// a device limited to 44100 and one channel, that text sets the rate and keeps the old channel
// count. Limits left at 0 accept neither.
void ReadOutputFormat(const char* text, int32_t length, const BrevlinDeviceLimits& device, BrevlinOptions& o)
{
    const Element audio(text, length, "audio");
    int32_t n = 0;
    const char* v = audio.Value("default2", &n);
    if (!v)
        return;
    const int32_t rate = KxAtoL(v);
    // The search stops at the value's length, so a comma later in the file is not taken for the
    // separator.
    const char* comma = static_cast<const char*>(std::memchr(v, ',', static_cast<size_t>(n)));
    if (rate > 0 && rate <= device.rate)
        o.outputRate = rate;
    if (comma)
    {
        const int32_t channels = KxAtoL(comma + 1);
        if (channels >= 1 && channels <= 2 && channels <= device.channels)
            o.outputChannels = channels;
    }
}

// The skin folder loaded instead of the default: a relative path without
// ".." (the file may be planted; a skin folder is found through the
// virtual file system); anything else is ignored.
void ReadForcedSkin(const char* text, int32_t length, BrevlinOptions& o)
{
    KxString folder;
    if (Element(text, length, "forceskin").Text("value", kBrevlinMaxLongPathField, &folder) &&
        KxIsSafeRelativeName(folder.GetText()))
        o.forceSkin = folder;
}

// An absent value keeps the current volume. Others are held between kBrevlinMinOptionsVolume and
// 127, so 200 becomes 127.
void ReadMidiVolume(const char* text, int32_t length, BrevlinOptions& o)
{
    int32_t volume = 0;
    if (!Element(text, length, "volume").Int("midi", &volume))
        return;
    if (volume < kBrevlinMinOptionsVolume + 1)
        volume = kBrevlinMinOptionsVolume;
    if (volume > 127)
        volume = 127;
    o.midiVolume = volume;
}

// Without the element the record stays as it is. With it, each attribute that is missing goes back
// to its default rather than keeping the earlier value.
void ReadRandom(const char* text, int32_t length, BrevlinNewRandomizeValues& r)
{
    const HexSpan span(text, length, "<random", "</random>");
    if (!span.Present())
        return;
    // A freshly built record supplies the reset values, so the defaults live only in the type
    // itself.
    const BrevlinNewRandomizeValues d;
    // Any nonzero number counts as on and is stored as 1, so later code sees only 0 or 1.
    auto flag = [&](const char* name, uint8_t reset) { return static_cast<uint8_t>(span.IntOr(name, reset) != 0); };
    r.bcp = span.IntOr("bcp", d.bcp);
    r.cells = span.IntOr("cells", d.cells);
    r.genpercent = span.IntOr("genpercent", d.genpercent);
    r.gbmax = span.IntOr("gbmax", d.gbmax);
    r.gbmin = span.IntOr("gbmin", d.gbmin);
    r.gbrange = span.IntOr("gbrange", d.gbrange);
    r.pan = span.IntOr("pan", d.pan);
    r.rampmax = span.IntOr("rampmax", d.rampmax);
    r.rampmin = span.IntOr("rampmin", d.rampmin);
    r.rmr = flag("rmr", d.rmr);
    r.ucf = flag("ucf", d.ucf);
    r.repmax = span.IntOr("repmax", d.repmax);
    r.repmin = span.IntOr("repmin", d.repmin);
    r.reprange = span.IntOr("reprange", d.reprange);
    r.tempo = span.IntOr("tempo", d.tempo);
    r.tracks = span.IntOr("tracks", d.tracks);
    r.usedcells = flag("usedcells", d.usedcells);
    r.volmin = span.IntOr("volmin", d.volmin);
    r.volmax86 = span.IntOr("volmax86", d.volmax86);
    r.looptracks = flag("looptracks", d.looptracks);
    r.showgenpaks = flag("showgenpaks", d.showgenpaks);
    r.showlooppaks = flag("showlooppaks", d.showlooppaks);
}

// The writer's pieces.
class Writer
{
public:
    explicit Writer(std::string& out) : m_out(out) {}
    // Goes out without encoding, so it is meant for markup; setting values belong in Text.
    Writer& Raw(const char* text)
    {
        m_out += text;
        return *this;
    }
    Writer& Int(const char* name, int32_t value)
    {
        // The longest 32-bit number, "-2147483648", takes 11 characters and a terminator, so it
        // fits.
        char number[16];
        std::snprintf(number, sizeof number, "%d", static_cast<int>(value));
        m_out += name;
        m_out += "=\"";
        m_out += number;
        m_out += '"';
        return *this;
    }
    Writer& Text(const char* name, const char* value)
    {
        KxString encoded;
        XmlEncodeForAttribute(value, encoded);
        m_out += name;
        m_out += "=\"";
        m_out += encoded.GetText();
        m_out += '"';
        return *this;
    }

private:
    std::string& m_out;
};
}  // namespace brevlin_options

void BrevlinReadOptionsFirstPass(const char* text, int32_t length, BrevlinOptions& o)
{
    using namespace brevlin_options;
    const Element eq(text, length, "fxeq");
    int32_t n = 0;
    const char* v = eq.Value("prop", &n);
    // Cleared before the test, so an absent or overlong text leaves the equaliser empty instead of
    // keeping an old one.
    o.equaliser.Clear();
    if (v && n <= kBrevlinMaxFxTextBytes)
        o.equaliser = KxXmlDecodeEntities(v, n);
    const Element dev(text, length, "audiodev");
    int32_t value = 0;
    // Out-of-range sizes are ignored, not clamped: 100 leaves blockFrames as it was rather than
    // raising it to 256.
    if (dev.Int("bssf", &value) && value >= 256 && value <= 8192)
        o.blockFrames = value;
    if (dev.Int("bc", &value) && value >= 2 && value <= 32)
        o.blockCount = value;
}

void BrevlinReadOptionsText(const char* text, int32_t length, const BrevlinDeviceLimits& device, BrevlinOptions& o)
{
    using namespace brevlin_options;
    // Empty input returns before any reset below, so the settings all stay as they were.
    if (!text || length <= 0)
        return;
    const Element visd(text, length, "visd");
    visd.Text("name", kBrevlinMaxNameBytes, &o.visual.visualiser);
    KxString shape;
    // A stored "Circle" is replaced by "Rain" on reading; other shape names are kept as written.
    if (visd.Text("shape", kBrevlinMaxNameBytes, &shape))
        o.visual.particles.Assign(std::strcmp(shape.GetText(), "Circle") == 0 ? "Rain" : shape.GetText());
    // The position is the index into visual.values and must match the table in
    // BrevlinWriteOptionsText. Slot 1 is null because "wdm" is a number, not a switch, and is read
    // after the loop.
    const char* const flags[7] = {"mwwyw", nullptr, "wd", "gwwsm", "rm", "me", "te"};
    for (int i = 0; i < 7; ++i)
    {
        if (!flags[i])
            continue;
        // Set afresh for each switch, so an absent one, or a missing visd element, means on.
        bool on = true;
        visd.Flag(flags[i], &on);
        o.visual.values[i] = on ? 1 : 0;
    }
    o.visual.values[1] = visd.IntOr("wdm", 0);

    ReadOutputFormat(text, length, device, o);

    const Element mixrec(text, length, "mixrec");
    BrevlinMixdownRecordValues& m = o.mixdown;
    // The writer stores recmode, but it is not read back: a load starts at 0.
    m.recmode = 0;
    // The numbers here fall back to fixed defaults when absent, while the name and folder path
    // keep their current text.
    m.numberbars2 = mixrec.IntOr("numberbars2", 2);
    mixrec.Field("name", m.name, sizeof m.name);
    mixrec.Field("folderpath", m.folderpath, sizeof m.folderpath);
    m.format.bitdepth = mixrec.IntOr("bitdepth", 16);
    m.format.channels = mixrec.IntOr("channels", 2);
    if (!mixrec.Field("primaryformat", m.format.primaryformat, sizeof m.format.primaryformat))
        std::strcpy(m.format.primaryformat, "WAV");
    // Emptied when absent, so a subformat from earlier settings is not paired with the newly read
    // primary format.
    if (!mixrec.Field("subformat", m.format.subformat, sizeof m.format.subformat))
        m.format.subformat[0] = 0;
    m.format.frequency = mixrec.IntOr("frequency", 22050);

    // A separate element from mixrec, though its values land in the same record; its frequency
    // defaults to 44100, not 22050.
    const Element mixdown(text, length, "mixdown");
    m.mixdownBars = mixdown.IntOr("numberbars", 4);
    m.mixdownChannels = mixdown.IntOr("channels", 2);
    m.mixdownFrequency = mixdown.IntOr("frequency", 44100);

    const Element micrec(text, length, "micrec");
    BrevlinMicRecordValues& mic = o.mic;
    micrec.Int("latency", &mic.latency);
    micrec.Flag("inputfx", &o.micInputFx);
    micrec.Field("name", mic.name, sizeof mic.name);
    micrec.Field("folderpath", mic.folderpath, sizeof mic.folderpath);
    // An absent attribute gives 2 bars, unlike the fixed options, where it keeps the current
    // count.
    mic.SetRecordBars(micrec.IntOr("recordbars", 2));
    micrec.Int("countdownbarszero", &mic.countdownbarszero);
    mic.format.bitdepth = micrec.IntOr("bitdepth", 16);
    if (mic.format.bitdepth == 0)
        mic.format.bitdepth = 16;
    mic.format.channels = 1;
    if (!micrec.Field("primaryformat", mic.format.primaryformat, sizeof mic.format.primaryformat))
        std::strcpy(mic.format.primaryformat, "WAV");
    if (!micrec.Field("subformat", mic.format.subformat, sizeof mic.format.subformat))
        mic.format.subformat[0] = 0;
    mic.format.frequency = micrec.IntOr("frequency", 22050);
    // A stored 0 means the default here. This has to come before HoldRecordingValues, which would
    // clamp the 0 to a bound of the allowed range instead of choosing 22050.
    if (mic.format.frequency == 0)
        mic.format.frequency = 22050;
    micrec.Int("lemrl2", &o.lemrl2);
    // Runs after mixrec, mixdown and micrec have all been read, because it clamps both records in
    // one go; a value read below this call would escape the limits.
    HoldRecordingValues(o);

    // The user's file keeps this text under aimfx4, the fixed options under aimfx3; both fill
    // inputFx.
    ReadEffectText(Element(text, length, "aimfx4"), "inputfx", &o.inputFx);

    // The writer leaves this element out when no pak was selected, and both texts then keep their
    // current values.
    const Element pak(text, length, "pak");
    pak.Text("lastselected", kBrevlinMaxPathField, &o.lastSelected);
    pak.Text("mix", kBrevlinMaxPathField, &o.lastMix);
    Element(text, length, "sample").Int("fullname", &o.fullName);
    ReadForcedSkin(text, length, o);
    Element(text, length, "showvolbar").Int("value", &o.showVolBar);

    const Element dls(text, length, "dls");
    dls.Flag("defred", &o.dlsDefred);
    dls.Text("file", kBrevlinMaxLongPathField, &o.dlsFile);
    dls.Int("red", &o.dlsRed);
    dls.Int("poly", &o.dlsPoly);
    dls.Int("chorus", &o.dlsChorus);
    dls.Int("reverb", &o.dlsReverb);
    dls.Int("boost", &o.dlsBoost);
    dls.Int("spmidi", &o.dlsSpmidi);
    Element(text, length, "fxmedit").Int("level", &o.fxmeditLevel);
    ReadMidiVolume(text, length, o);
    ReadRandom(text, length, o.random);
}

// Mostly overlays: an absent value keeps what the record holds. The exceptions are recmode, the
// mail switch, the skin and the product names, which are reset first.
void BrevlinReadFixedOptionsText(const char* text, int32_t length, const BrevlinDeviceLimits& device,
                                 BrevlinOptions& o)
{
    using namespace brevlin_options;
    if (!text || length <= 0)
        return;
    ReadOutputFormat(text, length, device, o);
    const Element mixrec(text, length, "mixrec");
    mixrec.Field("name", o.mixdown.name, sizeof o.mixdown.name);
    mixrec.Field("folderpath", o.mixdown.folderpath, sizeof o.mixdown.folderpath);
    o.mixdown.recmode = 0;
    Element(text, length, "basefilename").Text("value", kBrevlinMaxPathField, &o.baseFileName);
    const Element micrec(text, length, "micrec");
    micrec.Int("latency", &o.mic.latency);
    int32_t bars = 0;
    // Set only when present, so the current bar count survives a file without it.
    if (micrec.Int("recordbars", &bars))
        o.mic.SetRecordBars(bars);
    micrec.Int("countdownbarszero", &o.mic.countdownbarszero);
    micrec.Field("name", o.mic.name, sizeof o.mic.name);
    micrec.Field("folderpath", o.mic.folderpath, sizeof o.mic.folderpath);
    // The same switch that the user's file stores as "inputfx".
    micrec.Flag("compressor", &o.micInputFx);
    micrec.Int("lemrl2", &o.lemrl2);
    HoldRecordingValues(o);
    ReadMidiVolume(text, length, o);
    Element(text, length, "sample").Int("fullname", &o.fullName);
    int32_t send = 0;
    // Off unless the attribute is present and exactly 1, so an absent element also switches it
    // off.
    o.sendOn = Element(text, length, "mail").Int("sendon", &send) && send == 1;
    // Cleared first because ReadForcedSkin leaves the old folder in place when the value is absent
    // or refused.
    o.forceSkin.Clear();
    ReadForcedSkin(text, length, o);
    Element(text, length, "showvolbar").Int("value", &o.showVolBar);
    const Element product(text, length, "product");
    o.productName.Clear();
    o.productPName.Clear();
    product.Text("name", kBrevlinMaxPathField, &o.productName);
    product.Text("pname", kBrevlinMaxPathField, &o.productPName);
    ReadEffectText(Element(text, length, "aimfx3"), "inputfx", &o.inputFx);
    Element(text, length, "fxmedit").Int("level", &o.fxmeditLevel);
}

// Reader and writer both build the name here, so a change would orphan flags already saved. For
// the folder "Ab" the Base64 is "QWI=" and the result "kQWI"; a null name gives just "k".
KxString BrevlinKitAttributeName(const char* folderName)
{
    KxString encoded;
    const char* name = folderName ? folderName : "";
    KxBase64Encode(reinterpret_cast<const uint8_t*>(name), static_cast<int32_t>(std::strlen(name)), &encoded, false,
                   true);
    std::string text = encoded.GetText();
    // A "=" left in the name would be mistaken for the sign between attribute and value.
    while (!text.empty() && text.back() == '=')
        text.pop_back();
    // The leading letter is needed because Base64 may begin with a digit, which an XML attribute
    // name may not.
    KxString out("k");
    out.Append(text.c_str());
    return out;
}

// Flags are matched by folder name, not by position, so reordering the list does not mix them up.
bool BrevlinReadKitFlagsText(const char* text, int32_t length, BrevlinPakList& paks)
{
    using namespace brevlin_options;
    const HexSpan span(text, length, "<kitrand2", "</kitrand2>");
    if (!span.Present())
        return false;
    for (int32_t i = 0; i < paks.Count(); ++i)
    {
        BrevlinPak* pak = paks.At(i);
        // Starts at 1 for each pak, so one that the file does not mention, such as a newly added
        // pak, is switched on.
        int32_t value = 1;
        span.Int(BrevlinKitAttributeName(pak->folderName.GetText()).GetText(), &value);
        pak->kitFlag = value != 0 ? 1 : 0;
    }
    return true;
}

// Collects the text in a local string and replaces out only at the end, so out never holds a
// partial file.
void BrevlinWriteOptionsText(const BrevlinOptions& o, const BrevlinPakList& paks, KxString& out)
{
    using namespace brevlin_options;
    std::string s;
    Writer w(s);
    w.Raw("<?xml version=\"1.0\"?>\n<options>\n  <version value=\"2\"> </version>\n");
    const BrevlinVisualSettings& v = o.visual;
    w.Raw("  <visd ").Text("name", v.visualiser.GetText()).Raw(" ").Text("shape", v.particles.GetText());
    const char* const visd[7] = {"mwwyw", "wdm", "wd", "gwwsm", "rm", "me", "te"};
    // Slot 1 keeps its number; the other slots are written as 0 or 1, since Flag accepts only 1 as
    // on.
    for (int i = 0; i < 7; ++i)
        w.Raw(" ").Int(visd[i], i == 1 ? v.values[i] : (v.values[i] != 0 ? 1 : 0));
    w.Raw("> </visd>\n");
    // Two numbers of 11 characters and the fixed text need 56 bytes with the terminator, so 64 is
    // enough.
    char audio[64];
    std::snprintf(audio, sizeof audio, "  <audio default2=\"%d,%d;\"> </audio>\n", static_cast<int>(o.outputRate),
                  static_cast<int>(o.outputChannels));
    w.Raw(audio);
    const BrevlinMixdownRecordValues& m = o.mixdown;
    w.Raw("  <mixrec ").Int("recmode", m.recmode).Raw(" ").Int("numberbars2", m.numberbars2).Raw(" ");
    w.Text("name", m.name).Raw(" ").Text("folderpath", m.folderpath).Raw(" ").Int("bitdepth", m.format.bitdepth);
    w.Raw(" ").Int("channels", m.format.channels).Raw(" ").Text("primaryformat", m.format.primaryformat).Raw(" ");
    w.Text("subformat", m.format.subformat).Raw("  ").Int("frequency", m.format.frequency).Raw(" > </mixrec>\n");
    w.Raw("  <mixdown ").Int("numberbars", m.mixdownBars).Raw(" ").Int("channels", m.mixdownChannels).Raw("  ");
    w.Int("frequency", m.mixdownFrequency).Raw(" > </mixdown>\n");
    const BrevlinMicRecordValues& mic = o.mic;
    w.Raw("  <micrec ").Int("latency", mic.latency).Raw(" ").Int("inputfx", o.micInputFx ? 1 : 0).Raw(" ");
    w.Text("name", mic.name).Raw(" ").Text("folderpath", mic.folderpath).Raw(" ");
    w.Int("recordbars", mic.GetRecordBars()).Raw(" ").Int("countdownbarszero", mic.countdownbarszero).Raw(" ");
    w.Int("bitdepth", mic.format.bitdepth).Raw(" ").Int("channels", mic.format.channels).Raw(" ");
    w.Text("primaryformat", mic.format.primaryformat).Raw(" ").Text("subformat", mic.format.subformat).Raw("  ");
    w.Int("frequency", mic.format.frequency).Raw("> </micrec>\n");
    // Encoding matters here: ReadEffectText treats a value that begins with a plain "<" as the
    // older raw form.
    w.Raw("  <aimfx4  ").Text("inputfx", o.inputFx.GetText()).Raw("> </aimfx4>\n");
    // The last mix goes with the selected pak: without a selection neither is written.
    if (o.lastSelected.IsNotEmpty())
    {
        w.Raw("  <pak ").Text("lastselected", o.lastSelected.GetText()).Raw(" ").Text("mix", o.lastMix.GetText());
        w.Raw("> </pak>\n");
    }
    w.Raw("  <sample ").Int("fullname", o.fullName).Raw("> </sample>\n");
    if (o.forceSkin.IsNotEmpty())
        w.Raw("  <forceskin ").Text("value", o.forceSkin.GetText()).Raw("> </forceskin>\n");
    w.Raw("  <showvolbar ").Int("value", o.showVolBar).Raw("> </showvolbar>\n");
    w.Raw("  <dls ").Int("defred", o.dlsDefred ? 1 : 0).Raw(" ").Text("file", o.dlsFile.GetText()).Raw(" ");
    w.Int("red", o.dlsRed).Raw(" ").Int("poly", o.dlsPoly).Raw(" ").Int("chorus", o.dlsChorus).Raw(" ");
    w.Int("reverb", o.dlsReverb).Raw(" ").Int("boost", o.dlsBoost).Raw(" ").Int("spmidi", o.dlsSpmidi);
    w.Raw("> </dls>\n");
    w.Raw("  <fxmedit ").Int("level", o.fxmeditLevel).Raw("> </fxmedit>");
    w.Raw("  <volume ").Int("midi", o.midiVolume).Raw("> </volume>\n");
    const BrevlinNewRandomizeValues& r = o.random;
    // These names must stay the same as in ReadRandom, where an attribute that is not found falls
    // back to its default.
    const std::pair<const char*, int32_t> random[] = {
        {"bcp", r.bcp},         {"cells", r.cells},         {"genpercent", r.genpercent},
        {"gbmax", r.gbmax},     {"gbmin", r.gbmin},         {"gbrange", r.gbrange},
        {"pan", r.pan},         {"rampmax", r.rampmax},     {"rampmin", r.rampmin},
        {"rmr", r.rmr},         {"ucf", r.ucf},             {"repmax", r.repmax},
        {"repmin", r.repmin},   {"reprange", r.reprange},   {"tempo", r.tempo},
        {"tracks", r.tracks},   {"usedcells", r.usedcells}, {"volmin", r.volmin},
        {"volmax86", r.volmax86}, {"looptracks", r.looptracks}, {"showgenpaks", r.showgenpaks},
        {"showlooppaks", r.showlooppaks}};
    w.Raw("  <random ");
    for (const auto& item : random)
        w.Raw(" ").Int(item.first, item.second);
    // The closing tag must be written out in full, because HexSpan finds the element by it; the
    // same holds for kitrand2.
    w.Raw("> </random>\n");
    w.Raw("  <kitrand2 ");
    for (int32_t i = 0; i < paks.Count(); ++i)
    {
        const BrevlinPak* pak = paks.At(i);
        w.Raw(" ").Int(BrevlinKitAttributeName(pak->folderName.GetText()).GetText(), pak->kitFlag ? 1 : 0);
    }
    w.Raw(">  </kitrand2>");
    w.Raw("  <fxeq ").Raw("  ").Text("prop", o.equaliser.GetText()).Raw(">  </fxeq>");
    // A blockFrames of 0 is written too; on reading it falls outside 256..8192 and is ignored, so
    // the device default stays in force.
    w.Raw("  <audiodev ").Raw("  ").Int("bssf", o.blockFrames).Raw("  ").Int("bc", o.blockCount);
    w.Raw(">  </audiodev>");
    w.Raw("</options>\n");
    out.Assign(s.c_str(), static_cast<int32_t>(s.size()));
}
