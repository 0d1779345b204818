// How a database named by the operator is read before anything is opened:
// a file path stays as it is written, a server address is shown with any
// password masked (the Administration tab, Database Management and every
// message show it so), and libpq's keyword=value words are known for what
// they are.
#include "store/database_address.h"

#include <QTest>

using namespace vimbel;

class DatabaseAddressTest : public QObject {
    Q_OBJECT

  private slots:
    void passwordsAreMaskedWhereverTheyAre_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shown");
        const QString site = QStringLiteral("postgresql://surveys.example/traffic");
        QTest::newRow("user:password@") << "postgresql://desk:pw@surveys.example/traffic"
                                        << "postgresql://desk:*****@surveys.example/traffic";
        // libpq reads the user's part up to the first "/", so a "?" there is
        // the password's, and so is an "@" before the last one.
        QTest::newRow("? and @ in the password")
            << "postgresql://desk:p?w@d@surveys.example/traffic?sslmode=require"
            << "postgresql://desk:*****@surveys.example/traffic?sslmode=require";
        QTest::newRow("password only") << "postgres://:pw@surveys.example"
                                       << "postgres://:*****@surveys.example";
        QTest::newRow("?password=, the rest kept in order")
            << site + "?sslmode=require&password=pw&user=desk"
            << site + "?sslmode=require&password=*****&user=desk";
        QTest::newRow("?PASSWORD=") << site + "?PASSWORD=pw" << site + "?PASSWORD=*****";
        QTest::newRow("pass%77ord") << site + "?pass%77ord=pw" << site + "?pass%77ord=*****";
        QTest::newRow("sslpassword") << site + "?sslpassword=pw" << site + "?sslpassword=*****";
        QTest::newRow("after a second ?")
            << site + "?user=desk?password=pw" << site + "?user=desk?password=*****";
        QTest::newRow("key=value") << "host=h dbname=traffic password=pw user=desk"
                                   << "host=h dbname=traffic password=***** user=desk";
        QTest::newRow("key=value, quoted with \\'") << "host=h password = 'p w\\' x' dbname=traffic"
                                                    << "host=h password = ***** dbname=traffic";
        QTest::newRow("key=value, quote left open") << "host=h Password='p w dbname=traffic"
                                                    << "host=h Password=*****";
        QTest::newRow("key=value, percent-encoded key") << "pass%77ord=pw host=h"
                                                        << "pass%77ord=***** host=h";
    }
    void passwordsAreMaskedWhereverTheyAre() {
        QFETCH(QString, address);
        QFETCH(QString, shown);
        QVERIFY(addressHoldsPassword(address));
        QCOMPARE(shownAddress(address), shown);
        const Outcome refusal = addressRefusal(address);
        QVERIFY(!refusal.ok);
        QVERIFY2(refusal.why.contains(shown), qPrintable(refusal.why));
        QVERIFY2(passwordInAddressMessage(address).contains(shown),
                 qPrintable(passwordInAddressMessage(address)));
    }

    // What holds no password is shown as it is written, and a file path or a
    // server address without one is taken.
    void addressesWithoutAPasswordStandAsWritten_data() {
        QTest::addColumn<QString>("address");
        QTest::newRow("socket folder") << "postgresql:///traffic?host=/run/postgresql&user=vimbel";
        QTest::newRow("user with @ in the query") << "postgresql://h/traffic?user=desk@county";
        QTest::newRow("several hosts") << "postgresql://h1:5432,h2:5433/traffic";
        QTest::newRow("IPv6 host") << "postgresql://[::1]:5432/traffic";
        QTest::newRow("user without password") << "postgresql://desk@h/traffic";
        QTest::newRow("empty password") << "postgresql://h/traffic?password=";
        QTest::newRow("password file named") << "postgresql://h/traffic?passfile=/home/d/.pgpass";
        QTest::newRow("file") << "/data/county.mdb";
        QTest::newRow("file with = in its name") << "/data/password=1.mdb";
        QTest::newRow("file named after a keyword, relative") << "surveys host=1.mdb";
        QTest::newRow("Windows file") << "C:\\Surveys\\vimbel.mdb";
    }
    void addressesWithoutAPasswordStandAsWritten() {
        QFETCH(QString, address);
        QVERIFY(!addressHoldsPassword(address));
        QCOMPARE(shownAddress(address), address);
        const Outcome taken = addressRefusal(address);
        QVERIFY2(taken.ok, qPrintable(taken.why));
    }

    // libpq's other spelling of a server names no file and no address this
    // program takes: refused plainly, password or not.
    void aConnectionStringIsRefused() {
        for (const QString& words :
             {QStringLiteral("dbname=traffic"), QStringLiteral("  host = h dbname=traffic"),
              QStringLiteral("SERVICE=county")}) {
            QVERIFY2(isConnectionString(words), qPrintable(words));
            const Outcome refusal = addressRefusal(words);
            QVERIFY(!refusal.ok);
            QVERIFY2(refusal.why.contains(words + u'"') &&
                         refusal.why.contains(QStringLiteral("postgresql://HOST/DATABASE")),
                     qPrintable(refusal.why));
        }
        QVERIFY(!isConnectionString(QStringLiteral("postgresql://h/traffic?host=h")));
    }
};

QTEST_GUILESS_MAIN(DatabaseAddressTest)
#include "test_database_address.moc"
