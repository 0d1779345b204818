/*
 * Builds an .xlsx file through libxlsxwriter and streams the finished bytes to a sink. The
 * constructor makes a private folder, the library's workbook and the shared cell formats; addSheet
 * settles a name and writes the captions, and the write calls then pass cells on by sheet index.
 * Two pieces of state steer this: failure_, whose first reason turns later sheet and cell calls
 * into no-ops, and the book pointer, which is non-null while the library's workbook still has to
 * be freed. finish() comes last: close() has the library assemble the file, which is then read
 * back piece by piece.
 */
#include "workbook/xlsx_workbook.h"

#include <QDir>
#include <QFile>

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>

namespace vimbel {

namespace {

const QDate kExcelEpoch(1899, 12, 30);
// Each sheet holds one such 1 MiB buffer until its workbook object goes, so memory grows with the
// number of sheets, not with their rows.
constexpr std::size_t kRowBufferBytes = std::size_t(1) << 20;
// Excel counts a 29 February 1900 that never was. Day counts from 1899-12-30 agree with its
// numbers only from this date on, which is day 61 in both.
const QDate kExcelFirstTrueDate(1900, 3, 1);

QString libraryReason(int error) {
    return QString::fromUtf8(lxw_strerror(lxw_error(error)));
}

bool forbiddenInSheetName(QChar c) {
    return c == u'[' || c == u']' || c == u':' || c == u'*' || c == u'?' || c == u'/' ||
           c == u'\\' || c.category() == QChar::Other_Control;
}

// "BINS" and "Bins" clash in one workbook, hence the comparison without regard to case.
bool nameTaken(const QString& name, const QStringList& taken) {
    return taken.contains(name, Qt::CaseInsensitive);
}

// A text cut to at most length UTF-16 units without splitting a pair.
QString cutTo(const QString& text, qsizetype length) {
    if (text.size() <= length) {
        return text;
    }
    // With a limit of 31, a surrogate pair at units 30 and 31 (counting from 0) would lose its
    // second half, so the lone first half goes too and 30 units are left.
    QString cut = text.left(length);
    if (!cut.isEmpty() && cut.back().isHighSurrogate()) {
        cut.chop(1);
    }
    return cut;
}

// Excel keeps no apostrophe at either end of a sheet name, nor blanks that
// would leave a name looking empty.
QString trimmedName(QString name) {
    // Blanks and apostrophes are tested in one loop because they may alternate: taking off one can
    // bare the other.
    while (!name.isEmpty() && (name.front() == u'\'' || name.front().isSpace())) {
        name.remove(0, 1);
    }
    while (!name.isEmpty() && (name.back() == u'\'' || name.back().isSpace())) {
        name.chop(1);
    }
    return name;
}

}  // namespace

// The whole part is the day and the fraction the time, to the millisecond: 1900-03-01 at 12:00
// gives 61.5. An invalid time yields nothing, even with a good date.
std::optional<double> excelSerial(const QDate& date, const QTime& time) {
    if (!date.isValid() || !time.isValid() || date < kExcelFirstTrueDate || date.year() > 9999) {
        return std::nullopt;
    }
    return double(kExcelEpoch.daysTo(date)) + double(time.msecsSinceStartOfDay()) / 86400000.0;
}

// Takes the date and time as the moment itself states them, with no change of time zone; a null
// moment has an invalid date and so yields nothing.
std::optional<double> excelSerial(const QDateTime& moment) {
    return excelSerial(moment.date(), moment.time());
}

// 06:00 gives 0.25. Midnight gives 0.0, which is a value and differs from the empty result of an
// invalid time.
std::optional<double> excelTimeOfDay(const QTime& time) {
    if (!time.isValid()) {
        return std::nullopt;
    }
    return double(time.msecsSinceStartOfDay()) / 86400000.0;
}

QString validSheetName(const QString& wanted, const QStringList& taken) {
    QString name;
    for (const QChar c : wanted) {
        name += forbiddenInSheetName(c) ? QChar(u'_') : c;
    }
    // The cut comes before the trim because it can leave a blank or an apostrophe at the new end.
    // Trimming only shortens, so the limit still holds.
    name = trimmedName(cutTo(name, kSheetNameLimit));
    if (name.isEmpty()) {
        name = QStringLiteral("Sheet");
    }
    if (!nameTaken(name, taken)) {
        return name;
    }
    // Ends because taken is finite and each number gives a different name.
    for (int n = 2;; ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        // The suffix counts towards the limit: " (2)" leaves 27 units for the name and " (10)"
        // leaves 26. The name is cut anew from the unnumbered one on each turn, so suffixes do not
        // pile up.
        const QString numbered = trimmedName(cutTo(name, kSheetNameLimit - suffix.size())) + suffix;
        if (!nameTaken(numbered, taken)) {
            return numbered;
        }
    }
}

// Defined here so that the header needs no library types beyond the format's forward declaration.
// The formats belong to the book and are freed with it, so they are not released one by one.
struct XlsxWorkbook::Library {
    lxw_workbook* book = nullptr;
    lxw_format* header = nullptr;
    lxw_format* decimal = nullptr;
    lxw_format* dateTime = nullptr;
    lxw_format* date = nullptr;
    lxw_format* time = nullptr;
    QByteArray tempFolder;  // kept for the library, which holds on to it
};

struct XlsxWorkbook::Sheet {
    lxw_worksheet* sheet = nullptr;
    // Indexed by column as in the header row; a null entry means the cell is written without a
    // format, as for text and plain numbers.
    std::vector<lxw_format*> formats;  // each column's
    // The buffer of the sheet's working file, which the library closes (in
    // close() or the destructor) before the sheets go.
    std::unique_ptr<char[]> buffer;
};

XlsxWorkbook::XlsxWorkbook(const QString& tempFolder)
    : folder_(QDir(tempFolder.isEmpty() ? QDir::tempPath() : tempFolder)
                  .filePath(QStringLiteral("vimbel-workbook-XXXXXX"))),
      library_(std::make_unique<Library>()) {
    // Here and at the failures below the constructor throws nothing: the object stays, holding the
    // reason, and finish() reports it.
    if (!folder_.isValid()) {
        fail(QStringLiteral("no working folder could be made for it in %1 (%2)")
                 .arg(QDir::toNativeSeparators(tempFolder.isEmpty() ? QDir::tempPath() : tempFolder),
                      folder_.errorString()));
        return;
    }
    file_ = QDir(folder_.path()).filePath(QStringLiteral("workbook.xlsx"));
    library_->tempFolder = QFile::encodeName(folder_.path());
    lxw_workbook_options options{};
    // A row is pushed out to the sheet's working file once a later one begins, so it cannot be
    // changed afterwards.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = library_->tempFolder.data();
    library_->book = workbook_new_opt(QFile::encodeName(file_).constData(), &options);
    if (library_->book == nullptr) {
        fail(QStringLiteral("the workbook could not be begun (out of memory)"));
        return;
    }
    // A null number format leaves the library's default; a null result means memory ran out, which
    // is tested for all five formats together below.
    const auto format = [this](const char* numberFormat) {
        lxw_format* made = workbook_add_format(library_->book);
        if (made != nullptr && numberFormat != nullptr) {
            format_set_num_format(made, numberFormat);
        }
        return made;
    };
    library_->header = format(nullptr);
    library_->decimal = format("0.0");
    library_->dateTime = format("yyyy-mm-dd hh:mm:ss");
    library_->date = format("yyyy-mm-dd");
    library_->time = format("hh:mm");
    if (library_->header == nullptr || library_->decimal == nullptr ||
        library_->dateTime == nullptr || library_->date == nullptr || library_->time == nullptr) {
        fail(QStringLiteral("the workbook's cell formats could not be made (out of memory)"));
        return;
    }
    // Set only after the null check, since the call writes into the format.
    format_set_bold(library_->header);
}

// This body runs before the members are destroyed, so the library lets go of its files while the
// buffers in sheets_ still exist. folder_ is declared first and therefore goes last, after
// everything that uses it.
XlsxWorkbook::~XlsxWorkbook() {
    if (library_->book != nullptr) {
        // Never closed: the library's memory and working files go, and the
        // private folder with them.
        lxw_workbook_free(library_->book);
    }
}

void XlsxWorkbook::fail(const QString& reason) {
    // Later failures are often only results of the first, so they must not replace its reason.
    if (!failure_) {
        failure_ = reason;
    }
}

// Callers build the text of what before the call, even on success, which is affordable for sheets
// and columns but not for single cells.
bool XlsxWorkbook::check(int error, const QString& what) {
    if (error == LXW_NO_ERROR) {
        return true;
    }
    fail(QStringLiteral("%1: %2").arg(what, libraryReason(error)));
    return false;
}

// A cell's write, the message made only when it failed: a vehicle sheet
// writes millions of cells.
bool XlsxWorkbook::checkCell(int error, int sheet, qint64 row) {
    if (error == LXW_NO_ERROR) {
        return true;
    }
    // Rows count from 0 here and from 1 in Excel: the first data row, 1, is reported as row 2, the
    // number the user sees.
    return check(error, QStringLiteral("row %1 of the sheet \"%2\" could not be written")
                            .arg(row + 1)
                            .arg(sheetName(sheet)));
}

// Gives null after any failure and for the -1 of a failed addSheet, so callers may pass that index
// on without testing it.
XlsxWorkbook::Sheet* XlsxWorkbook::sheetAt(int sheet) {
    if (failure_ || sheet < 0 || size_t(sheet) >= sheets_.size()) {
        return nullptr;
    }
    return sheets_[size_t(sheet)].get();
}

namespace {

// Characters that a cell of the kind takes at most, for the column's width.
double kindWidth(CellKind kind) {
    switch (kind) {
        case CellKind::DateTime:
            return 19;
        case CellKind::Date:
            return 10;
        case CellKind::Time:
            return 5;
        case CellKind::Number:
        case CellKind::Decimal:
            return 8;
        case CellKind::Text:
            break;
    }
    return 8;
}

}  // namespace

int XlsxWorkbook::addSheet(const QString& wantedName, const std::vector<SheetColumn>& columns) {
    if (failure_) {
        return -1;
    }
    const QString name = validSheetName(wantedName, names_);
    const QByteArray utf8 = name.toUtf8();
    // The library has the last word on the name: one it still refuses becomes the workbook's
    // failure.
    if (!check(workbook_validate_sheet_name(library_->book, utf8.constData()),
               QStringLiteral("the sheet \"%1\" could not be named").arg(name))) {
        return -1;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(library_->book, utf8.constData());
    if (sheet == nullptr) {
        fail(QStringLiteral("the sheet \"%1\" could not be made: no working file for it in %2")
                 .arg(name, QDir::toNativeSeparators(folder_.path())));
        return -1;
    }
    auto made = std::make_unique<Sheet>();
    made->sheet = sheet;
    // The rows go through this working file a few dozen bytes a call: a
    // large buffer saves a write to the kernel every 4 KiB. Nothing has been
    // written to it yet, which is when a stream's buffer may be set.
    if (sheet->optimize_tmpfile != nullptr) {
        made->buffer = std::make_unique<char[]>(kRowBufferBytes);
        std::setvbuf(sheet->optimize_tmpfile, made->buffer.get(), _IOFBF, kRowBufferBytes);
    }
    for (size_t column = 0; column < columns.size(); ++column) {
        const SheetColumn& c = columns[column];
        lxw_format* format = formatOf(c.kind);
        made->formats.push_back(format);
        // "Speed (km/h)" has 12 characters, so a decimal column under it becomes max(12, 8) + 2 =
        // 14 wide; a date and time under a short caption gets 19 + 2 = 21.
        const double width =
            c.width > 0 ? c.width : std::max<double>(c.caption.size(), kindWidth(c.kind)) + 2;
        if (!check(worksheet_set_column(sheet, lxw_col_t(column), lxw_col_t(column), width,
                                        nullptr),
                   QStringLiteral("the sheet \"%1\" could not be laid out").arg(name)) ||
            !check(worksheet_write_string(sheet, 0, lxw_col_t(column), c.caption.toUtf8().constData(),
                                          library_->header),
                   QStringLiteral("the sheet \"%1\" could not be written").arg(name))) {
            return -1;
        }
    }
    worksheet_freeze_panes(sheet, 1, 0);
    // Both lists grow together and only once the sheet is complete, so one index serves for the
    // name and the sheet.
    names_ << name;
    sheets_.push_back(std::move(made));
    return int(sheets_.size()) - 1;
}

// Unlike sheetAt, this still answers after a failure, and gives an empty name for an index out of
// range.
QString XlsxWorkbook::sheetName(int sheet) const {
    return sheet >= 0 && sheet < names_.size() ? names_[sheet] : QString();
}

void XlsxWorkbook::setColumnWidth(int sheet, int column, double width) {
    if (Sheet* s = sheetAt(sheet)) {
        check(worksheet_set_column(s->sheet, lxw_col_t(column), lxw_col_t(column), width, nullptr),
              QStringLiteral("the sheet \"%1\" could not be laid out").arg(sheetName(sheet)));
    }
}

void XlsxWorkbook::writeText(int sheet, qint64 row, int column, const QString& text) {
    writeUtf8(sheet, row, column, text.toUtf8());
}

void XlsxWorkbook::writeUtf8(int sheet, qint64 row, int column, QByteArrayView utf8) {
    Sheet* s = sheetAt(sheet);
    if (s == nullptr) {
        return;
    }
    // The library takes a string ended by a zero byte.
    char small[128];
    QByteArray large;
    const char* text = small;
    // Texts of up to 127 bytes fit with their ending zero and need no heap allocation, which
    // counts over millions of cells. Longer ones use large, declared outside the branch so that
    // its bytes outlive it until the write.
    if (utf8.size() < qsizetype(sizeof small)) {
        std::copy(utf8.begin(), utf8.end(), small);
        small[utf8.size()] = '\0';
    } else {
        large = utf8.toByteArray();
        text = large.constData();
    }
    // The library refuses a text over Excel's limit of 32,767 characters, and a single such cell
    // fails the whole workbook.
    checkCell(worksheet_write_string(s->sheet, lxw_row_t(row), lxw_col_t(column), text, nullptr),
              sheet, row);
}

lxw_format* XlsxWorkbook::formatOf(CellKind kind) const {
    switch (kind) {
        case CellKind::Decimal:
            return library_->decimal;
        case CellKind::DateTime:
            return library_->dateTime;
        case CellKind::Date:
            return library_->date;
        case CellKind::Time:
            return library_->time;
        case CellKind::Text:
        case CellKind::Number:
            break;
    }
    return nullptr;
}

void XlsxWorkbook::writeNumber(int sheet, qint64 row, int column, double value,
                               std::optional<CellKind> kind) {
    Sheet* s = sheetAt(sheet);
    // An infinite or NaN value leaves its cell empty and is no failure, because a number cell
    // cannot hold one.
    if (s == nullptr || !std::isfinite(value)) {
        return;
    }
    // A kind given wins even when it has no format: Number in a Decimal column is shown as it
    // comes. A column beyond the captions is written unformatted.
    lxw_format* format = kind ? formatOf(*kind)
                         : size_t(column) < s->formats.size() ? s->formats[size_t(column)]
                                                              : nullptr;
    checkCell(worksheet_write_number(s->sheet, lxw_row_t(row), lxw_col_t(column), value, format),
              sheet, row);
}

// Every path past the first test frees the book and sets it to null, so the destructor does not
// free it again and a second close is refused.
Outcome XlsxWorkbook::close() {
    if (library_->book == nullptr) {
        return Outcome::refused(failure_.value_or(QStringLiteral("it was closed already")));
    }
    if (!failure_) {
        // The library does not look at its own writes into the sheets'
        // working files; a full disk there shows here.
        for (size_t i = 0; i < sheets_.size(); ++i) {
            FILE* rows = sheets_[i]->sheet->optimize_tmpfile;
            // The flush forces out what is still buffered; ferror also catches a write that failed
            // earlier, even if this flush succeeds.
            if (rows != nullptr && (std::fflush(rows) != 0 || std::ferror(rows) != 0)) {
                // Read at once, before building the message can change errno.
                const int error = errno;
                fail(QStringLiteral("the rows of the sheet \"%1\" could not be kept in %2: %3")
                         .arg(names_[qsizetype(i)], QDir::toNativeSeparators(folder_.path()),
                              error != 0 ? qt_error_string(error)
                                         : QStringLiteral("a write failed")));
                break;
            }
        }
    }
    if (failure_) {
        lxw_workbook_free(library_->book);
        library_->book = nullptr;
        return Outcome::refused(*failure_);
    }
    const lxw_error closed = workbook_close(library_->book);  // frees it in every case
    library_->book = nullptr;
    if (closed != LXW_NO_ERROR) {
        fail(QStringLiteral("the workbook could not be put together in %1: %2")
                 .arg(QDir::toNativeSeparators(folder_.path()), libraryReason(closed)));
        return Outcome::refused(*failure_);
    }
    return Outcome::done();
}

// The sink receives nothing unless the workbook closed without error. A later failure can come
// after some pieces were handed on, so the receiver must then discard what it has.
Outcome XlsxWorkbook::finish(const ByteSink& sink) {
    if (const Outcome closed = close(); !closed.ok) {
        return closed;
    }
    QFile made(file_);
    if (!made.open(QIODevice::ReadOnly)) {
        return Outcome::refused(
            QStringLiteral("the finished workbook could not be read back: %1").arg(made.errorString()));
    }
    QByteArray piece(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = made.read(piece.data(), piece.size());
        if (n < 0) {
            return Outcome::refused(QStringLiteral("the finished workbook could not be read back: %1")
                                        .arg(made.errorString()));
        }
        if (n == 0) {
            break;
        }
        // The same buffer is refilled on the next turn, so the sink has to use or copy the bytes
        // before it returns. A 600 KiB file typically arrives as 256, 256 and 88 KiB.
        if (!sink(QByteArrayView(piece.constData(), n))) {
            return Outcome::refused(QStringLiteral("it could not be written whole"));
        }
    }
    made.close();
    // Frees the disk space now instead of when the object and its folder go; the file is closed
    // first because Windows does not remove an open one.
    made.remove();
    return Outcome::done();
}

}  // namespace vimbel
