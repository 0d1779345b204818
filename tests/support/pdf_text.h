// The text of a PDF as pdftotext reads it, for tests of the reports: in
// reading order, or with layout line by line down the page, columns side
// by side. Empty when it cannot be read.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace vimbel::testing {

enum class PdfReading { InOrder, Layout };

inline QString pdfText(const QString& path, PdfReading reading = PdfReading::InOrder) {
    QStringList arguments = {path, QStringLiteral("-")};
    if (reading == PdfReading::Layout) {
        arguments.prepend(QStringLiteral("-layout"));
    }
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), arguments);
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

}  // namespace vimbel::testing
