#include "decoder/Quality.h"

#include <algorithm>
#include <cmath>

namespace zxreel {

namespace {

constexpr int kChannels = 3;
constexpr size_t kValues = static_cast<size_t>(kScreenWidth) * kScreenHeight * kChannels;

std::vector<double> kernelOf(double sigma) {
    const int radius = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
    std::vector<double> k(2 * radius + 1);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += k[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
    for (double& w : k) w /= sum;
    return k;
}

}  // namespace

double meanSquaredError(const Picture& a, const Picture& b) {
    uint64_t sum = 0;
    for (size_t i = 0; i < kValues; ++i) {
        const int d = a.px[i] - b.px[i];
        sum += static_cast<uint64_t>(d * d);
    }
    return static_cast<double>(sum) / static_cast<double>(kValues);
}

double meanSquaredError(const BlurredPicture& a, const BlurredPicture& b) {
    const size_t n = std::min(a.size(), b.size());
    if (n == 0) return 0;
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const double d = a[i] - b[i];
        sum += d * d;
    }
    return sum / static_cast<double>(n);
}

double psnrOfMse(double mse) {
    if (!(mse > 0)) return kPsnrOfEqualPictures;
    return std::min(kPsnrOfEqualPictures, 10 * std::log10(255.0 * 255.0 / mse));
}

double psnr(const Picture& a, const Picture& b) { return psnrOfMse(meanSquaredError(a, b)); }

BlurredPicture gaussianBlur(const Picture& p, double sigma) {
    BlurredPicture across(kValues), out(kValues);
    if (!(sigma > 0)) {
        for (size_t i = 0; i < kValues; ++i) out[i] = p.px[i];
        return out;
    }
    const std::vector<double> k = kernelOf(sigma);
    const int radius = static_cast<int>(k.size() / 2);
    auto at = [](int x, int y, int c) { return (static_cast<size_t>(y) * kScreenWidth + x) * kChannels + c; };
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            for (int c = 0; c < kChannels; ++c) {
                double s = 0;
                for (int i = -radius; i <= radius; ++i)
                    s += k[i + radius] * p.px[at(std::clamp(x + i, 0, kScreenWidth - 1), y, c)];
                across[at(x, y, c)] = s;
            }
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            for (int c = 0; c < kChannels; ++c) {
                double s = 0;
                for (int i = -radius; i <= radius; ++i)
                    s += k[i + radius] * across[at(x, std::clamp(y + i, 0, kScreenHeight - 1), c)];
                out[at(x, y, c)] = s;
            }
    return out;
}

double blurredPsnr(const Picture& a, const Picture& b, double sigma) {
    return psnrOfMse(meanSquaredError(gaussianBlur(a, sigma), gaussianBlur(b, sigma)));
}

QualityReference::QualityReference(const Picture& source) : source_(source), blurred_(gaussianBlur(source)) {}

PictureQuality QualityReference::measure(const Picture& shown) const {
    return {psnr(shown, source_), psnrOfMse(meanSquaredError(gaussianBlur(shown), blurred_))};
}

PictureQuality measureQuality(const Picture& shown, const Picture& source) {
    return QualityReference(source).measure(shown);
}

}  // namespace zxreel
