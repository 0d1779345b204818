/*
 * Turns a survey's stored texts into typed JSON values. Small readers for numbers, percentages,
 * dates, times and durations give either a value or JSON null, and the object builders pick a
 * reader for each field by comparing member pointers. The survey's start and end go through spanOf
 * first, because the stop date is read with the year of the start date. Nothing is reported as an
 * error: a text that does not fit its form shows up as null in the finished object.
 */
#include "cli/survey_json.h"

#include "cli/command_support.h"
#include "stats/breakdown.h"
#include "store/stored_forms.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <cmath>

namespace vimbel {

namespace {

const QJsonValue kNull(QJsonValue::Null);

// ISO 8601 writes a year in four digits; a stored year past them (or before
// year 1) has no plain form there, so it is no date to tell.
QJsonValue isoDate(const QDate& date) {
    if (!date.isValid() || date.year() < 1 || date.year() > 9999) {
        return kNull;
    }
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

// Seconds are dropped; hour and minute are padded to two digits, so five past seven is "07:05".
QJsonValue isoTime(const QTime& time) {
    if (!time.isValid()) {
        return kNull;
    }
    return QStringLiteral("%1:%2")
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

QJsonValue isoDateTime(const QDate& date, const QTime& time) {
    const QJsonValue day = isoDate(date);
    const QJsonValue clock = isoTime(time);
    // A date without a time, or a time without a date, is not told as half a moment: both must be
    // readable.
    if (day.isNull() || clock.isNull()) {
        return kNull;
    }
    return day.toString() + u'T' + clock.toString();
}

// "12 %", as the pace's share is kept.
QJsonValue jsonPercent(QStringView text) {
    // Only the local view is shortened, and at most one sign is removed. "12 %" becomes "12 ",
    // whose blank jsonNumber trims to give 12; a text without the sign is read as a plain number.
    text = text.trimmed();
    if (text.endsWith(u'%')) {
        text.chop(1);
    }
    return jsonNumber(text);
}

// "1 Days, 3 Hrs, 05 Min" as "P1DT3H5M".
QJsonValue isoDuration(const QString& text) {
    // The anchors make the whole text match, so a shortened or longer wording gives null. The
    // pattern is static and so compiled once.
    static const QRegularExpression form(QStringLiteral("^(\\d+) Days, (\\d+) Hrs, (\\d+) Min$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch()) {
        return kNull;
    }
    qint64 parts[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        parts[i] = m.capturedView(i + 1).toLongLong(&ok);
        // The pattern allows any number of digits, so a part too long for 64 bits still has to be
        // caught here.
        if (!ok) {
            return kNull;
        }
    }
    return QStringLiteral("P%1DT%2H%3M").arg(parts[0]).arg(parts[1]).arg(parts[2]);
}

// The survey's start and end, read as the traffic-flow tables read them: the
// Summary's dates with the century the Header's start date gives.
struct SurveySpan {
    QDate startDate;
    QTime startTime;
    QDate stopDate;
    QTime stopTime;
};

// The start date must be read before the stop date, since its year is the one near which a
// two-digit stop year is placed. When the start date cannot be read, kTwoDigitYearsNear takes that
// role.
SurveySpan spanOf(const ShownSurvey& survey) {
    const FlowSpan span = flowSpanOf(survey);
    SurveySpan read;
    read.startDate = dateFromShown(span.startDate);
    read.startTime = timeFromShown(span.startTime);
    read.stopDate = dateFromShown(
        span.stopDate, read.startDate.isValid() ? read.startDate.year() : kTwoDigitYearsNear);
    read.stopTime = timeFromShown(span.stopTime);
    return read;
}

}  // namespace

QJsonValue jsonNumber(QStringView text) {
    const QString number = text.trimmed().toString();
    if (!isNumberForm(number)) {
        return kNull;
    }
    bool ok = false;
    // Without a decimal point the text is first tried as a 64-bit integer, so "035" gives exactly
    // 35. A whole number too long for that falls through and becomes the nearest double.
    if (!number.contains(u'.')) {
        const qint64 whole = number.toLongLong(&ok);
        if (ok) {
            return whole;
        }
    }
    const double value = number.toDouble(&ok);
    return ok && std::isfinite(value) ? QJsonValue(value) : kNull;
}

QJsonObject typedHeader(const ShownSurvey& survey) {
    const HeaderRow& row = survey.header;
    QJsonObject typed;
    for (const RowColumn<HeaderRow>& column : headerColumns()) {
        const QString& text = row.*column.member;
        // The text itself is the default, so a column added to headerColumns() stays a string
        // until it gets a branch below.
        QJsonValue value = text;
        if (column.member == &HeaderRow::date) {
            value = isoDate(dateFromShown(text));
        } else if (column.member == &HeaderRow::time) {
            value = isoTime(timeFromShown(text));
        } else if (column.member == &HeaderRow::violationAlert ||
                   column.member == &HeaderRow::blankSpeed ||
                   column.member == &HeaderRow::alarmSpeed) {
            value = jsonNumber(text);
        }
        typed.insert(QLatin1String(column.name), value);
    }
    return typed;
}

QJsonObject typedSummary(const ShownSurvey& survey) {
    const SummaryRow& row = survey.summary;
    const SurveySpan span = spanOf(survey);
    QJsonObject typed;
    for (const RowColumn<SummaryRow>& column : summaryColumns()) {
        const QString& text = row.*column.member;
        QJsonValue value;
        if (column.member == &SummaryRow::batchNumber) {
            value = text;
        } else if (column.member == &SummaryRow::startDate) {
            // Both dates and times come from the span and not from the column's own text, so they
            // agree with those of surveyListEntry.
            value = isoDate(span.startDate);
        } else if (column.member == &SummaryRow::stopDate) {
            value = isoDate(span.stopDate);
        } else if (column.member == &SummaryRow::startTime) {
            value = isoTime(span.startTime);
        } else if (column.member == &SummaryRow::stopTime) {
            value = isoTime(span.stopTime);
        } else if (column.member == &SummaryRow::totalTime) {
            value = isoDuration(text);
        } else if (column.member == &SummaryRow::pacePercent) {
            value = jsonPercent(text);
        } else {
            // Here the default is a number, the reverse of typedHeader: a new Summary column
            // holding words would come out as null unless it gets a branch of its own above.
            value = jsonNumber(text);
        }
        typed.insert(QLatin1String(column.name), value);
    }
    return typed;
}

QJsonObject surveyListEntry(const ShownSurvey& survey) {
    const HeaderRow& header = survey.header;
    const SurveySpan span = spanOf(survey);
    // Without a Summary the survey still began when the Header says.
    QJsonValue start = isoDateTime(span.startDate, span.startTime);
    // The fallback replaces date and time together, never mixing one from the Summary with one
    // from the Header. The end has no such fallback and stays null.
    if (start.isNull()) {
        start = isoDateTime(dateFromShown(header.date), timeFromShown(header.time));
    }
    return {
        {QStringLiteral("batch"), header.batchNumber},
        {QStringLiteral("location"), header.location},
        {QStringLiteral("direction"), header.direction},
        {QStringLiteral("zone"), header.zone},
        {QStringLiteral("start"), start},
        {QStringLiteral("end"), isoDateTime(span.stopDate, span.stopTime)},
        {QStringLiteral("vehicles"), jsonNumber(survey.summary.totalVehicles)},
        {QStringLiteral("postedLimit"), jsonNumber(header.violationAlert)},
        {QStringLiteral("unit"), header.radarMode},
    };
}

}  // namespace vimbel
