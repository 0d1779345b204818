#include "store/survey_copy.h"

#include "store/database_address.h"
#include "store/schema.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vimbel {

namespace {

const QString kPerBatch[] = {QStringLiteral("Header"), QStringLiteral("Summary")};

QStringList batchesOf(const Database& db) {
    Statement q(db, QStringLiteral("SELECT Batch_Number FROM Header WHERE Batch_Number IS NOT "
                                   "NULL GROUP BY Batch_Number ORDER BY min(rowid)"));
    QStringList batches;
    while (q.step()) {
        batches << q.text(0);
    }
    return batches;
}

bool holdsBatch(const Database& db, const QString& batch) {
    Statement q(db, QStringLiteral("SELECT 1 FROM Header WHERE Batch_Number = ?1 LIMIT 1"));
    q.bind(1, batch);
    return q.step();
}

QString fieldList(const QStringList& fields) {
    QStringList quoted;
    for (const QString& f : fields) {
        quoted << quoteIdentifier(f);
    }
    return quoted.join(QLatin1String(", "));
}

// The fields both sides have, in the source's order.
QStringList sharedFields(const Database& from, const Database& to, const QString& table) {
    const QStringList there = to.fieldsOf(table);
    QStringList fields;
    for (const QString& f : from.fieldsOf(table)) {
        if (there.contains(f, Qt::CaseInsensitive)) {
            fields << f;
        }
    }
    return fields;
}

// Rows of a table, in stored order (those of one batch when batch is given).
qint64 copyRows(Database& from, Database& to, const QString& table, const QStringList& fields,
                const QString& where, const QString& value) {
    Statement read(from, QStringLiteral("SELECT %1 FROM %2%3 ORDER BY rowid")
                             .arg(fieldList(fields), quoteIdentifier(table), where));
    if (!where.isEmpty()) {
        read.bind(1, value);
    }
    BulkInsert write(to, table, fields);
    qint64 rows = 0;
    while (read.step()) {
        for (int i = 0; i < fields.size(); ++i) {
            const QVariant v = read.value(i);
            if (v.isNull()) {
                write.bindNull(i + 1);
            } else if (v.typeId() == QMetaType::LongLong) {
                write.bind(i + 1, v.toLongLong());
            } else {
                write.bind(i + 1, read.utf8(i));
            }
        }
        write.add();
        ++rows;
    }
    write.finish();
    return rows;
}

QStringList namesIn(const Database& db, const QString& table, const QString& field) {
    Statement q(db, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                        .arg(quoteIdentifier(field), quoteIdentifier(table)));
    QStringList names;
    while (q.step()) {
        names << (q.isNull(0) ? QString() : q.text(0));
    }
    return names;
}

void copyNames(Database& from, Database& to, const QString& table, const QString& field) {
    const QStringList there = namesIn(to, table, field);
    Statement add(to, QStringLiteral("INSERT INTO %1 (%2) VALUES (?1)")
                          .arg(quoteIdentifier(table), quoteIdentifier(field)));
    for (const QString& name : namesIn(from, table, field)) {
        if (!there.contains(name)) {
            add.bind(1, name);
            add.run();
        }
    }
}

void copyRadarMode(Database& from, Database& to) {
    Statement q(from, QStringLiteral("SELECT Radar_Mode FROM Radar ORDER BY rowid LIMIT 1"));
    if (!q.step()) {
        return;
    }
    Statement set(to, QStringLiteral("UPDATE Radar SET Radar_Mode = ?1 "
                                     "WHERE rowid = (SELECT min(rowid) FROM Radar)"));
    set.bind(1, q.value(0));
    set.run();
}

// A row of one of the program's own tables, copied whole into the copy's
// table of the same name (made there when the first row arrives).
void copyOwnRow(Database& from, Database& to, const QString& table, const QString& createSql,
                const QStringList& columns, const QString& key, const QVariant& value) {
    if (!from.tableExists(table)) {
        return;
    }
    Statement q(from, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?1")
                          .arg(columns.join(QStringLiteral(", ")), table, key));
    q.bind(1, value);
    if (!q.step()) {
        return;
    }
    if (!to.tableExists(table)) {
        to.exec(createSql);
    }
    QStringList places;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        places << QStringLiteral("?%1").arg(i + 1);
    }
    Statement put(to, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(table, columns.join(QStringLiteral(", ")),
                               places.join(QStringLiteral(", "))));
    for (int column = 0; column < int(columns.size()); ++column) {
        put.bind(column + 1, q.value(column));
    }
    put.run();
}

