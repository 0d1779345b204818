/*
 * Sets each later survey against the first: the change in mean, 85th percentile and share over one
 * limit, a significance test for each, and sentences on how the surveys differ. compareStudies
 * drives it: it refuses unusable input, recounts every study against the one limit, then tests
 * each later study from figures already computed, without reading vehicles again. The mean's test
 * takes its p-value from Student's t through the incomplete beta function; the other two take
 * theirs from the normal distribution. A test that the data cannot support comes back as nothing,
 * and that is passed on as it is. The functions share no changing state, only the two constants
 * below.
 */
#include "stats/spot_compare.h"

#include "stats/spot_tables.h"

#include <cmath>
#include <limits>
#include <tuple>

namespace vimbel {

namespace {

// Goes together with kNormal975 and the 0.975 in welchInterval: change one alone and an interval
// may hold 0 while its test says significant.
constexpr double kSignificance = 0.05;
// The standard normal quantile of 97.5 %: a two-sided 95 % interval.
constexpr double kNormal975 = 1.959963984540054;

// The continued fraction of the incomplete beta function, evaluated by the
// modified Lentz method.
double betaFraction(double a, double b, double x) {
    constexpr int kMaxTerms = 300;
    constexpr double kEpsilon = 1e-15;
    // Takes the place of a denominator that comes out at nearly 0, so that the next division stays
    // finite.
    constexpr double kTiny = 1e-300;
    const double qab = a + b;
    const double qap = a + 1.0;
    const double qam = a - 1.0;
    double c = 1.0;
    // The fraction's first coefficient is worked in here, which is why the loop can start at m = 1
    // with a full pair.
    double d = 1.0 - qab * x / qap;
    if (std::fabs(d) < kTiny) {
        d = kTiny;
    }
    d = 1.0 / d;
    double h = d;
    for (int m = 1; m <= kMaxTerms; ++m) {
        const int m2 = 2 * m;
        // Each round takes two coefficients, the even one here and the odd one below; h is
        // multiplied by the factor of each.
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
        // A factor of 1 leaves h as it was, so the fraction has settled.
        if (std::fabs(step - 1.0) < kEpsilon) {
            break;
        }
    }
    return h;
}

// Two-sided p-value of a t statistic: I_{df/(df+t^2)}(df/2, 1/2).
double twoSidedT(double t, double df) {
    // t = 0 gives x = 1 and so p = 1; as t grows in either direction x falls towards 0, and p with
    // it. The sign of t is lost in the square.
    return regularizedIncompleteBeta(df / 2.0, 0.5, df / (df + t * t));
}

// erfc gives both tails at once, so a tiny p-value keeps its digits where 1 - normalCdf(z) would
// round to 0. A z of 1.96 or -1.96 gives about 0.05.
double twoSidedZ(double z) {
    return std::erfc(std::fabs(z) / std::sqrt(2.0));
}

// The filters compared field by field without naming them, so that a filter
// the study gains is compared as soon as it is there: the fields are counted
// by how many values the struct can be braced from, then bound in order.
struct AnyField {
    // Turns into whatever type the field at its place has. The const&& lets only a temporary
    // convert, which is how fieldCountOf makes it.
    template <typename T>
    operator T&() const&& noexcept;  // never called: only asked about
};

// Adds one AnyField at a time until the braces no longer compile: with two fields, one and two
// values are accepted and three are not, so the answer is 2. T must be an aggregate, and a plain C
// array in it would count once per element and no longer match the bindings in fieldsOf.
template <typename T, typename... Fields>
constexpr std::size_t fieldCountOf() {
    if constexpr (requires { T{Fields{}..., AnyField{}}; }) {
        return fieldCountOf<T, Fields..., AnyField>();
    } else {
        return sizeof...(Fields);
    }
}

// A structured binding needs its names written out, hence one branch per count. The tuple holds
// references into v, so v must outlive it.
template <typename T>
auto fieldsOf(const T& v) {
    constexpr std::size_t n = fieldCountOf<T>();
    // The last branch takes 12 fields by elimination, so a 13th needs a condition there as well as
    // a new branch and a higher bound.
    static_assert(n >= 1 && n <= 12, "fieldsOf takes 1 to 12 fields; add a line below");
    if constexpr (n == 1) {
        const auto& [a] = v;
        return std::tie(a);
    } else if constexpr (n == 2) {
        const auto& [a, b] = v;
        return std::tie(a, b);
    } else if constexpr (n == 3) {
        const auto& [a, b, c] = v;
        return std::tie(a, b, c);
    } else if constexpr (n == 4) {
        const auto& [a, b, c, d] = v;
        return std::tie(a, b, c, d);
    } else if constexpr (n == 5) {
        const auto& [a, b, c, d, e] = v;
        return std::tie(a, b, c, d, e);
    } else if constexpr (n == 6) {
        const auto& [a, b, c, d, e, f] = v;
        return std::tie(a, b, c, d, e, f);
    } else if constexpr (n == 7) {
        const auto& [a, b, c, d, e, f, g] = v;
        return std::tie(a, b, c, d, e, f, g);
    } else if constexpr (n == 8) {
        const auto& [a, b, c, d, e, f, g, h] = v;
        return std::tie(a, b, c, d, e, f, g, h);
    } else if constexpr (n == 9) {
        const auto& [a, b, c, d, e, f, g, h, i] = v;
        return std::tie(a, b, c, d, e, f, g, h, i);
    } else if constexpr (n == 10) {
        const auto& [a, b, c, d, e, f, g, h, i, j] = v;
        return std::tie(a, b, c, d, e, f, g, h, i, j);
    } else if constexpr (n == 11) {
        const auto& [a, b, c, d, e, f, g, h, i, j, k] = v;
        return std::tie(a, b, c, d, e, f, g, h, i, j, k);
    } else {
        const auto& [a, b, c, d, e, f, g, h, i, j, k, l] = v;
        return std::tie(a, b, c, d, e, f, g, h, i, j, k, l);
    }
}

// A filter left unset and one set to what counts every vehicle (a minimum
// headway of 0) are alike.
template <typename T>
bool sameFilter(const std::optional<T>& a, const std::optional<T>& b) {
    // Unset reads as 0, so unset and 0 match while unset and 5 differ. Optionals of other types
    // match only when both are unset or both hold equal values.
    if constexpr (std::is_arithmetic_v<T>) {
        return a.value_or(T{}) == b.value_or(T{});
    } else {
        return a == b;
    }
}
// For fields that are not optional; for an optional the overload above is the more specialized and
// is chosen.
template <typename T>
bool sameFilter(const T& a, const T& b) {
    return a == b;
}

// Pairs the fields by position and stops at the first pair that differs. Every field takes part,
// so a new one in SpotFilters can raise the warning without a change here.
bool sameFilters(const SpotFilters& a, const SpotFilters& b) {
    return std::apply(
        [&](const auto&... left) {
            return std::apply(
                [&](const auto&... right) { return (sameFilter(left, right) && ...); },
                fieldsOf(b));
        },
        fieldsOf(a));
}

// The filters of a study as its notes state them, one text each.
QStringList filterTexts(const SpotSpeedStudy& study) {
    // Relies on the second note being the filters, written as a label, a colon and texts parted by
    // ", ". With fewer notes value(1) is empty and so is the list; without a colon indexOf gives
    // -1 and nothing is removed.
    QString line = studyNotes(study).value(1);
    line.remove(0, line.indexOf(u':') + 1);
    QStringList texts = line.split(QStringLiteral(", "), Qt::SkipEmptyParts);
    // The first text still has the space that followed the colon; left there, it would not match
    // the same text further along in the other study's list.
    for (QString& text : texts) {
        text = text.trimmed();
    }
    return texts;
}

// What sets the filters of the later study apart from the first's: the
// texts each has that the other has not, or all of them when their texts
// are alike.
QString filterDifference(const SpotSpeedStudy& first, const SpotSpeedStudy& later) {
    const QStringList a = filterTexts(first);
    const QStringList b = filterTexts(later);
    QStringList onlyA;
    QStringList onlyB;
    for (const QString& text : a) {
        if (!b.contains(text)) {
            onlyA << text;
        }
    }
    for (const QString& text : b) {
        if (!a.contains(text)) {
            onlyB << text;
        }
    }
    // The fields differ but the notes do not show it; without this both sides would read "without
    // it".
    if (onlyA.isEmpty() && onlyB.isEmpty()) {
        onlyA = a;
        onlyB = b;
    }
    const auto side = [](const QStringList& texts) {
        return texts.isEmpty() ? QStringLiteral("without it") : texts.join(QStringLiteral(", "));
    };
    // One arg call fills all the places at once, so a percent sign and digit inside a batch number
    // or text is not taken for a place.
    return QStringLiteral("Different filters: %1 %2; %3 %4.")
        .arg(first.batchNumber, side(onlyA), later.batchNumber, side(onlyB));
}

// A place or direction as typed, with spaces and letter case set aside.
bool sameSiteText(const QString& a, const QString& b) {
    // " Main  St" and "main st" are alike. Two empty texts are alike too, so a place neither
    // survey gives raises no warning.
    return a.simplified().compare(b.simplified(), Qt::CaseInsensitive) == 0;
}

QString quotedOrNone(const QString& text) {
    const QString shown = text.simplified();
    return shown.isEmpty() ? QStringLiteral("none given") : u'"' + shown + u'"';
}

// The warnings of one later survey against the first.
QStringList warningsOf(const SpotSpeedStudy& first, const SpotSpeedStudy& later,
                       const HeaderRow* firstHeader, const HeaderRow* laterHeader,
                       const SpotComparison& comparison) {
    QStringList warnings;
    if (firstHeader != nullptr && laterHeader != nullptr) {
        if (!sameSiteText(firstHeader->location, laterHeader->location)) {
            warnings << QStringLiteral("Different locations: %1 at %2, %3 at %4.")
                            .arg(first.batchNumber, quotedOrNone(firstHeader->location),
                                 later.batchNumber, quotedOrNone(laterHeader->location));
        }
        if (!sameSiteText(firstHeader->direction, laterHeader->direction)) {
            warnings << QStringLiteral("Different directions: %1 %2, %3 %4.")
                            .arg(first.batchNumber, quotedOrNone(firstHeader->direction),
                                 later.batchNumber, quotedOrNone(laterHeader->direction));
        }
    }
    // The unit is named once for both surveys because compareStudies has refused mixed units by
    // now; it must also have set comparison.limit before calling.
    if (first.postedLimit != later.postedLimit) {
        warnings << QStringLiteral("Different posted limits: %1 %2 %3, %4 %5 %3; over the limit "
                                   "here means faster than %6 %3 for both.")
                        .arg(first.batchNumber, QString::number(first.postedLimit), first.unit,
                             later.batchNumber, QString::number(later.postedLimit),
                             QString::number(comparison.limit));
    }
    // Decided on the fields, not on the texts of the notes, which only supply the wording.
    if (!sameFilters(first.filters, later.filters)) {
        warnings << filterDifference(first, later);
    }
    if (first.corrections.angle != later.corrections.angle) {
        const auto angle = [](const SpotSpeedStudy& s) {
            return s.corrections.angle == 0
                       ? QStringLiteral("no angle")
                       : QStringLiteral("%1°").arg(QString::number(s.corrections.angle, 'g', 4));
        };
        warnings << QStringLiteral("Different sign angles: %1 %2, %3 %4; each survey's speeds "
                                   "are corrected for its own.")
                        .arg(first.batchNumber, angle(first), later.batchNumber, angle(later));
    }
    // A zone in either survey is enough. With a zone limit of 20 and a comparison limit of 30, a
    // vehicle at 25 in zone hours is over the limit in its own study but not here.
    if (first.corrections.zone || later.corrections.zone) {
        const auto zone = [](const SpotSpeedStudy& s) {
            return s.corrections.zone
                       ? QStringLiteral("a school zone of %1 %2 %3")
                             .arg(QString::number(s.corrections.zone->limit), s.unit,
                                  zoneHoursText(s.corrections.zone->periods))
                       : QStringLiteral("no school zone");
        };
        // The comparison counts every vehicle against its one limit, so a
        // school zone is worth naming even when both surveys have the same.
        warnings << QStringLiteral("School zone: %1 %2, %3 %4; over the limit here means faster "
                                   "than %5 %6 at every hour.")
                        .arg(first.batchNumber, zone(first), later.batchNumber, zone(later),
                             QString::number(comparison.limit), first.unit);
    }
    return warnings;
}

}  // namespace

double normalCdf(double z) {
    return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

// The two ends are answered at once because the logarithms below would be infinite there;
// twoSidedT reaches x = 1 whenever t is 0.
double regularizedIncompleteBeta(double a, double b, double x) {
    if (x <= 0.0) {
        return 0.0;
    }
    if (x >= 1.0) {
        return 1.0;
    }
    // Worked in logarithms because the gamma function itself overflows a double a little above
    // 171, which a few hundred degrees of freedom would reach.
    const double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) +
                                  a * std::log(x) + b * std::log1p(-x));
    // The fraction converges quickly on the side of the mean; the other side
    // comes from the symmetry I_x(a, b) = 1 - I_{1-x}(b, a).
    if (x < (a + 1.0) / (a + b + 2.0)) {
        return front * betaFraction(a, b, x) / a;
    }
    return 1.0 - front * betaFraction(b, a, 1.0 - x) / b;
}

