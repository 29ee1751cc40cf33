// Time per call of the work done on every key of the entry row: the full
// geometry of a pair of locators and the prefix prediction of a call.
#include "entry/locator.h"
#include "entry/prefixes.h"

#include <chrono>
#include <cstdio>

using namespace quill;

namespace {

// Times `rounds` calls of f with the steady clock and prints the mean, so 200,000 calls taking 40
// ms print 200.0 ns per call.
template <typename F> void measure(const char *name, int rounds, F &&f) {
    const auto start = std::chrono::steady_clock::now();
    // Each call's result is added here and printed as sink % 10, so every result is used by the
    // output.
    long sink = 0;
    for (int i = 0; i < rounds; ++i)
        sink += f(i);
    const auto ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-28s %10.1f ns per call  (%ld)\n", name, ns / rounds, sink % 10);
}

} // namespace

int main() {
    const QString stations[] = {QStringLiteral("JO00AA"), QStringLiteral("IO90AA"),
                                QStringLiteral("KN99XX"), QStringLiteral("KO00AB"),
                                QStringLiteral("KM17UX"), QStringLiteral("KP20LE"),
                                QStringLiteral("IN80DK"), QStringLiteral("KO00AA")};
    // The parse results are dereferenced unchecked, so every locator text here must parse.
    const auto own = *locator::parse(u"KO00AA");
    // Parsed once up front, so the Locator overloads below are timed without any text parsing.
    locator::Locator parsed[8];
    for (int i = 0; i < 8; ++i)
        parsed[i] = *locator::parse(stations[i]);

    // i % 8 cycles the calls through all eight stations in turn, the own square KO00AA among them.
    measure("compute(text, text)", 200000,
            [&](int i) { return locator::compute(u"KO00AA", stations[i % 8]).qrbText.size(); });
    measure("compute(Locator, Locator)", 200000,
            [&](int i) { return locator::compute(own, parsed[i % 8]).qtfDegrees; });
    measure("qrbKmRounded", 200000,
            [&](int i) { return locator::qrbKmRounded(own, parsed[i % 8]); });

    const QString calls[] = {QStringLiteral("UR5CAB"), QStringLiteral("RA3AXX"),
                             QStringLiteral("DL1ABC"), QStringLiteral("G4ABC"),
                             QStringLiteral("4U1ITU"), QStringLiteral("SM5ABC"),
                             QStringLiteral("OH2ABC"), QStringLiteral("C31AB")};
    measure("prefixes::predict", 200000, [&](int i) {
        const auto p = prefixes::predict(calls[i % 8]);
        return p ? long(p->size()) : 0L;
    });
    // The Boxes are built inside the lambda, so their construction counts in the time; a call
    // without a focus counts as Edit6.
    measure("prefixes::serialFocus", 200000, [&](int i) {
        const locator::Boxes b{"J", "N", "", "", "", ""};
        return long(prefixes::serialFocus(true, u"123", calls[i % 8], b)
                        .value_or(locator::LocatorBox::Edit6));
    });
    return 0;
}
