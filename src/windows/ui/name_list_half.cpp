#include "ui/name_list_half.h"

#include "store/table_cursor.h"
#include "ui/binding.h"
#include "ui/name_lists.h"
#include "ui/text_limit_guard.h"
#include "window_base/messenger.h"
#include "window_base/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace vimbel {

namespace {

void setBase(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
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

    input_->setObjectName(names.input);
    setBase(input_, Qt::white);
    placeTwips(input_, 0, 270, 3900, 315);
    bindLineEdit(input_, view_, names.field, messenger_);
    // Typed names go into the row as they are typed, so an over-long name
    // is refused at the box: nothing of it reaches the list.
    guardLength(input_, names.limit, messenger_);

    QPushButton* refresh = makeButton(names.refresh, QStringLiteral("...."), this);
    placeTwips(refresh, 3960, 270, 435, 315);

    list_->setObjectName(names.list);
    setBase(list_, QColor(255, 224, 192));
    placeTwips(list_, 0, 645, 4395, 1230);

    QPushButton* add = makeButton(names.add, names.addCaption, this);
    placeTwips(add, 0, 1935, 2055, 375);
    placeTwips(delete_, 2340, 1935, 2055, 375);
    delete_->setEnabled(false);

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
    try {
        view_->addNew();
    } catch (const StoreError& e) {
        messenger_.inform(e.message());
        return;
    }
    input_->setFocus();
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
