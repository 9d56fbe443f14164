// zxreel-convert: the batch converter. It drives the same window model as the
// Qt window, as a user would: field texts, start-up, Start, timer ticks until
// the run stops. Given the same field texts it writes the same files.
#include <QImage>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/WindowModel.h"
#include "cli/Options.h"

using namespace zxreel;

int main(int argc, char** argv) {
    ConvertOptions opt;
    std::string err;
    const ParseResult pr = parseConvertOptions(argc, argv, opt, err);
    if (pr == ParseResult::Help) {
        std::cout << convertHelpText();
        return 0;
    }
    if (pr == ParseResult::Error) {
        std::cerr << "zxreel-convert: " << err << "\n(see zxreel-convert --help)\n";
        return 2;
    }
    return runConversion(opt, std::cout, std::cerr);
}
