/*
 * Turns a site's history or a program summary into a workbook and hands it to a file or a byte
 * sink. The sheets are first described as a function that fills a book, so both destinations run
 * the same one and differ only in where the finished bytes go. The shared table writer captions
 * the columns, writes typed cells and then sets the widths. Results come back as an Outcome, whose
 * reason is passed on unchanged.
 */
#include "workbook/site_workbooks.h"

#include "files/durable_file.h"
#include "sites/site_tables.h"
#include "workbook/xlsx_workbook.h"

#include <algorithm>
#include <functional>

namespace vimbel {

namespace {

// The speeds in the surveys' unit when they share one, shares in per cent.
QString captionOf(const QString& name, const QString& unit) {
    if (name.contains(QLatin1String("speed")) && !unit.isEmpty()) {
        return QStringLiteral("%1 (%2)").arg(name, unit);
    }
    if (name.contains(QLatin1String("percent"))) {
        return name + QStringLiteral(" (%)");
    }
    return name;
}

// Surveys of "MPH" and "KPH" together give an empty text, which makes captionOf leave the speed
// captions without a unit.
QString unitOf(const std::vector<SurveyFigures>& surveys) {
    QString unit;
    for (const SurveyFigures& f : surveys) {
        if (unit.isEmpty()) {
            unit = f.unit;
        } else if (f.unit != unit) {
            return QString();  // each row says its own in the unit column
        }
    }
    return unit;
}

void writeTable(XlsxWorkbook& book, const QString& name, const TidyTable& table,
                const QString& unit) {
    std::vector<SheetColumn> columns;
    std::vector<double> widths;
    for (const QString& column : table.header) {
        columns.push_back({captionOf(column, unit), CellKind::Text, 0});
        // Starting from the caption's length keeps a column readable when its cells are short or
        // blank.
        widths.push_back(double(columns.back().caption.size()));
    }
    const int sheet = book.addSheet(name, columns);
    // Data starts at row 1, below the captions.
    qint64 row = 1;
    for (const std::vector<TidyCell>& cells : table.rows) {
        for (size_t i = 0; i < cells.size(); ++i) {
            const TidyCell& cell = cells[i];
            const int column = int(i);
            double width = 0;
            if (const auto* whole = std::get_if<qint64>(&cell)) {
                book.writeNumber(sheet, row, column, double(*whole), CellKind::Number);
                width = double(QString::number(*whole).size());
            } else if (const auto* real = std::get_if<double>(&cell)) {
                book.writeNumber(sheet, row, column, *real, CellKind::Number);
                width = double(QString::number(*real).size());
            } else if (const auto* text = std::get_if<QString>(&cell)) {
                book.writeText(sheet, row, column, *text);
                width = double(text->size());
            } else if (const auto* day = std::get_if<QDate>(&cell)) {
                // A date without a serial leaves its cell blank and the width as it was.
                if (const std::optional<double> serial = excelSerial(*day)) {
                    book.writeNumber(sheet, row, column, *serial, CellKind::Date);
                    width = 10;
                }
            }
            // A row may hold more cells than the header has captions; the extra ones have no width
            // to update.
            if (i < widths.size()) {
                widths[i] = std::max(widths[i], width);
            }
        }
        ++row;
    }
    for (size_t i = 0; i < widths.size(); ++i) {
        // Widths are capped before the margin is added: a longest text of 8 gives 10, one of 75
        // gives 62.
        book.setColumnWidth(sheet, int(i), std::min(widths[i], 60.0) + 2);
    }
}

using Sheets = std::function<void(XlsxWorkbook&)>;

Outcome toSink(const Sheets& sheets, const ByteSink& sink) {
    XlsxWorkbook book;
    sheets(book);
    return book.finish(sink);
}

// The file is opened before the book is built, so a path that cannot be written fails early.
Outcome toFile(const Sheets& sheets, const QString& path) {
    DurableFile file(path);
    if (const Outcome opened = file.open(); !opened.ok) {
        return opened;
    }
    XlsxWorkbook book;
    sheets(book);
    // Tells a refused write from a failure of the book itself, since finish ends early for both.
    bool fileRefused = false;
    const Outcome handed = book.finish([&file, &fileRefused](QByteArrayView bytes) {
        fileRefused = !file.write(bytes);
        return !fileRefused;
    });
    if (fileRefused) {
        return file.commit();  // its own reason; the working file goes
    }
    // Returning without a commit leaves a file already at the path untouched.
    if (!handed.ok) {
        return handed;
    }
    return file.commit();
}

Sheets historySheets(const SiteHistory& history) {
    // The summary or history is held by reference, so it must outlive the returned function; the
    // callers below use it within one call.
    return [&history](XlsxWorkbook& book) {
        writeTable(book, QStringLiteral("Site History"), siteHistoryTable(history),
                   unitOf(history.surveys));
    };
}

Sheets programSheets(const ProgramSummary& summary) {
    return [&summary](XlsxWorkbook& book) {
        writeTable(book, QStringLiteral("Program Summary"), programSummaryTable(summary),
                   unitOf(summary.surveys));
        // The totals get no unit, so their speed captions stay bare.
        writeTable(book, QStringLiteral("Totals"), programTotalsTable(summary), QString());
    };
}

}  // namespace

Outcome writeSiteHistoryWorkbook(const SiteHistory& history, const QString& path) {
    return toFile(historySheets(history), path);
}

Outcome writeProgramWorkbook(const ProgramSummary& summary, const QString& path) {
    return toFile(programSheets(summary), path);
}

Outcome writeSiteHistoryWorkbook(const SiteHistory& history, const ByteSink& sink) {
    return toSink(historySheets(history), sink);
}

Outcome writeProgramWorkbook(const ProgramSummary& summary, const ByteSink& sink) {
    return toSink(programSheets(summary), sink);
}

}  // namespace vimbel
