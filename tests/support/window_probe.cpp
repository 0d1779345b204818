// Loaded into the real windows' program (LD_PRELOAD) by the tests that run it
// as a process: once the program shows its finish panel or a message box, the
// probe prints what they show to standard output, one "name=text" a line,
// and ends the program. The program itself knows nothing of it.
#include <QApplication>
#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

void say(const QString& name, const QString& text) {
    std::printf("%s=%s\n", qPrintable(name), text.toUtf8().constData());
}

[[noreturn]] void end(int status) {
    std::fflush(stdout);
    std::_Exit(status);
}

QString shown(const QWidget* field) {
    if (const auto* label = qobject_cast<const QLabel*>(field)) {
        return label->text();
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(field)) {
        return edit->text();
    }
    return {};
}

void look() {
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (auto* box = qobject_cast<QMessageBox*>(window); box != nullptr && box->isVisible()) {
            say(QStringLiteral("message"), box->text());
            end(0);
        }
    }
    for (QWidget* window : windows) {
        auto* panel = window->findChild<QWidget*>(QStringLiteral("FinishPanel"));
        if (window->objectName() != QLatin1String("Main") || panel == nullptr ||
            !panel->isVisible()) {
            continue;
        }
        const auto fields = panel->findChildren<QWidget*>();
        for (const QWidget* field : fields) {
            if (field->objectName().startsWith(QLatin1String("Input_"))) {
                say(field->objectName(), shown(field));
            }
        }
        if (const auto* term = window->findChild<QPlainTextEdit*>(QStringLiteral("txtTerm"))) {
            say(QStringLiteral("txtTerm"),
                QString::fromLatin1(QCryptographicHash::hash(term->toPlainText().toUtf8(),
                                                             QCryptographicHash::Sha256)
                                        .toHex()));
        }
        end(0);
    }
}

void startLooking() {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, qApp, [] {
        static int turns = 0;
        look();
        if (++turns > 1500) {
            say(QStringLiteral("probe"), QStringLiteral("nothing shown"));
            end(3);
        }
    });
    timer->start(20);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startLooking)
