#include "store/database_address.h"

#include <QStringList>
#include <QUrl>
#include <algorithm>

namespace vimbel {

namespace {

// What stands in a shown address where its password was.
const QString kMask = QStringLiteral("*****");

// libpq's connection keywords: a connection string begins with one of them.
const QStringList& keywords() {
    static const QStringList words = QStringLiteral(
                                         "host hostaddr port dbname user password passfile "
                                         "require_auth channel_binding connect_timeout "
                                         "client_encoding options application_name "
                                         "fallback_application_name keepalives keepalives_idle "
                                         "keepalives_interval keepalives_count tcp_user_timeout "
                                         "replication gssencmode sslmode requiressl "
                                         "sslcompression sslcert sslkey sslpassword sslcertmode "
                                         "sslrootcert sslcrl sslcrldir sslsni requirepeer "
                                         "ssl_min_protocol_version ssl_max_protocol_version "
                                         "krbsrvname gsslib gssdelegation service "
                                         "target_session_attrs load_balance_hosts")
                                         .split(u' ');
    return words;
}

// A key as libpq reads it from an address (percent-decoded), and as a person
// may have meant it: blanks around it and its case do not count.
QString keyOf(QStringView key) {
    return QUrl::fromPercentEncoding(key.toUtf8()).trimmed();
}

// password, and sslpassword (the client key's): a secret under any spelling.
bool isSecretKey(QStringView key) {
    return keyOf(key).endsWith(QLatin1String("password"), Qt::CaseInsensitive);
}

bool isKeyword(QStringView key) {
    return keywords().contains(keyOf(key), Qt::CaseInsensitive);
}

struct Masked {
    QString text;
    bool heldSecret = false;
};

// A value of a connection string without the quotes around it.
QStringView unquoted(QStringView value) {
    if (value.isEmpty() || (value.front() != u'\'' && value.front() != u'"')) {
        return value;
    }
    const QChar quote = value.front();
    value = value.mid(1);
    return value.endsWith(quote) ? value.chopped(1) : value;
}

// keyword=value words as libpq reads them: blanks around "=", a value in
// single quotes with \' and \\ inside. A value in double quotes is taken
// whole too, as a person means it, though libpq would read it word by word.
Masked maskedWords(const QString& text) {
    Masked masked;
    const qsizetype n = text.size();
    qsizetype i = 0;
    const auto copyBlanks = [&] {
        while (i < n && text[i].isSpace()) {
            masked.text += text[i++];
        }
    };
    while (i < n) {
        copyBlanks();
        const qsizetype keyStart = i;
        while (i < n && text[i] != u'=' && !text[i].isSpace()) {
            ++i;
        }
        const QStringView key = QStringView(text).mid(keyStart, i - keyStart);
        masked.text += key;
        copyBlanks();
        if (i >= n || text[i] != u'=') {
            continue;
        }
        masked.text += text[i++];
        copyBlanks();
        const qsizetype valueStart = i;
        if (i < n && (text[i] == u'\'' || text[i] == u'"')) {
            const QChar quote = text[i++];
            while (i < n && text[i] != quote) {
                i += text[i] == u'\\' ? 2 : 1;
            }
            ++i;
        } else {
            while (i < n && !text[i].isSpace()) {
                i += text[i] == u'\\' ? 2 : 1;
            }
        }
        i = std::min(i, n);
        const QStringView value = QStringView(text).mid(valueStart, i - valueStart);
        const bool secret = isSecretKey(key) && !unquoted(value).isEmpty();
        masked.text += secret ? QStringView(kMask) : value;
        masked.heldSecret = masked.heldSecret || secret;
    }
    return masked;
}

// A query's parameters, each value under a secret key masked. A "?" is taken
// as a separator as well as "&", so that a password written after a second
// "?" (which libpq refuses, naming only the parameter before it) is masked too.
Masked maskedQuery(const QString& query) {
    Masked masked;
    qsizetype start = 0;
    while (start <= query.size()) {
        qsizetype end = start;
        while (end < query.size() && query[end] != u'&' && query[end] != u'?') {
            ++end;
        }
        const QString item = query.mid(start, end - start);
        const qsizetype eq = item.indexOf(u'=');
        if (eq >= 0 && eq + 1 < item.size() && isSecretKey(QStringView(item).left(eq))) {
            masked.text += item.left(eq + 1) + kMask;
            masked.heldSecret = true;
        } else {
            masked.text += item;
        }
        if (end < query.size()) {
            masked.text += query[end];
        }
        start = end + 1;
    }
    return masked;
}

// A connection URI as libpq reads it: user:password@ before the first "/"
// (the password may hold "?", "#" or "@"), then the hosts, the database and
// the query.
Masked maskedUri(const QString& address) {
    const qsizetype schemeEnd = address.indexOf(QLatin1String("://")) + 3;
    Masked masked{address.left(schemeEnd)};
    QString after = address.mid(schemeEnd);
    const qsizetype slash = after.indexOf(u'/');
    const qsizetype at = after.left(slash < 0 ? after.size() : slash).lastIndexOf(u'@');
    if (at >= 0) {
        const QString userinfo = after.left(at);
        const qsizetype colon = userinfo.indexOf(u':');
        masked.heldSecret = colon >= 0 && colon + 1 < userinfo.size();
        masked.text += (masked.heldSecret ? userinfo.left(colon + 1) + kMask : userinfo) + u'@';
        after = after.mid(at + 1);
    }
    const qsizetype q = after.indexOf(u'?');
    if (q < 0) {
        masked.text += after;
        return masked;
    }
    const Masked query = maskedQuery(after.mid(q + 1));
    masked.text += after.left(q + 1) + query.text;
    masked.heldSecret = masked.heldSecret || query.heldSecret;
    return masked;
}

Masked maskedAddress(const QString& address) {
    if (isServerAddress(address)) {
        return maskedUri(address);
    }
    if (isConnectionString(address)) {
        return maskedWords(address);
    }
    return {address};
}

}  // namespace

bool isServerAddress(const QString& address) {
    return address.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           address.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

bool isConnectionString(const QString& address) {
    if (isServerAddress(address)) {
        return false;
    }
    const qsizetype eq = address.indexOf(u'=');
    if (eq < 0) {
        return false;
    }
    const QString key = address.left(eq).trimmed();
    return !key.isEmpty() &&
           !std::any_of(key.begin(), key.end(), [](QChar c) { return c.isSpace(); }) &&
           isKeyword(key);
}

bool addressHoldsPassword(const QString& address) {
    return maskedAddress(address).heldSecret;
}

QString shownAddress(const QString& address) {
    return maskedAddress(address).text;
}

QString passwordInAddressMessage() {
    return QStringLiteral(
        "The database server's address holds a password. Leave it out of the address and keep "
        "it in the password file (~/.pgpass) or in PGPASSWORD instead.");
}

QString passwordInAddressMessage(const QString& address) {
    return QStringLiteral(
               "The database server's address %1 holds a password. Leave it out of the address "
               "and keep it in the password file (~/.pgpass) or in PGPASSWORD instead.")
        .arg(shownAddress(address));
}

Outcome addressRefusal(const QString& address) {
    if (isConnectionString(address)) {
        return Outcome::refused(
            QStringLiteral(
                "\"%1\" is not a survey database: it is a server's connection string, which "
                "this program does not take. Name a survey database file, or the agency's "
                "server as postgresql://HOST/DATABASE, its password in the password file "
                "(~/.pgpass) or in PGPASSWORD, never in the address.")
                .arg(shownAddress(address)));
    }
    if (addressHoldsPassword(address)) {
        return Outcome::refused(passwordInAddressMessage(address));
    }
    return Outcome::done();
}

}  // namespace vimbel
