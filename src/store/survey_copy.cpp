/*
 * Copies surveys one batch number at a time between two open databases; the other two entry points
 * open or create the databases and then hand over to that loop. Each batch has its own
 * transaction, so a failure midway keeps the batches already committed, and a second run skips
 * those and goes on with the rest. Names and the radar mode follow in one last transaction. The
 * new-file variant works on a side file and renames it at the end.
 */
#include "survey_copy.h"

#include "database_address.h"
#include "schema.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vimbel {

namespace {

// Veh_Data is left out of this list because copySurveys needs its row count and works out its
// field list once, before the loop.
const QString kPerBatch[] = {QStringLiteral("Header"), QStringLiteral("Summary")};

// Gives each batch number once, ordered by its first Header row: rows B, A, B give B, A. Header
// rows without a number are passed over, so they are not copied.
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
    // Names match without regard to letter case, and the source's spelling is the one returned. A
    // field that only one side has is dropped, so databases with differing fields can still be
    // copied.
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
    // Without a where clause the SQL has no ?1 to bind.
    if (!where.isEmpty()) {
        read.bind(1, value);
    }
    BulkInsert write(to, table, fields);
    qint64 rows = 0;
    while (read.step()) {
        for (int i = 0; i < fields.size(); ++i) {
            const QVariant v = read.value(i);
            // Nulls stay null and integers stay integers; every other type goes over as its UTF-8
            // text. Columns are read from 0 but bound from 1.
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
    // Ends the bulk insert here so that an error it raises reaches copySurveys before the commit.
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

// Adds the names the destination lacks and leaves its own rows alone. The comparison heeds letter
// case, and since a null QString equals an empty one, a null name counts as present if an empty
// one is.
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

// Only the first Radar row on each side takes part. With no source row the destination keeps its
// mode; with no destination row the UPDATE matches nothing.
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

}  // namespace

SurveyCopyResult copySurveys(Database& from, Database& to) {
    SurveyCopyResult result;
    // Must be read before the loop, which itself stores batches in the destination.
    const bool fresh = batchesOf(to).isEmpty();
    const QStringList vehicleFields = sharedFields(from, to, QStringLiteral("Veh_Data"));
    for (const QString& batch : batchesOf(from)) {
        if (holdsBatch(to, batch)) {
            result.skipped << batch;
            continue;
        }
        try {
            // Declared inside the try so that, on an error, it leaves scope uncommitted before the
            // handler decides between skipping and rethrowing.
            Transaction t(to);
            const QString where = QStringLiteral(" WHERE Batch_Number = ?1");
            for (const QString& table : kPerBatch) {
                copyRows(from, to, table, sharedFields(from, to, table), where, batch);
            }
            const qint64 vehicles =
                copyRows(from, to, QStringLiteral("Veh_Data"), vehicleFields, where, batch);
            t.commit();
            // Counted only after the commit, so a batch that fails adds nothing to the result.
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

SurveyCopyResult copySurveys(const QString& from, const QString& to) {
    // The source opens first, so a source that cannot be opened does not leave a new empty
    // destination file behind.
    Database source = Database::open(from);
    if (!isServerAddress(to) && !QFileInfo::exists(to)) {
        createEmptyDatabase(to);
    }
    Database destination = Database::open(to);
    return copySurveys(source, destination);
}

SurveyCopyResult copySurveysToNewFile(const QString& from, const QString& path) {
    // The work file sits in the same folder as path because a rename cannot cross file systems.
    const QString work = path + QStringLiteral(".part");
    // Clears away what an interrupted earlier copy may have left under this name.
    QFile::remove(work);
    SurveyCopyResult result;
    try {
        createEmptyDatabase(work);
        Database source = Database::open(from);
        Database destination = Database::open(work);
        // Both Database objects end with this block, so neither is alive when the work file is
        // renamed or removed.
        result = copySurveys(source, destination);
    } catch (const StoreError&) {
        QFile::remove(work);
        throw;
    }
    // One rename puts the whole copy in place of the file chosen.
    if (std::rename(QFile::encodeName(work).constData(), QFile::encodeName(path).constData()) !=
        0) {
        // The reason is taken before the remove below, which could overwrite errno.
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(work);
        throw StoreError(QStringLiteral("The copy could not be saved as %1: %2").arg(path, why),
                         StoreFault::InputOutput, QByteArray());
    }
    return result;
}

}  // namespace vimbel
