#include "stats/spot_compare.h"

#include <cmath>
#include <limits>

namespace vimbel {

namespace {

constexpr double kSignificance = 0.05;

// The continued fraction of the incomplete beta function, evaluated by the
// modified Lentz method.
double betaFraction(double a, double b, double x) {
    constexpr int kMaxTerms = 300;
    constexpr double kEpsilon = 1e-15;
    constexpr double kTiny = 1e-300;
    const double qab = a + b;
    const double qap = a + 1.0;
    const double qam = a - 1.0;
    double c = 1.0;
    double d = 1.0 - qab * x / qap;
    if (std::fabs(d) < kTiny) {
        d = kTiny;
    }
    d = 1.0 / d;
    double h = d;
    for (int m = 1; m <= kMaxTerms; ++m) {
        const int m2 = 2 * m;
        double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
        d = 1.0 + aa * d;
        d = std::fabs(d) < kTiny ? kTiny : d;
        c = 1.0 + aa / c;
        c = std::fabs(c) < kTiny ? kTiny : c;
        d = 1.0 / d;
        h *= d * c;
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
        d = 1.0 + aa * d;
        d = std::fabs(d) < kTiny ? kTiny : d;
        c = 1.0 + aa / c;
        c = std::fabs(c) < kTiny ? kTiny : c;
        d = 1.0 / d;
        const double step = d * c;
        h *= step;
        if (std::fabs(step - 1.0) < kEpsilon) {
            break;
        }
    }
    return h;
}

// Two-sided p-value of a t statistic: I_{df/(df+t^2)}(df/2, 1/2).
double twoSidedT(double t, double df) {
    return regularizedIncompleteBeta(df / 2.0, 0.5, df / (df + t * t));
}

double twoSidedZ(double z) {
    return std::erfc(std::fabs(z) / std::sqrt(2.0));
}

}  // namespace

double normalCdf(double z) {
    return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

double regularizedIncompleteBeta(double a, double b, double x) {
    if (x <= 0.0) {
        return 0.0;
    }
    if (x >= 1.0) {
        return 1.0;
    }
    const double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) +
                                  a * std::log(x) + b * std::log1p(-x));
    // The fraction converges quickly on the side of the mean; the other side
    // comes from the symmetry I_x(a, b) = 1 - I_{1-x}(b, a).
    if (x < (a + 1.0) / (a + b + 2.0)) {
        return front * betaFraction(a, b, x) / a;
    }
    return 1.0 - front * betaFraction(b, a, 1.0 - x) / b;
}

double studentTCdf(double t, double df) {
    const double tail = 0.5 * twoSidedT(t, df);
    return t >= 0 ? 1.0 - tail : tail;
}

std::optional<SignificanceTest> welchTest(double mean1, double sd1, qint64 n1, double mean2,
                                          double sd2, qint64 n2) {
    if (n1 < 2 || n2 < 2) {
        return std::nullopt;
    }
    const double v1 = sd1 * sd1 / double(n1);
    const double v2 = sd2 * sd2 / double(n2);
    const double variance = v1 + v2;
    if (!(variance > 0.0)) {
        return std::nullopt;
    }
    SignificanceTest test;
    test.statistic = (mean2 - mean1) / std::sqrt(variance);
    test.degreesOfFreedom =
        variance * variance / (v1 * v1 / double(n1 - 1) + v2 * v2 / double(n2 - 1));
    test.pValue = twoSidedT(test.statistic, test.degreesOfFreedom);
    test.significant = test.pValue < kSignificance;
    return test;
}

std::optional<SignificanceTest> twoProportionTest(qint64 hits1, qint64 n1, qint64 hits2,
                                                  qint64 n2) {
    if (n1 <= 0 || n2 <= 0) {
        return std::nullopt;
    }
    const double pooled = double(hits1 + hits2) / double(n1 + n2);
    const double variance = pooled * (1.0 - pooled) * (1.0 / double(n1) + 1.0 / double(n2));
    if (!(variance > 0.0)) {
        return std::nullopt;
    }
    SignificanceTest test;
    test.statistic =
        (double(hits2) / double(n2) - double(hits1) / double(n1)) / std::sqrt(variance);
    test.pValue = twoSidedZ(test.statistic);
    test.significant = test.pValue < kSignificance;
    return test;
}

SpotComparison compareStudies(std::vector<SpotSpeedStudy> studies) {
    if (studies.size() < 2) {
        throw StudyRefused(QStringLiteral("A comparison needs two or more surveys"));
    }
    for (const SpotSpeedStudy& study : studies) {
        if (study.empty()) {
            throw StudyRefused(study.batchNumber + QStringLiteral(": ") + noVehiclePassesMessage());
        }
        if (study.unit != studies.front().unit) {
            throw StudyRefused(
                QStringLiteral("The surveys %1 (%2) and %3 (%4) measure in different units")
                    .arg(studies.front().batchNumber, studies.front().unit, study.batchNumber,
                         study.unit));
        }
    }
    SpotComparison comparison;
    const SpeedFigures& first = *studies.front().all;
    for (size_t i = 1; i < studies.size(); ++i) {
        const SpeedFigures& later = *studies[i].all;
        StudyChange change;
        change.batchNumber = studies[i].batchNumber;
        change.meanChange = later.mean - first.mean;
        change.p85Change = later.p85 - first.p85;
        change.overLimitChange = later.overLimit[0].percent - first.overLimit[0].percent;
        change.meanTest = welchTest(first.mean, first.standardDeviation.value_or(0), first.count,
                                    later.mean, later.standardDeviation.value_or(0), later.count);
        change.overLimitTest = twoProportionTest(first.overLimit[0].count, first.count,
                                                 later.overLimit[0].count, later.count);
        comparison.changes.push_back(change);
    }
    comparison.studies = std::move(studies);
    return comparison;
}

}  // namespace vimbel
