// Every mix fixture of the project, in each form it can come in (as it is,
// its text packed in a link), through what real files meet (line ends, a
// byte-order mark, zero bytes after it, bytes of another encoding, a form
// feed, a trailing Ctrl-Z, self-closing tags, no declaration, a cut), and
// texts that are no mix, each opened from the Open list. A row's result:
//   whole    opened without a word, the tracks and cells of the row as it is
//   partial  opened, the user told that only part of it was read
//   refused  the load alert; the open mix, its path and so its autosave unchanged
//   other    opened without a word but not as the row as it is (an empty or
//            changed mix), or a text that is no mix opened at all
// The expected results live in data/mix_reading_table.txt: a row whose
// result changes, or that the table does not hold, fails. With
// GEMVANE_MIX_TABLE_OUT set, the results are also written to that file (how
// the table is made, and how another build is compared).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/KxJsonEscape.h"
#include "tests/mixer/mix/MixFormsSupport.h"
#include "tests/mixer/mix/MixLinkTestSupport.h"
#include "tests/mixer/mix/OlderMixTexts.h"

namespace mix_reading_table_test
{
namespace
{
const char kUserFolder[] = "quenvar/brevlin/paks/User_Content";
const char kShippedMix[] = "quenvar/brevlin/paks/KX_DedizIvori1/Example-DedizIvori1-B.brevlin";

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

enum class Form { kXml, kCompact, kLink, kZip, kOther };

Form FormOf(const std::string& bytes)
{
    if (bytes.rfind("http://", 0) == 0 || bytes.rfind("brevlin://", 0) == 0)
        return Form::kLink;
    if (bytes.rfind("PK", 0) == 0)
        return Form::kZip;
    if (bytes.rfind("{\"m\":", 0) == 0)
        return Form::kCompact;
    return Form::kXml;
}

struct Source
{
    std::string name;
    std::string bytes;
    Form form;
    // Large texts: only what real files meet at any size (the test's own
    // self-closing rewrite is not made for megabytes).
    bool large = false;
};

// Older mixes at sizes up to the bound, as shared content makes them.
std::vector<Source> LargeMixes()
{
    using older_mix_texts::Kind;
    std::vector<Source> sources;
    for (Kind kind : {Kind::kCellLess, Kind::kOddQuotes})
        for (int megabytes : {1, 8})
            sources.push_back({std::string("large/") + older_mix_texts::Name(kind) + "-" + std::to_string(megabytes) +
                                   "mb",
                               older_mix_texts::Make(kind, static_cast<size_t>(megabytes) << 20), Form::kXml, true});
    return sources;
}

// A transformed text, and the content path it changed (old, new) if any.
struct Changed
{
    std::string bytes;
    std::string path;
    std::string newPath;
};

// The first content path of a text: an XML file attribute, or a compact
// string that names a file under quenvar/.
bool FindPath(const std::string& text, Form form, size_t& begin, size_t& end)
{
    const std::string key = form == Form::kXml ? "file=\"" : "\"quenvar/";
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return false;
    begin = form == Form::kXml ? at + key.size() : at + 1;
    end = text.find('"', begin);
    return end != std::string::npos && end > begin;
}

// A byte put into the first content path before its extension, wherever
// that name stands (cells may repeat it).
bool IntoName(const std::string& text, Form form, char byte, Changed& out)
{
    size_t begin = 0, end = 0;
    if (!FindPath(text, form, begin, end))
        return false;
    out.path = text.substr(begin, end - begin);
    const size_t dot = out.path.rfind('.');
    out.newPath = out.path;
    out.newPath.insert(dot == std::string::npos ? out.newPath.size() : dot, 1, byte);
    out.bytes = ReplaceAll(text, out.path, out.newPath);
    return true;
}

// Empty elements written as self-closing tags ("<x a="1"></x>" as "<x a="1"/>").
std::string SelfClosing(const std::string& text)
{
    std::string out = text;
    for (size_t at = out.find('<'); at != std::string::npos; at = out.find('<', at + 1))
    {
        size_t n = at + 1;
        while (n < out.size() && (std::isalnum(static_cast<unsigned char>(out[n])) || out[n] == '_'))
            ++n;
        if (n == at + 1)
            continue;
        bool quoted = false;
        size_t end = n;
        for (; end < out.size() && (quoted || out[end] != '>'); ++end)
            if (out[end] == '"')
                quoted = !quoted;
        const std::string close = "</" + out.substr(at + 1, n - at - 1) + ">";
        if (end < out.size() && out[end - 1] != '/' && out.compare(end + 1, close.size(), close) == 0)
            out.replace(end, 1 + close.size(), "/>");
    }
    return out;
}

struct Transformation
{
    const char* name;
    // False where it does not apply to the form (or changes nothing).
    std::function<bool(const std::string&, Form, Changed&)> apply;
};

std::vector<Transformation> Transformations()
{
    const auto cut = [](int percent) {
        return [percent](const std::string& t, Form, Changed& out) {
            out.bytes = t.substr(0, t.size() * static_cast<size_t>(percent) / 100);
            return true;
        };
    };
    const auto zeros = [](size_t n) {
        return [n](const std::string& t, Form, Changed& out) {
            out.bytes = t + std::string(n, '\0');
            return true;
        };
    };
    const auto text = [](Form form) { return form != Form::kZip; };
    return {
        {"as-is", [](const std::string& t, Form, Changed& out) { out.bytes = t; return true; }},
        {"crlf",
         [text](const std::string& t, Form form, Changed& out) {
             if (!text(form))
                 return false;
             out.bytes.clear();
             for (char c : t)
                 out.bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
             if (t.find('\n') == std::string::npos)
                 out.bytes += "\r\n";
             return true;
         }},
        {"bom",
         [text](const std::string& t, Form form, Changed& out) {
             out.bytes = "\xef\xbb\xbf" + t;
             return text(form);
         }},
        {"nul-1", zeros(1)},
        {"nul-64", zeros(64)},
        {"nul-4096", zeros(4096)},
        {"latin1-comment",
         [](const std::string& t, Form form, Changed& out) {
             if (form != Form::kXml)
                 return false;
             size_t at = t.rfind("<?xml", 0) == 0 ? t.find("?>") : std::string::npos;
             at = at == std::string::npos ? 0 : at + 2;
             if (at > 0 && at < t.size() && t[at] == '\n')
                 ++at;
             out.bytes = t.substr(0, at) + "<!-- caf\xe9 -->" + t.substr(at);
             return true;
         }},
        {"latin1-name", [](const std::string& t, Form form, Changed& out) { return IntoName(t, form, '\xe9', out); }},
        {"formfeed-name", [](const std::string& t, Form form, Changed& out) { return IntoName(t, form, '\x0c', out); }},
        {"ctrl-z",
         [text](const std::string& t, Form form, Changed& out) {
             out.bytes = t + "\x1a";
             return text(form);
         }},
        {"self-closing",
         [](const std::string& t, Form form, Changed& out) {
             out.bytes = SelfClosing(t);
             return form == Form::kXml && out.bytes != t;
         }},
        {"no-declaration",
         [](const std::string& t, Form form, Changed& out) {
             const size_t end = t.rfind("<?xml", 0) == 0 ? t.find("?>") : std::string::npos;
             if (form != Form::kXml || end == std::string::npos)
                 return false;
             out.bytes = t.substr(end + 2 + (t.compare(end + 2, 1, "\n") == 0 ? 1 : 0));
             return true;
         }},
        {"cut-10", cut(10)},
        {"cut-50", cut(50)},
        {"cut-90", cut(90)},
    };
}

std::string LinkOf(const std::string& text)
{
    return "http://brevlin.org/?bvn3" + mix_link_test::Base64(mix_link_test::Zip({{"m.brevlin", text}}));
}

// Texts that are no mix but hold the older form's element names.
std::vector<Source> NoMixes(KxContext* context)
{
    int32_t n = 0;
    unsigned char* bytes =
        context->GetFileSystem()->ReadFile("quenvar/brevlin/paks/KX_Gemvane_Seed/ambient.gemvane", &n);
    const std::string composer(reinterpret_cast<const char*>(bytes), bytes ? static_cast<size_t>(n) : 0);
    KxFree(bytes);
    return {
        {"other/xspf",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\n"
         "  <trackList>\n    <track>\n      <location>file:///music/one.ogg</location>\n      <title>One</title>\n"
         "      <trackNum>1</trackNum>\n    </track>\n    <track>\n      <location>file:///music/two.ogg</location>\n"
         "    </track>\n  </trackList>\n</playlist>\n",
         Form::kOther},
        {"other/rss",
         "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>Sessions</title><item><title>Night take</title>"
         "<track>3</track><enclosure url=\"http://example.org/t3.ogg\" length=\"120\" type=\"audio/ogg\"/></item>"
         "</channel></rss>\n",
         Form::kOther},
        {"other/xhtml",
         "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Clip</title></head><body>"
         "<video src=\"clip.webm\" controls=\"controls\"><track kind=\"captions\" src=\"clip.vtt\" srclang=\"en\" "
         "label=\"English\"/></video></body></html>\n",
         Form::kOther},
        {"other/note",
         "Notes on the old mix files: the <Brevlin> root holds a <global> element with the tempo, then one "
         "<track> element per track, each holding <cell> elements that name the loops. Close each </track>.\n",
         Form::kOther},
        {"other/svg",
         "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\">"
         "<g id=\"track\"><rect x=\"1\" y=\"1\" width=\"62\" height=\"62\" fill=\"#224\"/></g></svg>\n",
         Form::kOther},
        {"other/gpx",
         "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"logger\"><trk><name>Ridge</name><trkseg>"
         "<trkpt lat=\"46.5\" lon=\"7.9\"><ele>2100</ele></trkpt></trkseg></trk></gpx>\n",
         Form::kOther},
        {"other/composer-document", composer, Form::kOther},
        // Texts the form's reader takes a setting or a track from, whose
        // first element is not the form's root.
        {"other/xspf-numbered",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">"
         "<trackList><track id=\"1\"><location>file:///music/one.ogg</location></track><track id=\"2\">"
         "<location>file:///music/two.ogg</location></track></trackList></playlist>\n",
         Form::kOther},
        {"other/rss-numbered",
         "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><item><title>Night take</title><track id=\"1\">Night"
         "</track></item></channel></rss>\n",
         Form::kOther},
        {"other/catalogue",
         "<?xml version=\"1.0\"?>\n<metadata><release id=\"7\"><medium-list><medium><track-list count=\"2\">"
         "<track id=\"1\"><position>1</position><title>Intro</title></track><track id=\"2\"><position>2</position>"
         "</track></track-list></medium></medium-list></release></metadata>\n",
         Form::kOther},
        {"other/music-project",
         "<?xml version=\"1.0\"?>\n<project version=\"4\"><global tempo=\"128\" root=\"A\"/><tracks>"
         "<track id=\"0\" volume=\"0.8\" pan=\"0.5\"><clip file=\"drums.wav\"/></track></tracks></project>\n",
         Form::kOther},
        {"other/global-attribute", "<settings><global tempo=\"120\" lock=\"1\"/></settings>\n", Form::kOther},
        {"other/note-both-roots",
         "An older mix starts with <Brevlin> and ends with </Brevlin>; between them a <global tempo=\"120\"> "
         "element and one <track id=\"0\"> per track.\n",
         Form::kOther},
        {"other/bare-root", "<Brevlin/>", Form::kOther},
        {"other/playlist-8mb", older_mix_texts::Make(older_mix_texts::Kind::kPlaylist, 8u << 20), Form::kOther},
    };
}

// Every mix fixture of the project.
std::vector<Source> MixFixtures(KxContext* context)
{
    std::vector<Source> sources;
    const std::string root = GEMVANE_SOURCE_DIR;
    const auto folder = [&](const std::string& relative, const std::string& label) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(root + "/" + relative))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        for (const std::string& name : names)
        {
            const std::string bytes = ReadBytes(root + "/" + relative + "/" + name);
            sources.push_back({label + "/" + name, bytes, FormOf(bytes), bytes.size() > (512u << 10)});
        }
    };
    folder("tools/mixer_window/fixtures", "window");
    folder("tests/fuzz/corpus/mix_xml_fuzz", "mix_xml_fuzz");
    folder("tests/fuzz/corpus/mix_compact_fuzz", "mix_compact_fuzz");
    folder("tests/fuzz/corpus/mix_link_fuzz", "mix_link_fuzz");
    int32_t n = 0;
    unsigned char* shipped = context->GetFileSystem()->ReadFile(kShippedMix, &n);
    const std::string bytes(reinterpret_cast<const char*>(shipped), shipped ? static_cast<size_t>(n) : 0);
    KxFree(shipped);
    sources.push_back({"shipped/Example-DedizIvori1-B.brevlin", bytes, FormOf(bytes)});
    return sources;
}