// The name the copy keeps a site under, letter case set aside; empty when
// it keeps no such site.
QString siteNameIn(Database& db, const QString& name) {
    if (!db.tableExists(siteTable())) {
        return {};
    }
    Statement q(db, QStringLiteral("SELECT Site_Name FROM %1 WHERE lower(Site_Name) = lower(?1)")
                        .arg(siteTable()));
    q.bind(1, name);
    return q.step() ? q.text(0) : QString();
}

// The agency's sites the copy does not keep yet, whole.
void copySites(Database& from, Database& to) {
    if (!from.tableExists(siteTable())) {
        return;
    }
    QStringList names;
    Statement q(from, QStringLiteral("SELECT Site_Name FROM %1").arg(siteTable()));
    while (q.step()) {
        names << q.text(0);
    }
    Transaction t(to);
    const QStringList columns = {
        QStringLiteral("Site_Name"),  QStringLiteral("Street"),     QStringLiteral("Cross_Street"),
        QStringLiteral("Travel_Direction"), QStringLiteral("Latitude"), QStringLiteral("Longitude"),
        QStringLiteral("Site_Limit"), QStringLiteral("Angle"),      QStringLiteral("Zone_Limit"),
        QStringLiteral("Zone_Hours"), QStringLiteral("Note")};
    for (const QString& name : names) {
        if (siteNameIn(to, name).isEmpty()) {
            copyOwnRow(from, to, siteTable(), siteTableSql(), columns, QStringLiteral("Site_Name"),
                       name);
        }
    }
    t.commit();
}

// What the program kept of one survey: its study's corrections and the site
// it was taken at (under the name the copy keeps that site by).
void copySurveyOwnRows(Database& from, Database& to, const QString& batch) {
    copyOwnRow(from, to, studyCorrectionsTable(), studyCorrectionsTableSql(),
               {QStringLiteral("Batch_Number"), QStringLiteral("Angle"),
                QStringLiteral("Zone_Limit"), QStringLiteral("Zone_Hours")},
               QStringLiteral("Batch_Number"), batch);
    if (!from.tableExists(siteSurveyTable())) {
        return;
    }
    Statement q(from, QStringLiteral("SELECT Site_Name FROM %1 WHERE Batch_Number = ?1")
                          .arg(siteSurveyTable()));
    q.bind(1, batch);
    if (!q.step()) {
        return;
    }
    const QString site = siteNameIn(to, q.text(0));
    if (site.isEmpty()) {
        return;
    }
    if (!to.tableExists(siteSurveyTable())) {
        to.exec(siteSurveyTableSql());
    }
    Statement put(to, QStringLiteral("INSERT INTO %1 (Batch_Number, Site_Name) VALUES (?1, ?2)")
                          .arg(siteSurveyTable()));
    put.bind(1, batch).bind(2, site);
    put.run();
}

}  // namespace

SurveyCopyResult copySurveys(Database& from, Database& to) {
    SurveyCopyResult result;
    const bool fresh = batchesOf(to).isEmpty();
    const QStringList vehicleFields = sharedFields(from, to, QStringLiteral("Veh_Data"));
    copySites(from, to);
    for (const QString& batch : batchesOf(from)) {
        if (holdsBatch(to, batch)) {
            result.skipped << batch;
            continue;
        }
        try {
            Transaction t(to);
            const QString where = QStringLiteral(" WHERE Batch_Number = ?1");
            for (const QString& table : kPerBatch) {
                copyRows(from, to, table, sharedFields(from, to, table), where, batch);
            }
            const qint64 vehicles =
                copyRows(from, to, QStringLiteral("Veh_Data"), vehicleFields, where, batch);
            copySurveyOwnRows(from, to, batch);
            t.commit();
            result.vehicles += vehicles;
            result.copied << batch;
        } catch (const StoreError& e) {
            // Another desk stored the same batch meanwhile.
            if (!e.isDuplicateKey()) {
                throw;
            }
            result.skipped << batch;
        }
    }
    Transaction t(to);
    copyNames(from, to, QStringLiteral("Agency"), QStringLiteral("Admin_Agency"));
    copyNames(from, to, QStringLiteral("Officer"), QStringLiteral("Admin_Officer"));
    if (fresh) {
        copyRadarMode(from, to);
    }
    t.commit();
    return result;
}

