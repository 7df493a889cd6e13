// make_tunes: writes the game's tunes (game/audio/tunes.cpp) as Standard MIDI Files, for anyone
// who wants to hear them in another player or edit them there. scripts/make_tunes runs it into
// assets/music; a test fails when the files there and the songs in the code part ways.
#include <cstdio>
#include <fstream>
#include <string>

#include "game/audio/tunes.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_tunes DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::pair<const char*, sw::MidiSong> songs[] = {{"menu.mid", sw::game::menuTune()},
                                                          {"gameplay.mid", sw::game::gameplayTune()}};
    for (const auto& [file, song] : songs) {
        const std::vector<uint8_t> bytes = sw::toSmf(song);
        const std::string path = dir + "/" + file;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
            std::fprintf(stderr, "make_tunes: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s: %zu bytes, %.1f s\n", path.c_str(), bytes.size(), song.lengthSeconds());
    }
    return 0;
}
