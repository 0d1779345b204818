// A long document's PDF, written a run of pages at a time and joined: every
// page in order with its texts and pictures, and the joining refusing any
// file not in the plain form, so that the document is written whole instead.
#include "file_bytes.h"
#include "page_builder.h"
#include "page_renderer.h"
#include "pdf_join.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <map>

using namespace vimbel;

namespace {

// What a poppler tool prints for a file; empty when it fails.
QString toolOutput(const QString& tool, const QStringList& arguments) {
    QProcess p;
    p.start(tool, arguments);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pageCountOf(const QString& path) {
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                          .match(toolOutput(QStringLiteral("pdfinfo"), {path}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// A document of the given pages, each with its own line, a blue picture on
// the first and the last, and "page N" at the foot.
Document markedPages(int pages) {
    PageBuilder vp;
    vp.setTextFont(QStringLiteral("Arial"));
    vp.setTextSize(12);
    vp.beginDocument();
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 255));
    for (int page = 1; page <= pages; ++page) {
        if (page > 1) {
            vp.newPage();
        }
        vp.writeLine(QStringLiteral("Marked line of page %1.").arg(page));
        if (page == 1 || page == pages) {
            vp.setPictureBox(1440, 3600, 4320, 5760);
            vp.placePicture(picture);
        }
    }
    vp.setRunningLine(QStringLiteral("|| page %d"));
    vp.endDocument();
    return vp.document();
}

// A small PDF of the plain form, written here object by object: 1 the
// information, 2 the catalog, 3 the page tree, then the pages and what they
// use. The cross-reference table is worked out from the objects.
QByteArray plainPdf(const std::map<int, QByteArray>& objects) {
    QByteArray out("%PDF-1.4\n");
    std::map<int, qsizetype> offsets;
    for (const auto& [number, body] : objects) {
        offsets[number] = out.size();
        out += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    const int size = objects.rbegin()->first + 1;
    out += "xref\n0 " + QByteArray::number(size) + "\n0000000000 65535 f \n";
    for (int n = 1; n < size; ++n) {
        const auto found = offsets.find(n);
        out += found == offsets.end()
                   ? QByteArray("0000000000 00000 f \n")
                   : QByteArray::number(found->second).rightJustified(10, '0') + " 00000 n \n";
    }
    out += "trailer\n<< /Size " + QByteArray::number(size) +
           " /Info 1 0 R /Root 2 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

std::map<int, QByteArray> onePage(const QByteArray& text) {
    const QByteArray content = "BT /F1 12 Tf 72 700 Td (" + text + ") Tj ET";
    return {
        {1, "<< /Title (Joined) /Creator (see 4 0 R, not a reference) >>"},
        {2, "<< /Type /Catalog /Pages 3 0 R >>"},
        {3, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>"},
        {4,
         "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 612 792] /Contents 5 0 R "
         "/Resources << /Font << /F1 6 0 R >> >> >>"},
        {5, "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
                "\nendstream"},
        {6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
    };
}

}  // namespace

class PdfJoinTest : public QObject {
    Q_OBJECT

  private slots:
    // Long enough to be written in runs: each page keeps its place, its
    // line, its running line and its picture.
    void aLongDocumentKeepsEveryPageInOrder() {
        constexpr int kPages = 70;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.pdf"));
        QVERIFY(renderToPdf(markedPages(kPages), path));
        QCOMPARE(pageCountOf(path), kPages);
        const QStringList pages =
            toolOutput(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).split(u'\f');
        QVERIFY(pages.size() >= kPages);
        for (int page = 1; page <= kPages; ++page) {
            const QString text = pages[page - 1].simplified();
            QVERIFY2(text.contains(QStringLiteral("Marked line of page %1.").arg(page)) &&
                         text.endsWith(QStringLiteral("page %1").arg(page)),
                     qPrintable(QString::number(page) + QStringLiteral(": ") + text));
        }
        // pdfimages lists "page num type ...": a picture on the first and
        // the last page only.
        QStringList pictured;
        const QString list =
            toolOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
        for (const QString& line : list.split(u'\n').mid(2)) {
            if (!line.trimmed().isEmpty()) {
                pictured << line.simplified().section(u' ', 0, 0);
            }
        }
        QCOMPARE(pictured, (QStringList{QStringLiteral("1"), QString::number(kPages)}));
    }

    // Files of our own writer are in the plain form: two short documents,
    // each written whole, join into one of all their pages.
    void joiningReadsOurOwnWritersFiles() {
        QTemporaryDir dir;
        std::vector<QByteArray> parts;
        for (const int pages : {2, 3}) {
            const QString path = dir.filePath(QStringLiteral("part%1.pdf").arg(pages));
            QVERIFY(renderToPdf(markedPages(pages), path));
            parts.push_back(testing::bytesOf(path));
        }
        const std::optional<QByteArray> pdf = joinPdfParts(parts);
        QVERIFY(pdf);
        const QString path = dir.filePath(QStringLiteral("joined.pdf"));
        QVERIFY(testing::writeBytes(path, *pdf));
        QCOMPARE(pageCountOf(path), 5);
        const QStringList pages =
            toolOutput(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).split(u'\f');
        QVERIFY(pages.size() >= 5);
        for (const auto& [index, line] : {std::pair{0, 1}, {1, 2}, {2, 1}, {3, 2}, {4, 3}}) {
            QVERIFY2(pages[index].contains(QStringLiteral("Marked line of page %1.").arg(line)),
                     qPrintable(pages[index]));
        }
    }

    // The joining reads the plain form only, and gives nothing for any
    // other, so that the caller writes the document whole; a reference
    // written inside a string is text and stays as it is.
    void joiningReadsThePlainFormOnly_data() {
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<bool>("joined");
        const QByteArray plain = plainPdf(onePage("second page"));
        QTest::newRow("plain") << plain << true;
        std::map<int, QByteArray> outline = onePage("second page");
        outline[2] = "<< /Type /Catalog /Pages 3 0 R /Outlines 6 0 R >>";
        QTest::newRow("catalog with more than its pages") << plainPdf(outline) << false;
        std::map<int, QByteArray> nested = onePage("second page");
        nested[3] = "<< /Type /Pages /Kids [7 0 R] /Count 1 >>";
        nested[7] = "<< /Type /Pages /Parent 3 0 R /Kids [4 0 R] /Count 1 >>";
        QTest::newRow("page tree of page trees") << plainPdf(nested) << false;
        std::map<int, QByteArray> dangling = onePage("second page");
        dangling[6] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Widths 9 0 R >>";
        QTest::newRow("reference to an object it does not hold") << plainPdf(dangling) << false;
        dangling[6] =
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
            "/Widths 99999999999999999999 0 R >>";
        QTest::newRow("reference past any number") << plainPdf(dangling) << false;
        QTest::newRow("cut short") << plain.left(plain.size() / 2) << false;
        QTest::newRow("not a PDF") << QByteArray("startxref\n0\n%%EOF\n") << false;
    }
    void joiningReadsThePlainFormOnly() {
        QFETCH(QByteArray, second);
        QFETCH(bool, joined);
        const std::optional<QByteArray> pdf =
            joinPdfParts({plainPdf(onePage("first page")), second});
        QCOMPARE(pdf.has_value(), joined);
        if (!joined) {
            return;
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("joined.pdf"));
        QVERIFY(testing::writeBytes(path, *pdf));
        QCOMPARE(pageCountOf(path), 2);
        const QString text =
            toolOutput(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).simplified();
        QVERIFY2(text.indexOf(QStringLiteral("first page")) >= 0 &&
                     text.indexOf(QStringLiteral("first page")) <
                         text.indexOf(QStringLiteral("second page")),
                 qPrintable(text));
        QVERIFY(pdf->contains("(see 4 0 R, not a reference)"));
        QVERIFY(toolOutput(QStringLiteral("pdfinfo"), {path}).contains(QStringLiteral("Joined")));
    }
};

QTEST_MAIN(PdfJoinTest)
#include "test_pdf_join.moc"
