// Every text of the windows reads on its background under the desktop's
// light palette and under a dark one: the program's own panels keep their
// colours and their text with them, the desktop's own controls keep the
// desktop's pair. Each label, button and input shown is measured by the
// contrast of its text colour against the colour it is drawn on.
#include "operator_steps.h"
#include "running_program.h"
#include "ui/main_window.h"
#include "window_base/panel_colours.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

using namespace vimbel;
using vimbel::testing::clickIn;
using vimbel::testing::Operator;
using vimbel::testing::Step;

namespace {

// A dark scheme as desktops give it: dark window and fields, light text.
QPalette darkPalette() {
    const QColor window(53, 53, 53);
    const QColor field(35, 35, 35);
    const QColor text(Qt::white);
    const QColor disabledText(127, 127, 127);
    QPalette palette(window, window);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, field);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(160, 160, 160));
    palette.setColor(QPalette::ToolTipBase, field);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, disabledText);
    }
    return palette;
}

// The colour a widget that fills nothing itself is drawn on: the first of it
// and its parents that fills its background, or its window.
QColor groundOf(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (w->autoFillBackground() || w->isWindow()) {
            return w->palette().color(QPalette::Active, w->backgroundRole());
        }
    }
    return {};
}

struct Ink {
    QColor text;
    QColor ground;
};

// What a control writes with and on; none for what shows no text of ours.
std::optional<Ink> inkOf(const QWidget* widget) {
    const QPalette& p = widget->palette();
    const auto pair = [&p](QPalette::ColorRole text, QPalette::ColorRole ground) {
        return Ink{p.color(QPalette::Active, text), p.color(QPalette::Active, ground)};
    };
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->text().trimmed().isEmpty()) {
            return std::nullopt;
        }
        return Ink{p.color(QPalette::Active, QPalette::WindowText), groundOf(label)};
    }
    if (qobject_cast<const QCheckBox*>(widget) != nullptr ||
        qobject_cast<const QRadioButton*>(widget) != nullptr) {
        return Ink{p.color(QPalette::Active, QPalette::WindowText),
                   groundOf(widget->parentWidget())};
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
        if (group->title().isEmpty()) {
            return std::nullopt;
        }
        return Ink{p.color(QPalette::Active, QPalette::WindowText), groundOf(group)};
    }
    if (qobject_cast<const QPushButton*>(widget) != nullptr ||
        qobject_cast<const QHeaderView*>(widget) != nullptr ||
        qobject_cast<const QTabBar*>(widget) != nullptr) {
        return pair(QPalette::ButtonText, QPalette::Button);
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
        return combo->isEditable() ? pair(QPalette::Text, QPalette::Base)
                                   : pair(QPalette::ButtonText, QPalette::Button);
    }
    if (qobject_cast<const QLineEdit*>(widget) != nullptr ||
        qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
        qobject_cast<const QPlainTextEdit*>(widget) != nullptr ||
        qobject_cast<const QTextEdit*>(widget) != nullptr ||
        qobject_cast<const QAbstractItemView*>(widget) != nullptr) {
        return pair(QPalette::Text, QPalette::Base);
    }
    return std::nullopt;
}

// Every text shown in the window that reads too faintly, with its figures.
QStringList faintTexts(const QWidget* window) {
    QStringList faint;
    const auto widgets = window->findChildren<QWidget*>();
    for (const QWidget* widget : widgets) {
        if (!widget->isVisibleTo(window) || !widget->isEnabled() || widget->isWindow()) {
            continue;
        }
        const std::optional<Ink> ink = inkOf(widget);
        if (!ink) {
            continue;
        }
        const double contrast = contrastRatio(ink->text, ink->ground);
        if (contrast < kLeastTextContrast) {
            faint << QStringLiteral("%1 %2 \"%3\": %4 on %5, %6:1")
                         .arg(window->objectName(),
                              widget->objectName().isEmpty()
                                  ? QString::fromLatin1(widget->metaObject()->className())
                                  : widget->objectName(),
                              widget->property("text").toString().left(30), ink->text.name(),
                              ink->ground.name())
                         .arg(contrast, 0, 'f', 2);
        }
    }
    return faint;
}

