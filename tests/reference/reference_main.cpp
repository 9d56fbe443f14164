// zxreel-convert-ref: the batch converter held to the plain kernels and the
// serial frame driver on one thread. Its streams are the measure the real
// converter is compared with.
#include "cli/Options.h"
#include "image/Simd.h"

int main(int argc, char** argv) {
    using namespace zxreel;
    limitSimd(SimdLevel::Plain);
    ConvertOptions opt;
    opt.engine.driver = ConverterOptions::Driver::Serial;
    opt.engine.threads = 1;
    return convertMain(argc, argv, "zxreel-convert-ref", opt);
}
