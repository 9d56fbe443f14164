// zxreel-sample PREFIX: writes the bundled sample film.
#include <cstdio>
#include <string>

#include "tools/SampleFilm.h"

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: zxreel-sample PREFIX   (writes PREFIX0000.bmp.. and PREFIX.wav)\n");
        return argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") ? 0 : 2;
    }
    if (!zxreel::writeSampleFilm(argv[1])) {
        std::fprintf(stderr, "zxreel-sample: cannot write the film at %s\n", argv[1]);
        return 1;
    }
    return 0;
}