class MixReadingTable : public MixFormsTest
{
public:
    // The open mix as the autosave would write it, with its path.
    std::string OpenMixAsSaved()
    {
        KxStream_ReadWrite_Memory* out = KxCreateMemoryStream(0);
        app->WriteMixArchive(app->GetMixPath().GetText(), out, true);
        int32_t n = 0;
        char* text = out->CopyContents(&n);
        std::string link(text ? text : "", text ? static_cast<size_t>(n) : 0);
        KxFree(text);
        out->Release();
        return std::string(app->GetMixPath().GetText()) + "\n" + link;
    }

    // Opens bytes from the Open list; the result, and the opened mix's
    // compact text in signature.
    std::string Open(const std::string& bytes, std::string& signature, std::string& why)
    {
        // Values a read keeps from the mix before are the same for every row.
        S().tempo = KxTempo(100, 4, 4);
        S().rootName->Assign("C");
        const std::string before = OpenMixAsSaved();
        std::ofstream(world.Doc(std::string(kUserFolder) + "/Row.brevlin"), std::ios::binary | std::ios::trunc)
            << bytes;
        app->ShowMessageAlert("", "");
        app->OpenListedMix((std::string(kUserFolder) + "/Row.brevlin").c_str());
        const std::string heading = app->GetLastAlertHeading().GetText();
        const std::string message = app->GetLastListAlert().GetText();
        signature.clear();
        why.clear();
        if (heading == "The mix couldn't be loaded!")
        {
            if (OpenMixAsSaved() != before)
                why = "refused, but the open mix changed";
            return "refused";
        }
        KxString compact;
        app->BuildCompactMix(app->GetMixPath().GetText(), compact);
        signature = compact.GetText();
        if (heading == "Problem loading file" && message.rfind("Only the first part of", 0) == 0)
            return "partial";
        return "opened";
    }

