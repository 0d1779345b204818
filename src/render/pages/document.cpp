/*
 * Maps requested font families to the faces used for layout, and lists a document's texts for
 * lookup. The page builder measures with pageFont, which takes its face from pageFontFamily. Both
 * placedTexts overloads gather through collect, and the find functions scan the full list, so
 * their hit is the earliest in page and painting order.
 */
#include "pages/document.h"

#include <QHash>
#include <cmath>

namespace vimbel {

QString pageFontFamily(const QString& family) {
    static const QHash<QString, QString> faces{
        {QStringLiteral("arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("helvetica"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("times"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("times new roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("courier"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("courier new"), QStringLiteral("Liberation Mono")},
    };
    // Case and outer blanks are ignored in the lookup; a family not in the table comes back
    // exactly as passed.
    return faces.value(family.trimmed().toLower(), family);
}

QFont pageFont(const TextStyle& style) {
    QFont font(pageFontFamily(style.family));
    // 12 points give 240 pixels and 8.25 give 165. The floor of 1 matters because Qt refuses a
    // pixel size of zero or less.
    font.setPixelSize(std::max(1, int(std::lround(style.pointSize * 20))));
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    font.setKerning(false);
    return font;
}

namespace {

// A wrapped table cell gives one entry with its whole text and the box around all its lines, not
// one entry per line.
void collect(const Page& page, int number, std::vector<PlacedText>& out) {
    for (const PageItem& item : page.items) {
        if (const auto* run = std::get_if<TextRun>(&item)) {
            out.push_back({number, run->text, run->box, run->style});
        } else if (const auto* cell = std::get_if<TableCell>(&item)) {
            if (!cell->text.isEmpty()) {
                out.push_back({number, cell->text, cell->textBox, cell->style});
            }
        }
    }
}

}  // namespace

std::vector<PlacedText> placedTexts(const Document& document) {
    std::vector<PlacedText> out;
    for (int i = 0; i < document.pageCount(); ++i) {
        collect(document.pages[size_t(i)], i + 1, out);
    }
    return out;
}

std::vector<PlacedText> placedTexts(const Document& document, int page) {
    std::vector<PlacedText> out;
    // A page number out of range gives an empty list, not an error.
    if (page >= 1 && page <= document.pageCount()) {
        collect(document.pages[size_t(page - 1)], page, out);
    }
    return out;
}

std::optional<PlacedText> findText(const Document& document, const QString& text) {
    for (PlacedText& placed : placedTexts(document)) {
        if (placed.text == text) {
            return placed;
        }
    }
    return std::nullopt;
}

std::optional<PlacedText> findTextContaining(const Document& document, const QString& part) {
    for (PlacedText& placed : placedTexts(document)) {
        // The match is case-sensitive, and an empty part matches the first text there is.
        if (placed.text.contains(part)) {
            return placed;
        }
    }
    return std::nullopt;
}

}  // namespace vimbel
