#pragma once
// Large older XML mixes, as shared content makes them: a given number of
// bytes, the reader's whole bound of track and cell spans, padded with
// white space before the root closes. Header only: the benchmark builds it
// beside the build before too.
#include <cstddef>
#include <string>

namespace older_mix_texts
{
enum class Kind
{
    kPlain,      // tracks with a cell each
    kCellLess,   // tracks without cells
    kOddQuotes,  // every track's start tag holds a quote its ">" never ends
    kPlaylist,   // a playlist of numbered tracks: no mix
};

inline const char* Name(Kind kind)
{
    switch (kind)
    {
    case Kind::kPlain: return "plain";
    case Kind::kCellLess: return "cell-less";
    case Kind::kOddQuotes: return "odd-quotes";
    case Kind::kPlaylist: return "playlist";
    }
    return "";
}

// The text of `kind`, `bytes` long (at least its spans), with `spans` spans.
inline std::string Make(Kind kind, size_t bytes, int spans = 4096)
{
    std::string text = kind == Kind::kPlaylist
                           ? "<?xml version=\"1.0\"?>\n<playlist version=\"1\"><trackList>"
                           : "<?xml version=\"1.0\"?>\n<Brevlin><version value=\"3\"></version>"
                             "<global msmt=\"2\" tempo=\"97\" root=\"E\"></global>";
    const std::string end = kind == Kind::kPlaylist ? "</trackList></playlist>\n" : "</Brevlin>\n";
    for (int i = 0; i < spans; ++i)
    {
        const std::string id = std::to_string(i % 12);
        switch (kind)
        {
        case Kind::kPlain:
            text += "<track id=\"" + id + "\" midivol=\"90\" pan=\"30\"><cell id=\"" + std::to_string(i % 8) +
                    "\" file=\"quenvar/brevlin/paks/KX_A/a" + id + ".ogg\" type=\"0\"></cell></track>\n";
            ++i;
            break;
        case Kind::kCellLess: text += "<track id=\"" + id + "\" midivol=\"90\" pan=\"30\"></track>\n"; break;
        case Kind::kOddQuotes: text += "<track id=\"" + id + "\" \"</track>\"\n"; break;
        case Kind::kPlaylist:
            text += "<track id=\"" + std::to_string(i + 1) + "\"><location>file:///music/" + std::to_string(i) +
                    ".ogg</location><trackNum>" + std::to_string(i + 1) + "</trackNum></track>\n";
            break;
        }
    }
    if (text.size() + end.size() < bytes)
        text.append(bytes - text.size() - end.size(), ' ');
    return text + end;
}
}  // namespace older_mix_texts
