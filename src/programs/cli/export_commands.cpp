/*
 * Turns the batch numbers on the command line into one workbook request and has
 * writeSurveyWorkbook carry it out. runExport settles the output name first, then drops repeated
 * batches, then looks each one up in the database, and starts writing after all of that has
 * passed. The same request goes either to standard output through a byte callback or to a named
 * file. Each way out returns an exit status.
 */
#include "cli/export_commands.h"

#include "stats/stored_survey.h"
#include "workbook/survey_workbook.h"

#include <QDir>

namespace vimbel {

QList<QCommandLineOption> exportOptions() {
    return {QCommandLineOption(QStringLiteral("xlsx"),
                               QStringLiteral("The Excel workbook to write; - writes it to "
                                              "standard output."),
                               QStringLiteral("FILE.xlsx"))};
}

int runExport(const QCommandLineParser& p, Database& db, CommandContext& context) {
    const QString xlsx = p.value(QStringLiteral("xlsx"));
    if (xlsx.isEmpty()) {
        // No --xlsx is a wrong line; --xlsx "" names no file it could write.
        return complain(context,
                        p.isSet(QStringLiteral("xlsx")) ? exit_status::Refused : exit_status::Usage,
                        QStringLiteral("export: name the workbook with --xlsx"));
    }
    // A batch named twice has its sheets once.
    WorkbookRequest request;
    // The batches keep the order of the line: 12 7 12 becomes 12, 7.
    for (const QString& batch : p.positionalArguments()) {
        if (!request.batches.contains(batch)) {
            request.batches << batch;
        }
    }
    // Every batch is looked up before a byte is written, so an unknown one in last place cannot
    // leave half a workbook in a pipe.
    for (const QString& batch : request.batches) {
        if (!readShownSurvey(db, batch)) {
            return unknownBatch(context, batch);
        }
    }
    if (isStandardStream(xlsx)) {
        // A short write returns false, which tells the writer that its bytes were not taken.
        const Outcome written = writeSurveyWorkbook(db, request, [&context](QByteArrayView bytes) {
            return context.out.write(bytes.data(), bytes.size()) == bytes.size();
        });
        if (!written.ok) {
            return complain(context, exit_status::Failed,
                            QStringLiteral("export: the workbook could not be made for standard "
                                           "output: %1")
                                .arg(written.why));
        }
        // No line with the survey count here: it would land in the same stream as the workbook's
        // bytes.
        return exit_status::Ok;
    }
    if (const Outcome written = writeSurveyWorkbook(db, request, xlsx); !written.ok) {
        return complain(context, exit_status::Failed,
                        QStringLiteral("export: the workbook could not be written to %1: %2; a "
                                       "file of that name that was there before is left as it "
                                       "was")
                            .arg(QDir::toNativeSeparators(xlsx), written.why));
    }
    // One arg call: a name holding "%1" is printed as it stands.
    return writeWhole(context, QStringLiteral("%1: %2 survey(s)\n")
                                   .arg(QDir::toNativeSeparators(xlsx),
                                        QString::number(request.batches.size()))
                                   .toUtf8());
}

}  // namespace vimbel
