// Before and after: spot speed studies of two or more surveys side by side,
// each later one against the first, with the tests that tell a real change
// in the mean speed and in the share over the limit from chance.
#pragma once

#include "stats/spot_speed.h"

#include <optional>
#include <vector>

namespace vimbel {

// The standard normal distribution's P(Z <= z).
double normalCdf(double z);
// Student's t distribution's P(T <= t) with df degrees of freedom (df > 0).
double studentTCdf(double t, double df);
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

// A later survey against the first: later minus first, in the survey's
// unit (the share in percentage points).
struct StudyChange {
    QString batchNumber;
    double meanChange = 0;
    double p85Change = 0;
    double overLimitChange = 0;
    std::optional<SignificanceTest> meanTest;
    std::optional<SignificanceTest> overLimitTest;
};

struct SpotComparison {
    std::vector<SpotSpeedStudy> studies;  // the first is the one compared against
    std::vector<StudyChange> changes;     // one per later study, in order
};

// Compares the studies' figures over all their vehicles. Throws StudyRefused
// when there are fewer than two, one has no vehicle passing the filters, or
// their units differ.
SpotComparison compareStudies(std::vector<SpotSpeedStudy> studies);

}  // namespace vimbel
