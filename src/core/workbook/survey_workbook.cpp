#include "workbook/survey_workbook.h"

#include "files/durable_file.h"
#include "stats/breakdown.h"
#include "stats/stored_survey.h"
#include "stats/tidy_tables.h"
#include "store/stored_forms.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>

namespace vimbel {

namespace {

// The longest of the sheets' own words after the batch number, " Vehicles
// 99", so that every sheet of a batch keeps its batch part whole.
constexpr qsizetype kSheetWordsRoom = 12;
// No column wider than this many characters, however long a text in it.
constexpr double kWidestColumn = 60;

// A whole or decimal number as a field holds it ("035", "40.7", ".5").
std::optional<double> numberIn(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    const QString trimmed = text.trimmed();
    if (!form.match(trimmed).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// A caption with its unit: the speeds in the survey's, shares in per cent.
QString captionOf(const QString& name, const QString& unit) {
    if (name.contains(QLatin1String("speed")) && !unit.isEmpty()) {
        return QStringLiteral("%1 (%2)").arg(name, unit);
    }
    if (name.contains(QLatin1String("percent"))) {
        return name + QStringLiteral(" (%)");
    }
    return name;
}

// One label for each batch, to stand before its sheets' words: the batch
// number cut to the room left and mended by validSheetName, numbered when
// two batches would come out alike.
QStringList batchLabels(const QStringList& batches) {
    QStringList labels;
    for (const QString& batch : batches) {
        // Room for " (2)" too.
        QString label = validSheetName(batch, {}).left(kSheetNameLimit - kSheetWordsRoom - 4);
        if (label.back().isHighSurrogate()) {
            label.chop(1);
        }
        labels << validSheetName(label, labels);
    }
    return labels;
}

// The sheets being written, the width each column needs so far.
class SheetWriter {
  public:
    SheetWriter(XlsxWorkbook& book, const QString& name, std::vector<SheetColumn> columns)
        : book_(book), widths_(columns.size(), 0) {
        for (size_t i = 0; i < columns.size(); ++i) {
            widths_[i] = std::max<double>(columns[i].caption.size(), widths_[i]);
        }
        sheet_ = book.addSheet(name, columns);
    }

    void text(int column, const QString& text) {
        if (text.isEmpty()) {
            return;
        }
        book_.writeText(sheet_, row_, column, text);
        measure(column, double(text.size()));
    }
    void number(int column, double value) {
        book_.writeNumber(sheet_, row_, column, value, CellKind::Number);
        measure(column, double(QString::number(value).size()));
    }
    void date(int column, const QDate& date) {
        if (const std::optional<double> serial = excelSerial(date)) {
            book_.writeNumber(sheet_, row_, column, *serial, CellKind::Date);
            measure(column, 10);
        }
    }
    void dateTime(int column, const QDateTime& moment) {
        if (const std::optional<double> serial = excelSerial(moment)) {
            book_.writeNumber(sheet_, row_, column, *serial, CellKind::DateTime);
            measure(column, 19);
        }
    }
    void time(int column, const QTime& time) {
        if (const std::optional<double> day = excelTimeOfDay(time)) {
            book_.writeNumber(sheet_, row_, column, *day, CellKind::Time);
            measure(column, 5);
        }
    }
    void cell(int column, const TidyCell& value) {
        if (const auto* whole = std::get_if<qint64>(&value)) {
            number(column, double(*whole));
        } else if (const auto* real = std::get_if<double>(&value)) {
            number(column, *real);
        } else if (const auto* words = std::get_if<QString>(&value)) {
            text(column, *words);
        } else if (const auto* day = std::get_if<QDate>(&value)) {
            date(column, *day);
        } else if (const auto* moment = std::get_if<QDateTime>(&value)) {
            dateTime(column, *moment);
        } else if (const auto* clock = std::get_if<QTime>(&value)) {
            time(column, *clock);
        }
    }
    void nextRow() { ++row_; }

    // Each column as wide as its widest cell.
    void sizeColumns() {
        for (size_t i = 0; i < widths_.size(); ++i) {
            book_.setColumnWidth(sheet_, int(i), std::min(widths_[i], kWidestColumn) + 2);
        }
    }

  private:
    void measure(int column, double width) {
        if (size_t(column) < widths_.size()) {
            widths_[size_t(column)] = std::max(widths_[size_t(column)], width);
        }
    }

    XlsxWorkbook& book_;
    int sheet_ = -1;
    qint64 row_ = 1;
    std::vector<double> widths_;
};

void writeTable(XlsxWorkbook& book, const QString& name, const TidyTable& table,
                const QString& unit) {
    std::vector<SheetColumn> columns;
    for (const QString& column : table.header) {
        columns.push_back({captionOf(column, unit), CellKind::Text, 0});
    }
    SheetWriter sheet(book, name, columns);
    for (const std::vector<TidyCell>& row : table.rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            sheet.cell(int(i), row[i]);
        }
        sheet.nextRow();
    }
    sheet.sizeColumns();
}

// The survey sheet: every Header and Summary field by its stored name, the
// value it stands for (a number, a date, a time; the text itself where it
// is none of them) beside the stored text, then the site inputs.
void writeSurveySheet(XlsxWorkbook& book, const QString& name, const ShownSurvey& survey,
                      const std::optional<FieldSetupInputs>& site) {
    SheetWriter sheet(book, name,
                      {{QStringLiteral("table"), CellKind::Text, 0},
                       {QStringLiteral("field"), CellKind::Text, 0},
                       {QStringLiteral("value"), CellKind::Text, 0},
                       {QStringLiteral("stored_text"), CellKind::Text, 0}});
    const auto row = [&sheet](const QString& table, const char* field, const QString& text,
                              const auto& typed) {
        sheet.text(0, table);
        sheet.text(1, QString::fromLatin1(field));
        typed(text);
        sheet.text(3, text);
        sheet.nextRow();
    };
    const auto asNumber = [&sheet](const QString& text) {
        // "12 %", as the pace's share is kept, is the number 12.
        QString bare = text.trimmed();
        if (bare.endsWith(u'%')) {
            bare.chop(1);
        }
        if (const std::optional<double> value = numberIn(bare)) {
            sheet.number(2, *value);
        } else {
            sheet.text(2, text);
        }
    };
    const auto asText = [&sheet](const QString& text) { sheet.text(2, text); };
    const auto asDate = [&sheet](const QDate& date, const QString& text) {
        if (excelSerial(date)) {
            sheet.date(2, date);
        } else {
            sheet.text(2, text);
        }
    };
    const auto asTime = [&sheet](const QString& text) {
        const QTime time = timeFromShown(text);
        if (time.isValid()) {
            sheet.time(2, time);
        } else {
            sheet.text(2, text);
        }
    };

    const QString header = QStringLiteral("Header");
    for (const RowColumn<HeaderRow>& column : headerColumns()) {
        const QString& text = survey.header.*column.member;
        if (column.member == &HeaderRow::date) {
            row(header, column.name, text,
                [&](const QString& t) { asDate(dateFromShown(t), t); });
        } else if (column.member == &HeaderRow::time) {
            row(header, column.name, text, asTime);
        } else if (column.member == &HeaderRow::violationAlert ||
                   column.member == &HeaderRow::blankSpeed ||
                   column.member == &HeaderRow::alarmSpeed) {
            row(header, column.name, text, asNumber);
        } else {
            row(header, column.name, text, asText);
        }
    }
    // The Summary's dates leave the century out; the Header's start gives it.
    const FlowSpan span = flowSpanOf(survey);
    const QDate start = dateFromShown(span.startDate);
    const int near = start.isValid() ? start.year() : kTwoDigitYearsNear;
    const QString summary = QStringLiteral("Summary");
    for (const RowColumn<SummaryRow>& column : summaryColumns()) {
        const QString& text = survey.summary.*column.member;
        if (column.member == &SummaryRow::batchNumber ||
            column.member == &SummaryRow::totalTime) {
            row(summary, column.name, text, asText);
        } else if (column.member == &SummaryRow::startDate) {
            row(summary, column.name, text, [&](const QString& t) { asDate(start, t); });
        } else if (column.member == &SummaryRow::stopDate) {
            row(summary, column.name, text,
                [&](const QString& t) { asDate(dateFromShown(span.stopDate, near), t); });
        } else if (column.member == &SummaryRow::startTime ||
                   column.member == &SummaryRow::stopTime) {
            row(summary, column.name, text, asTime);
        } else {
            row(summary, column.name, text, asNumber);
        }
    }
    if (site) {
        const QString table = QStringLiteral("Site");
        const std::array<std::pair<const char*, const QString*>, 13> inputs{{
            {"SetDate", &site->startDate},
            {"SetTime", &site->startTime},
            {"SetID", &site->trailerId},
            {"SetCode", &site->batchCode},
            {"SetLocation", &site->location},
            {"SetDirection", &site->direction},
            {"SetZone", &site->zone},
            {"SetLimit", &site->postedLimit},
            {"SetMin", &site->minimumRadar},
            {"SetMax", &site->maximumRadar},
            {"SetCutoff", &site->cutOff},
            {"SetAlarm", &site->alarm},
            {"SetName", &site->performedBy},
        }};
        // Free text as typed: nothing checks it, so nothing reads it as more.
        for (const auto& [field, text] : inputs) {
            row(table, field, *text, asText);
        }
    }
    sheet.sizeColumns();
}

// The vehicles, a sheet of them after another, each under the header row.
// The widths are known before the rows: a sheet keeps only the row being
// written, so its columns cannot be measured after them.
void writeVehicleSheets(XlsxWorkbook& book, const Database& db, const QString& label,
                        const TidySurvey& survey, const WorkbookRequest& request,
                        const Progress& progress, qint64 total) {
    // The tidy columns but the batch and the unit: the sheet set is the
    // batch's and the speed's caption carries the unit, so each would be the
    // same text on every one of a million rows, a third of the file.
    QStringList names = tidyVehicleHeader();
    names.removeAll(QStringLiteral("batch"));
    names.removeAll(QStringLiteral("unit"));
    names.removeAll(QStringLiteral("offset_s"));
    const QByteArray batch = survey.batch.toUtf8();
    const QByteArray unit = survey.unit.toUtf8();
    std::vector<SheetColumn> columns;
    for (const QString& name : names) {
        SheetColumn column{captionOf(name, survey.unit), CellKind::Number, 0};
        if (name == QLatin1String("date_time")) {
            column.kind = CellKind::DateTime;
        }
        column.width = std::max<double>(column.caption.size(), 8) + 2;
        columns.push_back(column);
    }
    const auto columnOf = [&names](const char* name) {
        return int(names.indexOf(QLatin1String(name)));
    };
    const int batchColumn = columnOf("batch");
    const int seenColumn = columnOf("date_time");
    const int offsetColumn = columnOf("offset_s");
    const int directionColumn = columnOf("direction");
    const int speedColumn = columnOf("speed");
    const int unitColumn = columnOf("unit");
    if (batchColumn >= 0) {
        columns[size_t(batchColumn)].width =
            std::min<double>(std::max<qsizetype>(survey.batch.size(), 5), kWidestColumn) + 2;
    }
    if (seenColumn >= 0) {
        columns[size_t(seenColumn)].width = 19 + 2;
    }

    const qint64 perSheet = std::max<qint64>(1, request.vehicleRowsPerSheet);
    int sheet = -1;
    int sheets = 0;
    qint64 row = perSheet;  // a new sheet at the first vehicle
    qint64 done = 0;
    const QDate epoch(1899, 12, 30);
    walkTidyVehicles(db, survey, [&](const TidyVehicle& vehicle) {
        if (row >= perSheet) {
            ++sheets;
            const QString name = sheets == 1 ? label + QStringLiteral(" Vehicles")
                                             : label + QStringLiteral(" Vehicles %1").arg(sheets);
            sheet = book.addSheet(name, columns);
            row = 0;
        }
        ++row;
        if (batchColumn >= 0) {
            book.writeUtf8(sheet, row, batchColumn, batch);
        }
        if (seenColumn >= 0 && vehicle.date && *vehicle.date >= QDate(1900, 3, 1)) {
            book.writeNumber(sheet, row, seenColumn,
                             double(epoch.daysTo(*vehicle.date)) +
                                 double(vehicle.secondOfDay) / 86400.0);
        }
        if (offsetColumn >= 0 && vehicle.offset) {
            book.writeNumber(sheet, row, offsetColumn, double(*vehicle.offset));
        }
        if (directionColumn >= 0 && !vehicle.direction.isEmpty()) {
            book.writeUtf8(sheet, row, directionColumn, vehicle.direction);
        }
        if (speedColumn >= 0 && vehicle.speed) {
            book.writeNumber(sheet, row, speedColumn, double(*vehicle.speed));
        }
        if (unitColumn >= 0) {
            book.writeUtf8(sheet, row, unitColumn, unit);
        }
        if (++done % 16384 == 0) {
            progress.report(done, total);
        }
        return !book.failed();
    });
    if (sheets == 0) {
        // A survey without vehicles still has its sheet, the header alone.
        book.addSheet(label + QStringLiteral(" Vehicles"), columns);
    }
    progress.report(total, total);
}

void writeBatch(XlsxWorkbook& book, const Database& db, const QString& batch,
                const QString& label, const WorkbookRequest& request, const Progress& progress) {
    const std::optional<ShownSurvey> shown = readShownSurvey(db, batch);
    const std::optional<TidySurvey> survey = readTidySurvey(db, batch);
    if (!shown || !survey) {
        throw StoreError(QStringLiteral("no survey has the batch number %1").arg(batch));
    }
    writeSurveySheet(book, label + QStringLiteral(" Survey"), *shown, request.siteInputs);

    // A study that cannot be made as asked (no vehicle passes the filters)
    // has its sheets with their headers alone.
    SpotSpeedStudy study;
    study.batchNumber = batch;
    study.unit = survey->unit;
    try {
        study = computeSpotSpeedStudy(db, batch, request.study.filters, request.study.binWidth,
                                      request.study.corrections);
    } catch (const StudyRefused&) {
    }
    writeTable(book, label + QStringLiteral(" Figures"), tidyStudyFigures(study), survey->unit);
    writeTable(book, label + QStringLiteral(" Bins"), tidyStudyBins(study), survey->unit);
    writeTable(book, label + QStringLiteral(" Hours"), tidyStudyHours(study), survey->unit);
    writeTable(book, label + QStringLiteral(" Dates"), tidyStudyDates(study), survey->unit);
    writeTable(book, label + QStringLiteral(" Volume"), tidyStudyVolume(study), survey->unit);
    writeTable(book, label + QStringLiteral(" Peaks"), tidyStudyPeaks(study), survey->unit);
    writeTable(book, label + QStringLiteral(" Week hours"), tidyStudyWeekHours(study),
               survey->unit);

    for (const int minutes : {15, 60}) {
        writeTable(book, label + QStringLiteral(" Flow %1 min").arg(minutes),
                   tidyFlowTable(*survey, tidyFlowBins(db, *survey, minutes)), survey->unit);
    }
    writeVehicleSheets(book, db, label, *survey, request, progress, study.stored);
}

// Every batch's sheets; the book's own failure when one came.
void writeBatches(XlsxWorkbook& book, const Database& db, const WorkbookRequest& request) {
    const QStringList labels = batchLabels(request.batches);
    const qint64 count = request.batches.size();
    for (qint64 i = 0; i < count && !book.failed(); ++i) {
        writeBatch(book, db, request.batches[i], labels[i], request,
                   request.progress.share(Progress::kWhole * i / count,
                                          Progress::kWhole * (i + 1) / count));
    }
}

}  // namespace

QStringList workbookSheetPrefixes(const QStringList& batches) {
    return batchLabels(batches);
}

Outcome writeSurveyWorkbook(const Database& db, const WorkbookRequest& request,
                            const ByteSink& sink) {
    XlsxWorkbook book(request.tempFolder);
    writeBatches(book, db, request);
    return book.finish(sink);
}

Outcome writeSurveyWorkbook(const Database& db, const WorkbookRequest& request,
                            const QString& path) {
    // The file's working copy first: a folder that takes no file is told
    // before any survey is read.
    DurableFile file(path);
    if (const Outcome opened = file.open(); !opened.ok) {
        return opened;
    }
    XlsxWorkbook book(request.tempFolder);
    writeBatches(book, db, request);
    bool fileRefused = false;
    const Outcome handed = book.finish([&file, &fileRefused](QByteArrayView bytes) {
        fileRefused = !file.write(bytes);
        return !fileRefused;
    });
    if (fileRefused) {
        return file.commit();  // its own reason; the working file goes
    }
    if (!handed.ok) {
        return handed;  // the working file goes with the writer
    }
    return file.commit();
}

}  // namespace vimbel
