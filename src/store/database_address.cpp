/*
 * Recognises server addresses by their scheme, and finds or strips the password they may carry in
 * the user part or in the query. The functions that look inside an address test the scheme first
 * and then split the text with one shared helper, which relies on that test. The pieces are cut
 * from the text as written, so what is kept is not re-encoded.
 */
#include "database_address.h"

#include <QStringList>
#include <QUrlQuery>

namespace vimbel {

namespace {

struct AddressParts {
    QString scheme;    // "postgresql://"
    QString userinfo;  // before the last '@' of the authority, without it
    QString hosts;     // after it
    QString rest;      // "/dbname?query", as written
    bool hasUserinfo = false;
};

// The address must contain "://"; both callers make sure of it with isServerAddress(). When
// user:secret@host:5432/db follows the scheme, userinfo is "user:secret", hosts is "host:5432" and
// rest is "/db".
AddressParts partsOf(const QString& address) {
    AddressParts parts;
    const qsizetype schemeEnd = address.indexOf(QLatin1String("://"));
    parts.scheme = address.left(schemeEnd + 3);
    const QString after = address.mid(schemeEnd + 3);
    qsizetype authorityEnd = after.size();
    for (const QChar stop : {u'/', u'?'}) {
        const qsizetype at = after.indexOf(stop);
        if (at >= 0 && at < authorityEnd) {
            authorityEnd = at;
        }
    }
    const QString authority = after.left(authorityEnd);
    parts.rest = after.mid(authorityEnd);
    // The last '@' divides, so one inside the password stays in userinfo: user:a@b@host gives
    // "user:a@b" and "host".
    const qsizetype at = authority.lastIndexOf(u'@');
    parts.hasUserinfo = at >= 0;
    parts.userinfo = parts.hasUserinfo ? authority.left(at) : QString();
    parts.hosts = parts.hasUserinfo ? authority.mid(at + 1) : authority;
    return parts;
}

// The query's parameters other than the password, in their written order.
QString queryWithoutPassword(const QString& query, bool* hadPassword) {
    QStringList kept;
    for (const QString& item : query.split(u'&', Qt::SkipEmptyParts)) {
        const QString key = item.section(u'=', 0, 0);
        // Only the key is decoded, for the comparison, so pass%77ord=x is recognised as well.
        if (QUrlQuery(key + QStringLiteral("=")).queryItems(QUrl::FullyDecoded).value(0).first ==
            QLatin1String("password")) {
            *hadPassword = *hadPassword || !item.section(u'=', 1).isEmpty();
            // Dropped even when its value is empty, though only a non-empty value raises the flag,
            // which is never lowered here.
            continue;
        }
        kept << item;
    }
    return kept.join(u'&');
}

}  // namespace

bool isServerAddress(const QString& address) {
    return address.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           address.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

bool addressHoldsPassword(const QString& address) {
    if (!isServerAddress(address)) {
        return false;
    }
    const AddressParts parts = partsOf(address);
    bool had = parts.hasUserinfo && parts.userinfo.contains(u':') &&
               !parts.userinfo.section(u':', 1).isEmpty();
    const qsizetype q = parts.rest.indexOf(u'?');
    if (q >= 0) {
        queryWithoutPassword(parts.rest.mid(q + 1), &had);
    }
    return had;
}

QString shownAddress(const QString& address) {
    if (!isServerAddress(address)) {
        return address;
    }
    const AddressParts parts = partsOf(address);
    QString shown = parts.scheme;
    if (parts.hasUserinfo) {
        shown += parts.userinfo.section(u':', 0, 0) + u'@';
    }
    shown += parts.hosts;
    const qsizetype q = parts.rest.indexOf(u'?');
    if (q < 0) {
        return shown + parts.rest;
    }
    bool had = false;
    const QString query = queryWithoutPassword(parts.rest.mid(q + 1), &had);
    shown += parts.rest.left(q);
    // With the password as sole parameter the '?' goes too: "/db?password=x" is shown as "/db".
    return query.isEmpty() ? shown : shown + u'?' + query;
}

QString passwordInAddressMessage() {
    return QStringLiteral(
        "The database server's address holds a password. Leave it out of the address and keep "
        "it in the password file (~/.pgpass) or in PGPASSWORD instead.");
}

}  // namespace vimbel
