// Writes the control gadgets' images into the generic skin of the built-in
// archive source, or checks that the committed ones are what it draws.
//
//   gemvane_control_art ROOT          writes ROOT/quenvar/brevlin/skins/generic/...
//   gemvane_control_art --check ROOT  answers 1 when a file there differs or is missing
#include <cstdio>
#include <string>

#include "tools/control_art/ControlArt.h"

int main(int argc, char** argv)
{
    const bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (argc != 2 && !check)
    {
        std::fprintf(stderr, "usage: gemvane_control_art [--check] ROOT\n");
        return 2;
    }
    const juce::File root(juce::File::getCurrentWorkingDirectory().getChildFile(argv[argc - 1]));
    ControlArtList images;
    DrawControlArt(images);
    int problems = 0;
    for (const auto& art : images)
    {
        juce::MemoryBlock bytes;
        {
            juce::MemoryOutputStream stream(bytes, false);
            if (!juce::PNGImageFormat().writeImageToStream(art.second, stream))
            {
                std::fprintf(stderr, "cannot encode %s\n", art.first.c_str());
                ++problems;
                continue;
            }
        }
        const juce::File file = root.getChildFile(juce::String("quenvar/brevlin/skins/generic/") + art.first);
        if (check)
        {
            juce::MemoryBlock existing;
            if (!file.loadFileAsData(existing) || existing != bytes)
            {
                std::fprintf(stderr, "%s differs from what gemvane_control_art draws; run it on %s\n",
                             file.getFullPathName().toRawUTF8(), argv[argc - 1]);
                ++problems;
            }
            continue;
        }
        if (!file.getParentDirectory().createDirectory() || !file.replaceWithData(bytes.getData(), bytes.getSize()))
        {
            std::fprintf(stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
            ++problems;
        }
    }
    if (problems == 0) std::printf("%d images %s\n", static_cast<int>(images.size()), check ? "match" : "written");
    return problems == 0 ? 0 : 1;
}
