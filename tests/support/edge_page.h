// A Letter page drawn to its very edges (a frame round the sheet, a word in
// each corner), and the words of a PDF with their boxes as pdftotext finds
// them: to see that a page printed on other paper, A4, loses no line.
#pragma once

#include "pages/document.h"

#include <QFontMetricsF>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <vector>

namespace vimbel::testing {

inline Document edgeToEdgePage() {
    Document document;
    document.title = QStringLiteral("Edges");
    Page page;
    const QSizeF size = document.pageSize;
    page.items.push_back(Box{QRectF(QPointF(0, 0), size), 60, Qt::black, false, QColor()});
    TextStyle style;
    style.family = QStringLiteral("Arial");
    // Each word a tenth of an inch from its corner; the page font measures in twips.
    const QFontMetricsF metrics(pageFont(style));
    const double h = metrics.height();
    const auto place = [&](const char* word, bool right, bool bottom) {
        const QString text = QString::fromLatin1(word);
        const double w = metrics.horizontalAdvance(text);
        const QRectF box(right ? size.width() - w - 144 : 144,
                         bottom ? size.height() - h - 144 : 144, w, h);
        page.items.push_back(TextRun{text, box, style});
    };
    place("TOPLEFT", false, false);
    place("TOPRIGHT", true, false);
    place("BOTTOMLEFT", false, true);
    place("BOTTOMRIGHT", true, true);
    document.pages.push_back(page);
    return document;
}

struct PdfWord {
    QString text;
    QRectF box;  // points from the sheet's top-left corner
};

struct PdfPage {
    QSizeF size;  // points
    std::vector<PdfWord> words;
};

// The first page of a PDF as pdftotext -bbox reads it; empty when it cannot.
inline PdfPage firstPdfPage(const QString& path) {
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-l"),
                                                  QStringLiteral("1"), path, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0) {
        return {};
    }
    const QString html = QString::fromUtf8(pdftotext.readAllStandardOutput());
    PdfPage page;
    const QRegularExpression pageTag(
        QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">"));
    if (const auto m = pageTag.match(html); m.hasMatch()) {
        page.size = QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    const QRegularExpression wordTag(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">"
        "([^<]*)</word>"));
    for (auto it = wordTag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        page.words.push_back(
            {m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                   QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return page;
}

// The corner words missing from the page or standing past its edge.
inline QStringList cornersCutOff(const PdfPage& page) {
    QStringList cut;
    const QRectF sheet(QPointF(0, 0), page.size);
    for (const char* corner : {"TOPLEFT", "TOPRIGHT", "BOTTOMLEFT", "BOTTOMRIGHT"}) {
        bool whole = false;
        for (const PdfWord& word : page.words) {
            whole = whole || (word.text == QLatin1String(corner) && sheet.contains(word.box));
        }
        if (!whole) {
            cut << QString::fromLatin1(corner);
        }
    }
    return cut;
}

}  // namespace vimbel::testing
