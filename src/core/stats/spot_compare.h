// Before and after: spot speed studies of two or more surveys side by side,
// each later one against the first, with the tests that tell a real change
// in the mean speed, the 85th percentile and the share over one stated limit
// from chance, and warnings where the surveys are not alike.
#pragma once

#include "stats/shown_survey.h"
#include "stats/spot_speed.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace vimbel {

// The standard normal distribution's P(Z <= z).
double normalCdf(double z);
// Student's t distribution's P(T <= t) with df degrees of freedom (df > 0).
double studentTCdf(double t, double df);
// The t with P(T <= t) = p (0 < p < 1) for df degrees of freedom.
double studentTQuantile(double p, double df);
// I_x(a, b), by its continued fraction.
double regularizedIncompleteBeta(double a, double b, double x);

// A two-sided test at 95 % confidence.
struct SignificanceTest {
    double statistic = 0;         // t or z
    double degreesOfFreedom = 0;  // the t test's (Welch-Satterthwaite); 0 for z
    double pValue = 1;
    bool significant = false;  // p < 0.05
};

// Welch's t test for a change in the mean; nothing when either side has
// fewer than two vehicles or neither side's speeds vary.
std::optional<SignificanceTest> welchTest(double mean1, double sd1, qint64 n1, double mean2,
                                          double sd2, qint64 n2);
// The two-proportion z test (pooled) for a change in a share; nothing when
// a side has no vehicle or the pooled share is 0 or 1.
std::optional<SignificanceTest> twoProportionTest(qint64 hits1, qint64 n1, qint64 hits2, qint64 n2);

// A 95 % confidence interval of a change.
struct ConfidenceInterval {
    double low = 0;
    double high = 0;
};

// The interval of the change in the mean that goes with welchTest: the
// change plus and less the t quantile of Welch's degrees of freedom times its
// standard error; nothing where welchTest gives nothing.
std::optional<ConfidenceInterval> welchInterval(double mean1, double sd1, qint64 n1, double mean2,
                                                double sd2, qint64 n2);

// The standard error of a measured 85th percentile of n vehicles whose
// speeds have the standard deviation sd: sd x sqrt((2 + U^2) / (2n)), U =
// 1.04, the error the study's sample size for the 85th percentile stands on.
double p85StandardError(double sd, qint64 n);

// The change in the 85th percentile (later less first) by a two-sided z
// test against the standard error sqrt(SE1^2 + SE2^2), with its interval.
struct PercentileChangeTest {
    SignificanceTest test;
    double standardError = 0;
    ConfidenceInterval interval;
};
// Nothing when a side has no standard deviation or neither varies.
std::optional<PercentileChangeTest> p85ChangeTest(double p85First, double sd1, qint64 n1,
                                                  double p85Later, double sd2, qint64 n2);

// A later survey against the first: later minus first, in the survey's
// unit (the share in percentage points).
struct StudyChange {
    QString batchNumber;
    double meanChange = 0;
    double p85Change = 0;
    double overLimitChange = 0;  // against the comparison's limit
    std::optional<SignificanceTest> meanTest;
    std::optional<ConfidenceInterval> meanInterval;
    std::optional<PercentileChangeTest> p85Test;
    std::optional<SignificanceTest> overLimitTest;
};

// What a comparison is asked for beside its studies.
struct ComparisonOptions {
    // The limit every "over the limit" figure is measured against; none
    // takes the first survey's posted limit.
    std::optional<qint64> limit;
    // The surveys' headers, in the studies' order, for the warnings on their
    // locations and directions; none leaves those out.
    std::vector<HeaderRow> headers;
};

struct SpotComparison {
    std::vector<SpotSpeedStudy> studies;  // the first is the one compared against
    std::vector<StudyChange> changes;     // one per later study, in order
    // The one limit of every over-limit figure, and whether it was asked for
    // (otherwise it is the first survey's posted limit).
    qint64 limit = 0;
    bool limitGiven = false;
    // Each study's vehicles over that limit, in the studies' order (margin 0).
    std::vector<OverLimit> overLimit;
    // What makes the surveys unlike each other, one sentence each.
    QStringList warnings;
};

// The sentence that states the comparison's limit ("Over the limit: faster
// than 30 MPH, the posted limit of 062003-A").
QString comparisonLimitText(const SpotComparison& comparison);

// Compares the studies' figures over all their vehicles. Throws StudyRefused
// when there are fewer than two, one has no vehicle passing the filters, or
// their units differ, and StoreError for a negative limit.
SpotComparison compareStudies(std::vector<SpotSpeedStudy> studies,
                              const ComparisonOptions& options = {});

}  // namespace vimbel
