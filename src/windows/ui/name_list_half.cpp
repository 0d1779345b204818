#include "ui/name_list_half.h"

#include "store/table_cursor.h"
#include "ui/binding.h"
#include "ui/name_lists.h"
#include "ui/text_limit_guard.h"
#include "window_base/messenger.h"
#include "window_base/panel_colours.h"
#include "window_base/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

namespace vimbel {

namespace {

void setBase(QWidget* widget, const QColor& colour) {
    setInputColours(widget, colour);
}

QPushButton* makeButton(const QString& name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

}  // namespace

NameListHalf::NameListHalf(TableCursor* view, const NameListNames& names, Messenger& messenger,
                           QWidget* parent)
    : QWidget(parent),
      view_(view),
      names_(names),
      messenger_(messenger),
      input_(new QLineEdit(this)),
      list_(new QListWidget(this)),
      delete_(makeButton(names.remove, names.removeCaption, this)) {
    auto* label = new QLabel(names.caption, this);
    label->setObjectName(names.label);
    placeTwips(label, 0, 0, 4395, 255);
    label->setBuddy(input_);

    input_->setObjectName(names.input);
    input_->setAccessibleName(names.caption);
    setBase(input_, Qt::white);
    placeTwips(input_, 0, 270, 3900, 315);
    bindLineEdit(input_, view_, names.field, messenger_);
    // Typed names go into the row as they are typed, so an over-long name
    // is refused at the box: nothing of it reaches the list.
    guardLength(input_, names.limit, messenger_);

    QPushButton* refresh = makeButton(names.refresh, QStringLiteral("...."), this);
    refresh->setAccessibleName(names.refreshName);
    refresh->setToolTip(names.refreshName);
    placeTwips(refresh, 3960, 270, 435, 315);

    list_->setObjectName(names.list);
    list_->setAccessibleName(names.listName);
    setBase(list_, QColor(255, 224, 192));
    placeTwips(list_, 0, 645, 4395, 1230);

    QPushButton* add = makeButton(names.add, names.addCaption, this);
    placeTwips(add, 0, 1935, 2055, 375);
    placeTwips(delete_, 2340, 1935, 2055, 375);
    delete_->setEnabled(false);

    // Top to bottom, left to right.
    setTabOrder(input_, refresh);
    setTabOrder(refresh, list_);
    setTabOrder(list_, add);
    setTabOrder(add, delete_);

    connect(input_, &QLineEdit::textEdited, this, [this] { typed_ = true; });
    connect(view_, &TableCursor::currentChanged, this, [this] { typed_ = false; });
    connect(refresh, &QPushButton::clicked, this, &NameListHalf::refreshList);
    connect(add, &QPushButton::clicked, this, &NameListHalf::addName);
    connect(list_, &QListWidget::itemClicked, this, &NameListHalf::chooseEntry);
    connect(delete_, &QPushButton::clicked, this, &NameListHalf::deleteName);
}

void NameListHalf::showList(const QStringList& names) {
    list_->clear();
    list_->addItems(names);
}

void NameListHalf::refreshList() {
    try {
        showList(refreshNameList(*view_, names_.placeholder));
    } catch (const StoreError& e) {
        messenger_.inform(e.message());
    }
}

void NameListHalf::addName() {
    const QString typed = input_->text();
    try {
        if (typed_ && !isBlankName(typed)) {
            addTypedName(typed);
        } else {
            startEmptyRow();
        }
    } catch (const StoreError& e) {
        messenger_.inform(e.message());
    }
    input_->setFocus();
}

void NameListHalf::addTypedName(const QString& name) {
    try {
        if (view_->hasPendingEdit() && !view_->isAdding()) {
            // Typed over the current name: that row keeps the name it has.
            view_->cancelUpdate();
        }
        if (!view_->isAdding()) {
            view_->addNew();
        }
        view_->setField(names_.field, name);
        view_->update();
    } catch (const StoreError&) {
        // Nothing was stored: the view goes back to its row, and the name
        // stays in the box for another try.
        try {
            view_->cancelUpdate();
        } catch (const StoreError&) {
        }
        input_->setText(name);
        typed_ = true;
        throw;
    }
    // Stored last, where the list's next refresh shows it.
    if (list_->count() > 0) {
        list_->addItem(name);
    }
}

void NameListHalf::startEmptyRow() {
    dropBlankName(*view_);
    {
        // The other boxes on the view, the reports' heading among them, go
        // on showing the current name until the new one is stored.
        const QSignalBlocker quiet(view_);
        view_->addNew();
    }
    input_->clear();
    typed_ = false;
}

void NameListHalf::chooseEntry(const QListWidgetItem* item) {
    try {
        chooseName(*view_, item->text());
    } catch (const StoreError& e) {
        messenger_.inform(e.message());
        return;
    }
    delete_->setEnabled(true);
    if (names_.focusInputOnChoice) {
        input_->setFocus();
    }
    emit nameChosen(input_->text());
}

void NameListHalf::deleteName() {
    try {
        deleteCurrentName(*view_);
    } catch (const StoreError& e) {
        messenger_.inform(e.message());
        return;
    }
    delete_->setEnabled(false);
    refreshList();
}

}  // namespace vimbel
