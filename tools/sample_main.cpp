// zxreel-sample PREFIX: writes the bundled sample film.
#include <cstdio>

#include "tools/SampleFilm.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zxreel-sample PREFIX   (writes PREFIX0000.bmp.. and PREFIX.wav)\n");
        return 2;
    }
    if (!zxreel::writeSampleFilm(argv[1])) {
        std::fprintf(stderr, "zxreel-sample: cannot write the film at %s\n", argv[1]);
        return 1;
    }
    return 0;
}