// Half the two-sided p-value is the tail beyond |t|; the sign of t tells which side it lies on. At
// t = 0 both forms give 0.5.
double studentTCdf(double t, double df) {
    const double tail = 0.5 * twoSidedT(t, df);
    return t >= 0 ? 1.0 - tail : tail;
}

double studentTQuantile(double p, double df) {
    // Written as negations so that a NaN is caught too.
    if (!(p > 0.0 && p < 1.0) || !(df > 0.0)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (p < 0.5) {
        // The distribution is symmetric about 0. From here on p is at least 0.5, so the answer is
        // not negative and 0 can serve as the lower end.
        return -studentTQuantile(1.0 - p, df);
    }
    // The cdf rises with t: halve a bracket that holds it until it is as
    // narrow as a double allows.
    double low = 0.0;
    double high = 1.0;
    // Doubles until the answer is inside: for p = 0.975 and df = 1 it is about 12.7, so high goes
    // 1, 2, 4, 8, 16. The cap ends the search should the cdf never reach p.
    while (studentTCdf(high, df) < p && high < 1e300) {
        high *= 2.0;
    }
    // The width is judged relative to high above 1 and absolutely below it, since a fixed width
    // could be finer than large doubles can tell apart.
    for (int i = 0; i < 200 && high - low > 1e-13 * std::max(1.0, high); ++i) {
        const double mid = 0.5 * (low + high);
        (studentTCdf(mid, df) < p ? low : high) = mid;
    }
    return 0.5 * (low + high);
}

std::optional<SignificanceTest> welchTest(double mean1, double sd1, qint64 n1, double mean2,
                                          double sd2, qint64 n2) {
    // Each side's count less one is a divisor below.
    if (n1 < 2 || n2 < 2) {
        return std::nullopt;
    }
    const double v1 = sd1 * sd1 / double(n1);
    const double v2 = sd2 * sd2 / double(n2);
    const double variance = v1 + v2;
    // One side may have no spread: with sd1 = 0 the degrees of freedom come down to n2 - 1. Only
    // with no spread on both sides is there nothing to divide by.
    if (!(variance > 0.0)) {
        return std::nullopt;
    }
    SignificanceTest test;
    // Positive when the later mean is higher. Means of 30 and 32, both with sd 5 and 100 vehicles,
    // give a variance of 0.5, t = 2.83 and 198 degrees of freedom.
    test.statistic = (mean2 - mean1) / std::sqrt(variance);
    test.degreesOfFreedom =
        variance * variance / (v1 * v1 / double(n1 - 1) + v2 * v2 / double(n2 - 1));
    test.pValue = twoSidedT(test.statistic, test.degreesOfFreedom);
    test.significant = test.pValue < kSignificance;
    return test;
}

// Uses the test's own degrees of freedom and standard error, so the interval leaves out 0 when the
// test is significant, rounding aside. Means of 30 and 32 with sd 5 and 100 vehicles each give
// about 0.61 to 3.39.
std::optional<ConfidenceInterval> welchInterval(double mean1, double sd1, qint64 n1, double mean2,
                                                double sd2, qint64 n2) {
    const std::optional<SignificanceTest> test = welchTest(mean1, sd1, n1, mean2, sd2, n2);
    if (!test) {
        return std::nullopt;
    }
    const double error = std::sqrt(sd1 * sd1 / double(n1) + sd2 * sd2 / double(n2));
    const double reach = studentTQuantile(0.975, test->degreesOfFreedom) * error;
    const double change = mean2 - mean1;
    return ConfidenceInterval{change - reach, change + reach};
}

// n must be above 0, which p85ChangeTest checks before it calls. An sd of 5 over 100 vehicles
// gives about 0.62.
double p85StandardError(double sd, qint64 n) {
    constexpr double u = 1.04;
    return sd * std::sqrt((2.0 + u * u) / (2.0 * double(n)));
}

std::optional<PercentileChangeTest> p85ChangeTest(double p85First, double sd1, qint64 n1,
                                                  double p85Later, double sd2, qint64 n2) {
    if (n1 < 2 || n2 < 2) {
        return std::nullopt;
    }
    const double se1 = p85StandardError(sd1, n1);
    const double se2 = p85StandardError(sd2, n2);
    const double error = std::sqrt(se1 * se1 + se2 * se2);
    if (!(error > 0.0)) {
        return std::nullopt;
    }
    const double change = p85Later - p85First;
    PercentileChangeTest result;
    result.standardError = error;
    // A z test, so degreesOfFreedom keeps its 0. With a standard error of 0.62 on each side the
    // joint error is 0.88, and a change of 2 gives z = 2.28, which is significant.
    result.test.statistic = change / error;
    result.test.pValue = twoSidedZ(result.test.statistic);
    result.test.significant = result.test.pValue < kSignificance;
    result.interval = {change - kNormal975 * error, change + kNormal975 * error};
    return result;
}

std::optional<SignificanceTest> twoProportionTest(qint64 hits1, qint64 n1, qint64 hits2,
                                                  qint64 n2) {
    if (n1 <= 0 || n2 <= 0) {
        return std::nullopt;
    }
    // Both sides are taken as one share, as if nothing had changed. 40 of 100 against 55 of 100
    // pools to 0.475, and z = 0.15 / 0.0706 = 2.12 with p about 0.03.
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

QString comparisonLimitText(const SpotComparison& comparison) {
    // front() must not be called on an empty vector.
    if (comparison.studies.empty()) {
        return QString();
    }
    const SpotSpeedStudy& first = comparison.studies.front();
    return QStringLiteral("Over the limit: faster than %1 %2, %3")
        .arg(QString::number(comparison.limit), first.unit,
             comparison.limitGiven
                 ? QStringLiteral("the limit asked for")
                 : QStringLiteral("the posted limit of %1").arg(first.batchNumber));
}

SpotComparison compareStudies(std::vector<SpotSpeedStudy> studies,
                              const ComparisonOptions& options) {
    if (studies.size() < 2) {
        throw StudyRefused(QStringLiteral("A comparison needs two or more surveys"));
    }
    // All studies are checked before any figure is worked out, so a refusal leaves no partial
    // result; the loops below read study.all without asking again.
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
    if (options.limit && *options.limit < 0) {
        throw StudyRefused(QStringLiteral("The limit of a comparison is a speed of 0 or more"));
    }
    SpotComparison comparison;
    comparison.limitGiven = options.limit.has_value();
    comparison.limit = options.limit.value_or(studies.front().postedLimit);
    // Every study counted again against the one limit, as the study counts
    // its own: from its speed counts.
    for (const SpotSpeedStudy& study : studies) {
        const SpeedFigures& f = *study.all;
        // The speed counts are readings before correction, so the study's own factor has to go
        // with them. No zone is passed, which holds every hour to the same limit; entry 0 is the
        // one with no margin.
        comparison.overLimit.push_back(
            speedFiguresOf(f.speedCounts, study.unit, comparison.limit, study.binWidth,
                           f.speedFactor)
                .overLimit[0]);
    }
    const SpeedFigures& first = *studies.front().all;
    const OverLimit& firstOver = comparison.overLimit.front();
    for (size_t i = 1; i < studies.size(); ++i) {
        const SpeedFigures& later = *studies[i].all;
        const OverLimit& laterOver = comparison.overLimit[i];
        // A study of a single vehicle has no standard deviation. The 0 put in its place decides
        // nothing, as both tests that take it refuse fewer than two vehicles.
        const double sd1 = first.standardDeviation.value_or(0);
        const double sd2 = later.standardDeviation.value_or(0);
        StudyChange change;
        change.batchNumber = studies[i].batchNumber;
        change.meanChange = later.mean - first.mean;
        change.p85Change = later.p85 - first.p85;
        // In percentage points: from 40 % to 55 % is 15.
        change.overLimitChange = laterOver.percent - firstOver.percent;
        change.meanTest = welchTest(first.mean, sd1, first.count, later.mean, sd2, later.count);
        change.meanInterval =
            welchInterval(first.mean, sd1, first.count, later.mean, sd2, later.count);
        change.p85Test = p85ChangeTest(first.p85, sd1, first.count, later.p85, sd2, later.count);
        change.overLimitTest =
            twoProportionTest(firstOver.count, first.count, laterOver.count, later.count);
        comparison.changes.push_back(change);
        // Headers are matched to studies by position, so they are used only when there is one for
        // each; otherwise the warnings on place and direction are left out.
        const bool sites = options.headers.size() == studies.size();
        comparison.warnings << warningsOf(studies.front(), studies[i],
                                          sites ? &options.headers.front() : nullptr,
                                          sites ? &options.headers[i] : nullptr, comparison);
    }
    // Stays last: the loop above reads studies, and first refers into its first element.
    comparison.studies = std::move(studies);
    return comparison;
}

}  // namespace vimbel