QWidget* shownWindow(const char* name) {
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->isVisible() && window->objectName() == QLatin1String(name)) {
            return window;
        }
    }
    return nullptr;
}

}  // namespace

class TextContrastTest : public QObject {
    Q_OBJECT

  private slots:
    void cleanup() { QApplication::setPalette(QApplication::style()->standardPalette()); }

    // The measure itself, and the colour chosen for a text the program wants:
    // itself where it reads, else as near to it as reads.
    void contrastAndLegibleColours_data() {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("ground");
        QTest::addColumn<double>("contrast");  // of the text as wanted
        QTest::addColumn<bool>("kept");        // the wanted colour reads as it is
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0 << true;
        QTest::newRow("white on the import panel")
            << QColor(Qt::white) << QColor(191, 183, 160) << 2.0 << false;
        QTest::newRow("black on the main window")
            << QColor(Qt::black) << QColor(175, 157, 125) << 7.94 << true;
        QTest::newRow("red on the import panel")
            << QColor(255, 0, 0) << QColor(191, 183, 160) << 2.0 << false;
        QTest::newRow("yellow on red") << QColor(255, 255, 0) << QColor(255, 0, 0) << 3.72 << false;
        QTest::newRow("light grey on dark grey")
            << QColor(90, 90, 90) << QColor(53, 53, 53) << 1.78 << false;
    }
    void contrastAndLegibleColours() {
        QFETCH(QColor, text);
        QFETCH(QColor, ground);
        QFETCH(double, contrast);
        QFETCH(bool, kept);
        QVERIFY2(qAbs(contrastRatio(text, ground) - contrast) < 0.01,
                 qPrintable(QString::number(contrastRatio(text, ground))));
        const QColor legible = legibleOn(ground, text);
        QCOMPARE(legible == text, kept);
        QVERIFY(contrastRatio(legible, ground) >= kLeastTextContrast);
        // Just far enough: a little less of the change would not read.
        QVERIFY(kept || contrastRatio(legible, ground) < kLeastTextContrast + 0.6);
        // The same kind of colour: its strongest channel stays its strongest.
        if (text.red() > text.green() && text.red() > text.blue()) {
            QVERIFY(legible.red() > legible.green() && legible.red() > legible.blue());
        }
    }

    void everyTextReads_data() {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("light") << QApplication::style()->standardPalette();
        QTest::newRow("dark") << darkPalette();
    }
    // Through the running program: each tab with its panels shown, the
    // header correction, the raw-file dialog, the print preview and the
    // database management dialog.
    void everyTextReads() {
        QFETCH(QPalette, palette);
        QApplication::setPalette(palette);
        testing::RunningProgram program;
        QStringList faint;
        const auto look = [&faint](const QWidget* window) {
            if (window == nullptr) {
                return false;
            }
            faint << faintTexts(window);
            return true;
        };
        const auto main = [&program] { return program.mainWindow(); };
        const QList<Step> steps = {
            [&] {
                program.showDownload("survey_example.svy");
                for (const char* panel : {"ProcessPanel", "BlockPanel", "ModifyFrame"}) {
                    program.control<QWidget>(panel)->show();
                }
                return look(main());
            },
            [&] {
                for (int tab = 1; tab < main()->tabs()->count(); ++tab) {
                    main()->tabs()->setCurrentIndex(tab);
                    look(main());
                }
                return clickIn(main(), "Command20");
            },
            [&] {
                return look(shownWindow("VSPrint")) && clickIn(shownWindow("VSPrint"), "Command2");
            },
            [&] {
                main()->tabs()->setCurrentIndex(0);
                return clickIn(main(), "LoadLog");
            },
            [&] {
                return look(shownWindow("LoadDataFile")) &&
                       clickIn(shownWindow("LoadDataFile"), "Cancel");
            },
            [&] { return clickIn(main(), "DatabaseManagement"); },
            [&] {
                return look(shownWindow("DBManagement")) &&
                       clickIn(shownWindow("DBManagement"), "cmdReturn");
            },
            [&] { return clickIn(main(), "Command11"); },
        };
        const Operator operatorAtWork(steps);
        QCOMPARE(program.app->run(), 0);
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(u'\n')));
    }
};

QTEST_MAIN(TextContrastTest)
#include "test_text_contrast.moc"