    std::map<std::string, std::string> ExpectedTable()
    {
        std::map<std::string, std::string> table;
        std::ifstream in(std::string(GEMVANE_TEST_DATA) + "/mix_reading_table.txt");
        std::string line;
        while (std::getline(in, line))
        {
            if (line.empty() || line[0] == '#')
                continue;
            const size_t last = line.rfind(' ');
            table[line.substr(0, last)] = line.substr(last + 1);
        }
        return table;
    }
};
}  // namespace

TEST_F(MixReadingTable, EveryFixtureInEveryFormAsFilesComeOpensAsTheTableSays)
{
    std::filesystem::create_directories(world.Doc(kUserFolder));
    // The mix open before each row: one with effects and a root of its own.
    const std::string current = ReadBytes(std::string(GEMVANE_SOURCE_DIR) + "/tools/mixer_window/fixtures/Effects.brevlin");
    std::ofstream(world.Doc(std::string(kUserFolder) + "/Current.brevlin"), std::ios::binary) << current;
    app->OpenListedMix((std::string(kUserFolder) + "/Current.brevlin").c_str());
    ASSERT_STREQ("D", S().rootName->GetText());

    std::vector<std::pair<std::string, std::string>> results;  // row, result
    const auto run = [&](const std::string& form, const Source& source, bool mix) {
        std::string asIs;
        for (const Transformation& t : Transformations())
        {
            Changed changed;
            if (source.large && !std::strstr(" as-is crlf bom nul-64 ctrl-z no-declaration cut-50 ", (std::string(" ") + t.name + " ").c_str()))
                continue;
            if (!t.apply(source.bytes, source.form, changed))
                continue;
            const std::string bytes = form == "in-link" ? LinkOf(changed.bytes) : changed.bytes;
            const std::string row = form + " " + source.name + " " + t.name;
            std::string signature, why;
            std::string result = Open(bytes, signature, why);
            EXPECT_TRUE(why.empty()) << row << ": " << why;
            if (t.name == std::string("as-is"))
                asIs = signature;
            if (result == "opened")
            {
                // The row as it is, with the changed name where one was changed.
                const std::string expected =
                    changed.path.empty() ? asIs
                                         : ReplaceAll(asIs, KxJsonEscapeStd(changed.path.c_str()),
                                                      KxJsonEscapeStd(changed.newPath.c_str()));
                result = mix && !signature.empty() && signature == expected ? "whole" : "other";
            }
            results.emplace_back(row, result);
        }
    };
    std::vector<Source> mixes = MixFixtures(world.context.get());
    for (Source& large : LargeMixes())
        mixes.push_back(std::move(large));
    for (const Source& source : mixes)
    {
        run("as-file", source, true);
        if (source.form == Form::kXml || source.form == Form::kCompact)
            run("in-link", source, true);
    }
    for (const Source& source : NoMixes(world.context.get()))
        run("as-file", source, false);

    if (const char* out = std::getenv("GEMVANE_MIX_TABLE_OUT"))
    {
        std::ofstream file(out);
        for (const auto& r : results)
            file << r.first << " " << r.second << "\n";
    }
    std::map<std::string, std::string> expected = ExpectedTable();
    ASSERT_FALSE(expected.empty()) << "the table of expected results is missing";
    for (const auto& r : results)
    {
        const auto found = expected.find(r.first);
        if (found == expected.end())
        {
            ADD_FAILURE() << r.first << ": " << r.second << ", a row the table does not hold";
            continue;
        }
        EXPECT_EQ(found->second, r.second) << r.first;
        expected.erase(found);
    }
    for (const auto& left : expected)
        ADD_FAILURE() << left.first << ": in the table, but no such row was run";
    // Texts that are no mix never open.
    for (const auto& r : results)
        if (r.first.find(" other/") != std::string::npos)
        {
            EXPECT_EQ("refused", r.second) << r.first;
        }
}
}  // namespace mix_reading_table_test