namespace {

// The copy's working file beside path: a name no file had, made here, so
// that this run alone owns it and may remove it; with the journals a
// database there may have beside it.
class WorkFile {
  public:
    explicit WorkFile(const QString& path) {
        for (int attempt = 0; attempt < 16 && name_.isEmpty(); ++attempt) {
            QFile file(QStringLiteral("%1.%2.part")
                           .arg(path)
                           .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
            if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                name_ = file.fileName();
            } else if (file.exists()) {
                continue;
            } else {
                throw StoreError(QStringLiteral("The copy could not be made beside %1: %2")
                                     .arg(path, file.errorString()),
                                 StoreFault::InputOutput, QByteArray());
            }
        }
        if (name_.isEmpty()) {
            throw StoreError(QStringLiteral("The copy could not be made beside %1").arg(path),
                             StoreFault::InputOutput, QByteArray());
        }
    }
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;
    ~WorkFile() {
        if (name_.isEmpty()) {
            return;
        }
        for (const char* end : {"", "-journal", "-wal", "-shm"}) {
            QFile::remove(name_ + QLatin1String(end));
        }
    }
    const QString& name() const { return name_; }
    // Moved into place: nothing is left to remove.
    void kept() { name_.clear(); }

  private:
    QString name_;
};

// Every survey of source into the empty working file, the schema first;
// the copy ends whole in that one file, with no log beside it, so that a
// rename moves all of it.
SurveyCopyResult copyIntoWorkFile(Database& source, const QString& work) {
    Database destination = Database::open(work);
    {
        Transaction t(destination);
        destination.exec(schemaSql());
        t.commit();
    }
    const SurveyCopyResult result = copySurveys(source, destination);
    Statement journal(destination, QStringLiteral("PRAGMA journal_mode = DELETE"));
    if (!journal.step() || journal.text(0).compare(QLatin1String("delete"), Qt::CaseInsensitive)) {
        throw StoreError(QStringLiteral("The copy's log could not be written into %1").arg(work),
                         StoreFault::InputOutput, QByteArray());
    }
    return result;
}

enum class InPlace { IfNoFileThere, Replacing };

// Every survey at from into a new file at path, made under a name of its
// own beside path and moved there only once it is whole. A failure leaves
// nothing of the copy behind, and never removes a file that was there.
SurveyCopyResult copyToNewFile(const QString& from, const QString& path, InPlace how) {
    Database source = Database::open(from);
    WorkFile work(path);
    const SurveyCopyResult result = copyIntoWorkFile(source, work.name());
    const QByteArray target = QFile::encodeName(path);
    if (how == InPlace::Replacing) {
        // One rename puts the whole copy in place of the file chosen.
        if (std::rename(QFile::encodeName(work.name()).constData(), target.constData()) != 0) {
            throw StoreError(QStringLiteral("The copy could not be saved as %1: %2")
                                 .arg(path, QString::fromLocal8Bit(std::strerror(errno))),
                             StoreFault::InputOutput, QByteArray());
        }
    } else {
        // A rename that never replaces a file: one made meanwhile stays.
        QFile made(work.name());
        if (!made.rename(path)) {
            throw StoreError(
                QFileInfo::exists(path)
                    ? QStringLiteral("The copy could not be saved as %1: a file of that name was "
                                     "made meanwhile; it is left as it is")
                          .arg(path)
                    : QStringLiteral("The copy could not be saved as %1: %2")
                          .arg(path, made.errorString()),
                StoreFault::InputOutput, QByteArray());
        }
    }
    work.kept();
    return result;
}

}  // namespace

SurveyCopyResult copySurveys(const QString& from, const QString& to) {
    if (!isServerAddress(to) && !QFileInfo::exists(to)) {
        return copyToNewFile(from, to, InPlace::IfNoFileThere);
    }
    Database source = Database::open(from);
    Database destination = Database::open(to);
    return copySurveys(source, destination);
}

SurveyCopyResult copySurveysToNewFile(const QString& from, const QString& path) {
    return copyToNewFile(from, path, InPlace::Replacing);
}

}  // namespace vimbel
