// zxreel-convert-ref: the batch converter held to the plain kernels and the
// serial frame driver on one thread. Its streams are the measure the real
// converter is compared with.
#include <iostream>

#include "cli/Options.h"
#include "image/Simd.h"

using namespace zxreel;

int main(int argc, char** argv) {
    limitSimd(SimdLevel::Plain);
    ConvertOptions opt;
    opt.engine.driver = ConverterOptions::Driver::Serial;
    opt.engine.threads = 1;
    std::string err;
    const ParseResult pr = parseConvertOptions(argc, argv, opt, err);
    if (pr == ParseResult::Help) {
        std::cout << convertHelpText();
        return 0;
    }
    if (pr == ParseResult::Error) {
        std::cerr << "zxreel-convert-ref: " << err << "\n";
        return 2;
    }
    return runConversion(opt, std::cout, std::cerr);
}
