#include "download_generator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

namespace vimbel::bench {

namespace {

// Relative traffic by hour of the clock: quiet nights, a morning and an
// evening peak, a steady working day.
constexpr std::array<double, 24> kHourlyTraffic = {0.15, 0.10, 0.07, 0.06, 0.08, 0.20, 0.50, 0.90,
                                                   1.00, 0.80, 0.70, 0.75, 0.80, 0.80, 0.80, 0.90,
                                                   1.00, 1.00, 0.85, 0.60, 0.45, 0.35, 0.28, 0.20};

bool isNight(int hour) {
    return hour >= 22 || hour < 6;
}

// Writes label, pads with blanks up to the 1-based position, then the value
// and a line break, so each value lands where the header reader looks.
void appendField(QByteArray& header, const char* label, int position, const QByteArray& value) {
    header += label;
    if (header.size() > position - 1) {
        throw std::logic_error("header label runs past its field");
    }
    header += QByteArray(position - 1 - header.size(), ' ');
    header += value;
    header += "\r\n";
}

QByteArray twoDigits(int n) {
    return QByteArray::number(n).rightJustified(2, '0');
}

QByteArray threeDigits(int n) {
    return QByteArray::number(n).rightJustified(3, '0');
}

struct Vehicle {
    qint64 offset;
    char direction;
    int speed;
};

std::vector<Vehicle> vehicles(const GeneratorSettings& s, std::mt19937_64& random) {
    const int startSecond = s.start.time().hour() * 3600 + s.start.time().minute() * 60;
    const int hours = s.hours > 0 ? std::min(s.hours, s.days * 24) : s.days * 24;
    std::vector<double> weights(hours);
    for (int hour = 0; hour < hours; ++hour) {
        weights[hour] = kHourlyTraffic[((startSecond / 3600) + hour) % 24];
    }
    std::discrete_distribution<int> pickSlot(weights.begin(), weights.end());
    std::uniform_int_distribution<int> pickSecond(0, 3599);
    std::vector<qint64> offsets(s.vehicles);
    for (auto& o : offsets) {
        o = qint64(pickSlot(random)) * 3600 + pickSecond(random);
    }
    std::sort(offsets.begin(), offsets.end());

    // Mostly approaching and receding; now and then the radar cannot tell.
    std::discrete_distribution<int> pickDirection({49.0, 48.0, 3.0});
    constexpr std::array<char, 3> kDirections = {'+', '-', '?'};
    std::normal_distribution<double> spread(0.0, 6.0);
    std::vector<Vehicle> out;
    out.reserve(offsets.size());
    for (const qint64 o : offsets) {
        const int hour = int(((startSecond + o) / 3600) % 24);
        const double mean = s.postedLimit + (isNight(hour) ? 5.0 : 2.0);
        const int speed = std::clamp(int(std::lround(mean + spread(random))), 5, 200);
        out.push_back({o, kDirections[pickDirection(random)], speed});
    }
    return out;
}

// The reader keeps the records up to the third "+" before the end mark; the
// end mark is the direction of the first record the filter marked.
qint64 readableRecords(const std::vector<Vehicle>& all, int marked) {
    qint64 i = qint64(all.size()) - marked;
    int plusSigns = 0;
    while (--i >= 0) {
        if (all[i].direction == '+' && ++plusSigns == 3) {
            return i + 1;
        }
    }
    return 0;
}

}  // namespace

QByteArray signHeaderText(const GeneratorSettings& s) {
    const QDate date = s.start.date();
    const QTime time = s.start.time();
    QByteArray h;
    appendField(h, "LOC CODE:", 11, s.locationCode.left(5).leftJustified(5, '0'));
    appendField(h, "START DATE:", 30,
                twoDigits(date.month()) + " /" + twoDigits(date.day()) + " /" +
                    twoDigits(date.year() % 100));
    appendField(h, "START TIME:", 54, twoDigits(time.hour()) + " :" + twoDigits(time.minute()));
    appendField(h, "POSTED LIMIT  :", 78, threeDigits(s.postedLimit));
    appendField(h, "BLINK SPEED:", 96, threeDigits(s.postedLimit + 5));
    appendField(h, "CUT OFF :", 111, threeDigits(s.cutoff));
    appendField(h, "ALARM SPEED:", 128, threeDigits(s.alarm));
    appendField(h, "DISPLAY DELAY:", 148, "002");
    h += "SIGN UNIT: 0417\r\n";  // brings the header past 160 characters
    h += "*RECS:\r\n";
    return h;
}

GeneratedDownload generateDownload(const GeneratorSettings& s) {
    if (s.vehicles < 4) {
        throw std::invalid_argument("a download needs at least 4 vehicles");
    }
    if (s.days < 1 || s.days > kMaximumDays) {
        throw std::invalid_argument("a survey lasts 1 to 30 days");
    }
    std::mt19937_64 random(s.seed);
    const std::vector<Vehicle> all = vehicles(s, random);

    GeneratedDownload g;
    g.vehicles = s.vehicles;
    g.text = signHeaderText(s);
    g.text.reserve(g.text.size() + s.vehicles * 14 + 64);
    // The sign breaks its lines every few records.
    std::uniform_int_distribution<int> lineLength(4, 8);
    int untilBreak = lineLength(random);
    for (const Vehicle& v : all) {
        g.text += QByteArray::number(v.offset);
        g.text += ',';
        g.text += v.direction;
        g.text += ',';
        g.text += threeDigits(v.speed);
        g.text += ',';
        if (--untilBreak == 0) {
            g.text += "\r\n";
            untilBreak = lineLength(random);
        }
    }
    // No direction character and no "*" in the closing text, so the end-mark
    // filter marks the last records.
    g.text += "\r\nEND OF SURVEY DATA\r\n";

    const bool markNearEnd = g.text.indexOf('*', std::max<qsizetype>(0, g.text.size() - 200)) >= 0;
    g.readableRecords = readableRecords(all, markNearEnd ? 2 : 4);
    return g;
}

}  // namespace vimbel::bench
