// An Excel workbook (.xlsx) made sheet by sheet, written by libxlsxwriter:
// this folder is the one code that links it. Every sheet keeps only the row
// being written in memory (the library's constant-memory mode), so its rows
// go in order, top to bottom. A header row of captions heads each sheet,
// bold and frozen; cells are text, numbers or Excel dates and times (a
// number of days since 1899-12-30 shown in a date or time format).
//
// The library makes the workbook in a private folder of its own (its
// working files and the finished file); the finished file is then handed on
// whole, to a file written as every other file of the program is (a working
// file beside it, synced and renamed into its place) or to a stream. Any
// failure on the way leaves the target as it was.
#pragma once

#include "base/outcome.h"
#include "stats/csv.h"

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTime>
#include <memory>
#include <optional>
#include <vector>

struct lxw_format;  // the library's, kept out of every other header

namespace vimbel {

// Excel's rows in one sheet, the header row among them.
constexpr qint64 kExcelRowLimit = 1048576;
// Excel's longest sheet name.
constexpr qsizetype kSheetNameLimit = 31;

// What a column holds, and so how its cells are shown.
enum class CellKind {
    Text,
    Number,    // as it comes
    Decimal,   // one place after the point
    DateTime,  // yyyy-mm-dd hh:mm:ss
    Date,      // yyyy-mm-dd
    Time,      // hh:mm
};

struct SheetColumn {
    QString caption;  // with its unit, "Speed (km/h)"
    CellKind kind = CellKind::Text;
    // In characters; 0: as wide as the caption and the widest cell held.
    double width = 0;
};

// The Excel number of a date and time: days since 1899-12-30 and the part
// of the day. Nothing for an invalid date or one before 1900-03-01 (the
// dates Excel counts one way and this program another) or past 9999.
std::optional<double> excelSerial(const QDate& date, const QTime& time = QTime(0, 0));
std::optional<double> excelSerial(const QDateTime& moment);
// A time of day alone (the part of a day).
std::optional<double> excelTimeOfDay(const QTime& time);

// A name Excel takes for a sheet: at most 31 characters, none of [ ] : * ?
// / \ (each made "_"), no apostrophe first or last, not empty, and none of
// the names taken (compared as Excel compares them, without regard to
// case): a name taken is shortened and numbered " (2)", " (3)"...
QString validSheetName(const QString& wanted, const QStringList& taken);

class XlsxWorkbook {
  public:
    // The library's working files and the finished workbook go into a new
    // private folder inside tempFolder (the system's when empty), removed
    // with the workbook.
    explicit XlsxWorkbook(const QString& tempFolder = QString());
    XlsxWorkbook(const XlsxWorkbook&) = delete;
    XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;
    ~XlsxWorkbook();

    // Every call below does nothing once one has failed; the first failure's
    // reason is kept and finish() returns it.
    bool failed() const { return failure_.has_value(); }

    // A new sheet at the end, under a valid name made from the wanted one
    // (validSheetName against the sheets so far), with its header row
    // written, frozen and its columns sized. Its index for the writes; -1
    // once failed.
    int addSheet(const QString& wantedName, const std::vector<SheetColumn>& columns);
    // The name the sheet was given.
    QString sheetName(int sheet) const;
    // Sets a column's width after all (a width found from rows written).
    void setColumnWidth(int sheet, int column, double width);

    // One cell of a data row (row 1 is the first below the header), rows in
    // order; a cell is shown in its column's kind.
    void writeText(int sheet, qint64 row, int column, const QString& text);
    void writeUtf8(int sheet, qint64 row, int column, QByteArrayView utf8);
    // A number shown as the column's kind says, or as the kind given (a
    // column of values of several kinds).
    void writeNumber(int sheet, qint64 row, int column, double value,
                     std::optional<CellKind> kind = std::nullopt);

    // Closes the workbook and hands its bytes on, piece by piece, to the sink
    // (a DurableFile's writes, standard output); the reason when something
    // failed on the way, "it could not be written whole" when the sink
    // refused a piece.
    Outcome finish(const ByteSink& sink);

  private:
    struct Sheet;
    void fail(const QString& reason);
    bool check(int error, const QString& what);
    bool checkCell(int error, int sheet, qint64 row);
    Sheet* sheetAt(int sheet);
    ::lxw_format* formatOf(CellKind kind) const;
    Outcome close();

    QTemporaryDir folder_;
    QString file_;
    struct Library;
    std::unique_ptr<Library> library_;
    std::vector<std::unique_ptr<Sheet>> sheets_;
    QStringList names_;
    std::optional<QString> failure_;
};

}  // namespace vimbel
