// Lays out a traffic-flow table of 3,000 bins over its pages and writes it
// as PDF; prints the time of each step and the peak memory.
#include "pages/page_builder.h"
#include "pages/page_renderer.h"

#include <sys/resource.h>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>

using namespace vimbel;

namespace {

// Every fifth row (i = 4, 9, 14 and so on) is a subtotal: dashes under time and count, and i
// itself as the hour total. The date appears once per 96 rows, so i = 0 gives 07/1/03 and i = 96
// gives 07/2/03. Row i = 5 reads 6:15 AM with count 5.
std::vector<QStringList> flowRows(int count) {
    std::vector<QStringList> rows;
    rows.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const bool subtotal = i % 5 == 4;
        rows.push_back({i % 96 == 0 ? QStringLiteral("07/%1/03").arg(1 + i / 96) : QString(),
                        subtotal ? QStringLiteral("--------------------")
                                 : QStringLiteral("%1:%2 AM").arg(i % 12 + 1).arg(i % 4 * 15),
                        subtotal ? QStringLiteral("----") : QString::number(i % 37),
                        subtotal ? QString::number(i) : QString()});
    }
    return rows;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt's font handling needs the application object, so it must exist before the builder
    // measures any text.
    QGuiApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 3000;

    QElapsedTimer timer;
    timer.start();
    PageBuilder vp;
    vp.setTextFont(QStringLiteral("Arial"));
    vp.setTextSize(12);
    vp.setTopMargin(1008);
    vp.beginDocument();
    vp.setLineColour(QColor(190, 190, 190));
    vp.setTableLines(9);
    vp.setLeftMargin(2880);
    vp.setCursorY(4320);
    vp.beginTable();
    // The rows are generated inside the timed section, so their cost counts towards the layout
    // time.
    vp.addTableRows(QStringLiteral("|500|500|500|500"),
                    QStringLiteral("Date|Time|Count|Hour Total"), flowRows(count));
    vp.setColumnWidth(1, 1500);
    vp.setColumnWidth(2, 2000);
    vp.setColumnWidth(3, 1000);
    vp.setColumnWidth(4, 1000);
    vp.setRowHeight(0, 2.1 * vp.textHeightOf(QStringLiteral("test")));
    for (int c = 1; c <= 4; ++c) {
        vp.setCellBold(0, c, true);
        vp.setCellBackground(0, c, Qt::yellow);
    }
    // Row 0 is the heading styled above, so the rows from flowRows start at 1.
    for (int row = 1; row <= vp.tableRowCount(); ++row) {
        for (int c = 2; c <= 4; ++c) {
            // This must match the dashes flowRows puts in the count column, or the subtotal rows
            // lose their yellow.
            if (vp.cellText(row, 3) == QLatin1String("----")) {
                vp.setCellBackground(row, c, Qt::yellow);
            }
            vp.setCellAlignment(row, c, TextAlign::Centre);
        }
    }
    vp.finishTable();
    vp.setRunningLine(QStringLiteral("Issued:  Mar 07 , 2003|| page%d"));
    vp.endDocument();
    // Restarting returns the layout time and sets the clock back to zero for the PDF step.
    const qint64 layoutMs = timer.restart();

    // The folder and the PDF in it are deleted when main returns, so the file size has to be read
    // before then.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("flow.pdf"));
    const bool written = renderToPdf(vp.document(), path);
    const qint64 pdfMs = timer.elapsed();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("rows %d, pages %d: layout %lld ms, PDF %lld ms (%s, %lld bytes), peak %ld KiB\n",
                count, vp.pageCount(), static_cast<long long>(layoutMs),
                static_cast<long long>(pdfMs), written ? "written" : "FAILED",
                static_cast<long long>(QFileInfo(path).size()), usage.ru_maxrss);
    return written ? 0 : 1;
}
